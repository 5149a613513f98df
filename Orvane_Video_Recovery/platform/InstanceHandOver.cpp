/*
 * Passes a file path from a second launch to the running instance over a local socket. Both sides
 * derive the same address from the program folder inside a folder private to the user, and each
 * checks that its peer runs under the same user. The sender writes one encoded request and waits
 * for the reply; HandOverServer collects bytes until the decoder finds the request complete,
 * confirms it, and only then queues the handler. The confirmation thus means that the request
 * arrived, not that the file was opened.
 */
#include "platform/InstanceHandOver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {
constexpr char kHeaderLine[] = "ORVANE-HAND-OVER 1\n";
const QByteArray kHeader(kHeaderLine);
const QByteArray kTakenReply = QByteArrayLiteral("OK\n");
constexpr int kLengthDigits = 4;  // enough for the path limit
// The header without its terminating zero, the length digits, the line end and the path: 19 + 4 +
// 1 + the path limit.
constexpr qint64 kLongestMessage = sizeof kHeaderLine - 1 + kLengthDigits + 1 + kHandOverPathLimit;
static_assert(kHandOverPathLimit < 10000);
// How long a second launch waits for the running instance, and the instance for a request.
constexpr int kConnectWaitMs = 2000;
constexpr int kReplyWaitMs = 10000;
constexpr int kRequestWaitMs = 10000;

bool allDigits(const QByteArray& bytes) {
    for (const char c : bytes)
        if (c < '0' || c > '9') return false;
    return true;
}
}  // namespace

// The length counts encoded bytes, not characters: "/a.mp4" becomes the header line, "6", a line
// end and the path. An empty path is sent as length 0.
QByteArray EncodeHandOverRequest(const HandOverRequest& request) {
    const QByteArray path = QFile::encodeName(request.file);
    return kHeader + QByteArray::number(path.size()) + '\n' + path;
}

// Incomplete is returned only while more bytes could still make the message valid; anything else
// wrong is refused at once. `request` is written only on Complete.
HandOverDecoding DecodeHandOverRequest(const QByteArray& bytes, HandOverRequest& request) {
    if (bytes.size() < kHeader.size())
        return kHeader.startsWith(bytes) ? HandOverDecoding::Incomplete : HandOverDecoding::Invalid;
    if (!bytes.startsWith(kHeader)) return HandOverDecoding::Invalid;
    const QByteArray rest = bytes.mid(kHeader.size());
    const qsizetype lineEnd = rest.indexOf('\n');
    const QByteArray digits = lineEnd < 0 ? rest : rest.left(lineEnd);
    // Checked before the line end has come, so a sender of endless digits or of other text is
    // refused early.
    if (digits.size() > kLengthDigits || !allDigits(digits)) return HandOverDecoding::Invalid;
    if (lineEnd < 0) return HandOverDecoding::Incomplete;
    // Each length has one spelling: "0" passes, "06" and an empty line do not.
    if (digits.isEmpty() || (digits.size() > 1 && digits[0] == '0')) return HandOverDecoding::Invalid;
    const int length = digits.toInt();
    if (length > kHandOverPathLimit) return HandOverDecoding::Invalid;
    const QByteArray path = rest.mid(lineEnd + 1);
    if (path.size() < length) return HandOverDecoding::Incomplete;
    // A connection carries exactly one message, so surplus bytes spoil it. A zero byte would cut
    // the name short in system calls.
    if (path.size() > length || path.contains('\0')) return HandOverDecoding::Invalid;
    // A relative path would be resolved against this instance's working folder, not the sender's.
    // The empty path stays allowed.
    if (length > 0 && path[0] != '/') return HandOverDecoding::Invalid;
    request.file = QFile::decodeName(path);
    return HandOverDecoding::Complete;
}

#ifdef _WIN32
// No hand-over there: a second launch gets the box.
bool IsPrivateFolder(const QString&) { return false; }
QString PrivateRuntimeFolder() { return {}; }
bool PeerIsThisUser(qintptr) { return false; }
#else
bool IsPrivateFolder(const QString& folder) {
    struct stat status {};
    // lstat does not follow links, so a symbolic link to a private folder is refused as well.
    if (folder.isEmpty() || ::lstat(QFile::encodeName(folder).constData(), &status) != 0) return false;
    // The mask includes the set-id and sticky bits, so the mode must be exactly 0700; 01700 fails.
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 07777) == 0700;
}

