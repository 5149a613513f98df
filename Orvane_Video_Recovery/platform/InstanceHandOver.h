#pragma once
// A second launch of the program hands its file to the instance that runs already, through a
// local socket in a folder only this user can reach; the instance checks that the peer is this
// user before it reads a byte.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace platform {

// What a second launch asks: take `file` (an absolute path) as if it had been dropped, or, when
// it is empty, only come to the front.
struct HandOverRequest {
    QString file;
};

// The longest path a request carries, in bytes (the system's own limit).
constexpr int kHandOverPathLimit = 4096;

// The message on the socket, version 1: the line "ORVANE-HAND-OVER 1", a line with the path's
// length in bytes (decimal, 0 for none), then the path in the file system's encoding and nothing
// after it. The reply "OK\n" says that the instance took the request.
QByteArray EncodeHandOverRequest(const HandOverRequest& request);
enum class HandOverDecoding { Incomplete, Complete, Invalid };
// Decodes what has arrived so far; `request` is set when it is Complete. A message that is not
// well formed, or whose path is not absolute or longer than the limit, is Invalid.
HandOverDecoding DecodeHandOverRequest(const QByteArray& bytes, HandOverRequest& request);

// Whether `folder` is a folder (not a link) that this user owns and only this user may enter: 0700.
bool IsPrivateFolder(const QString& folder);
// The user's runtime folder when it is private, else a folder "orvane-video-repair-<uid>" in the
// temporary folder, made 0700 if it is not there; empty when neither is private.
QString PrivateRuntimeFolder();
// The socket of the instance working in `programFolder` (the same folder under any spelling has
// the same one); empty when there is no private runtime folder.
QString HandOverAddress(const QString& programFolder);

// Whether the process at the other end of the connected local socket `fd` runs as this user.
bool PeerIsThisUser(qintptr fd);

// The second launch: hands `request` to the instance listening at `address` and waits for its
// reply; true when the instance took it.
bool HandOverToRunningInstance(const QString& address, const HandOverRequest& request);

// The running instance's end: listens at the address and calls the handler on the UI thread with
// each request of this user, once its sender has had the reply.
class HandOverServer : public QObject {
public:
    using Handler = std::function<void(const HandOverRequest&)>;
    HandOverServer(Handler handler, QObject* parent);

    // Listens at `address`, in place of a socket an earlier run left there; false (with the
    // system's words in `why`) when it cannot.
    bool Listen(const QString& address, QString& why);

private:
    void Accept();
    void Read(QLocalSocket* connection);

    Handler m_handler;
    QLocalServer* m_server;
};

}  // namespace platform