QString PrivateRuntimeFolder() {
    if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); IsPrivateFolder(runtime)) return runtime;
    const QString own = QDir::tempPath() + QStringLiteral("/orvane-video-repair-%1").arg(::geteuid());
    // Made here if need be; one that someone else made, or that others may enter, is not used.
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return IsPrivateFolder(own) ? own : QString();
}

// The kernel supplies these credentials, so the other side cannot simply claim a user id.
bool PeerIsThisUser(qintptr fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}
#endif

QString HandOverAddress(const QString& programFolder) {
    const QString runtime = PrivateRuntimeFolder();
    if (runtime.isEmpty()) return {};
    const QFileInfo folder(programFolder);
    // The canonical path gives one address however the folder was reached, through links or not;
    // it is empty for a folder that does not exist, hence the fallback.
    const QString canonical = folder.canonicalFilePath().isEmpty() ? folder.absoluteFilePath() : folder.canonicalFilePath();
    // 16 hex digits keep the name short, as Unix socket paths have room for only about a hundred
    // bytes.
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256).toHex().left(16);
    return runtime + QStringLiteral("/orvane-video-repair-") + QString::fromLatin1(key) + QStringLiteral(".socket");
}

bool HandOverToRunningInstance(const QString& address, const HandOverRequest& request) {
    QLocalSocket socket;
    socket.connectToServer(address);
    // The peer is checked before anything is written, so the path is not sent to another user's
    // process.
    if (!socket.waitForConnected(kConnectWaitMs) || !PeerIsThisUser(socket.socketDescriptor())) return false;
    socket.write(EncodeHandOverRequest(request));
    if (!socket.waitForBytesWritten(kReplyWaitMs)) return false;
    QByteArray reply;
    while (reply.size() < kTakenReply.size() && socket.waitForReadyRead(kReplyWaitMs)) reply += socket.readAll();
    // False means only that no confirmation came.
    return reply == kTakenReply;
}

HandOverServer::HandOverServer(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_server(new QLocalServer(this)) {
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &HandOverServer::Accept);
}

bool HandOverServer::Listen(const QString& address, QString& why) {
    // Only the instance that holds the guard listens, so a socket there is an earlier run's.
    QLocalServer::removeServer(address);
    if (m_server->listen(address)) return true;
    why = m_server->errorString();
    return false;
}

void HandOverServer::Accept() {
    // One signal may stand for several waiting connections, so all are taken.
    while (QLocalSocket* connection = m_server->nextPendingConnection()) {
        connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
        if (!PeerIsThisUser(connection->socketDescriptor())) {
            connection->abort();
            connection->deleteLater();
            continue;
        }
        // Never more than one message's worth is held; a sender that never finishes is dropped.
        connection->setReadBufferSize(kLongestMessage + 1);
        // The limit runs from the connection's start and is not extended by arriving bytes. The
        // timer is bound to the connection and lapses with it.
        QTimer::singleShot(kRequestWaitMs, connection, [connection] { connection->abort(); });
        connect(connection, &QLocalSocket::readyRead, this, [this, connection] { Read(connection); });
        // Bytes that came before readyRead was connected raise no further signal by themselves, so
        // they are looked at now.
        Read(connection);
    }
}

void HandOverServer::Read(QLocalSocket* connection) {
    HandOverRequest request;
    // peek leaves the bytes in the buffer, so each call decodes the message from its beginning.
    switch (DecodeHandOverRequest(connection->peek(connection->bytesAvailable()), request)) {
    case HandOverDecoding::Incomplete:
        return;
    case HandOverDecoding::Invalid:
        connection->abort();
        return;
    case HandOverDecoding::Complete:
        // Empties the buffer, so a later call finds it Incomplete and cannot queue the handler
        // twice for one message.
        connection->readAll();
        connection->write(kTakenReply);
        // Closes only after the pending reply is written, where abort() would discard it.
        connection->disconnectFromServer();
        // Not from inside the socket's signal: the handler may show a box.
        QMetaObject::invokeMethod(this, [this, request] { m_handler(request); }, Qt::QueuedConnection);
        return;
    }
}

}  // namespace platform
