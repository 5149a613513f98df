// The hand-over of a later launch's file: the message on the socket, the folder the socket lies
// in, and the server that takes requests of this user only.
#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "platform/InstanceHandOver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QString>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::HandOverDecoding;

// The tests that use this id run as root, user 0, so it stands for somebody else: folders are
// given to it, and a child process takes it on.
constexpr uid_t kNobody = 65534;

QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

HandOverDecoding decode(const QByteArray& bytes, QString* file = nullptr) {
    // The request starts with a text that no message here carries. Without it, a decoder that
    // reported an empty path as complete but never set the file would go unnoticed.
    platform::HandOverRequest request{QStringLiteral("untouched")};
    const HandOverDecoding result = platform::DecodeHandOverRequest(bytes, request);
    if (file) *file = request.file;
    return result;
}

TEST(InstanceHandOverTest, EveryPathUpToTheLimitTravelsWholeAndNoPrefixOfAMessageIsTakenForIt) {
    // One slash and limit - 1 letters make exactly the limit. All are ASCII, so the length is the
    // same in characters and in bytes.
    const QString longest = QLatin1Char('/') + QString(platform::kHandOverPathLimit - 1, QLatin1Char('a'));
    const QString paths[] = {
        QString(),  // only come to the front
        QStringLiteral("/v/clip.mp4"),
        QStringLiteral("/v/with blanks/and\nnew line.MOV"),
        QStringLiteral("/v/Überspielung 1 – ß.mkv"),
        longest,
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.left(40).toStdString());
        const QByteArray message = platform::EncodeHandOverRequest({path});
        QString file;
        EXPECT_EQ(decode(message, &file), HandOverDecoding::Complete);
        EXPECT_EQ(file, path);
        // The cuts run from the empty message to one byte short of the whole. Each must count as
        // incomplete, not invalid, because a socket may deliver a message in pieces and the
        // receiver has to wait for the rest. ASSERT ends the test at the first bad cut instead of
        // reporting thousands.
        for (qsizetype cut = 0; cut < message.size(); ++cut)
            ASSERT_EQ(decode(message.left(cut)), HandOverDecoding::Incomplete) << "cut at " << cut;
    }
}

TEST(InstanceHandOverTest, AMessageThatIsNotWellFormedIsRefusedAsSoonAsItShows) {
    // A message is this line, the path's length in decimal, a line end and then the path. The
    // first two cases below spoil the line itself, and the others keep it whole so that only what
    // follows is at fault.
    const QByteArray header = "ORVANE-HAND-OVER 1\n";
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Where a length and a path are both given, they mostly agree, so that one thing alone is
    // wrong: "/a.mp" has the 5 bytes that "+5" and "05" announce. Other cases break off early on
    // purpose. "12a" has no line end, and the path over the limit sends only its slash, so the
    // refusal may not wait for bytes still to come.
    const Case cases[] = {
        {"another program's bytes", "GET / HTTP/1.1\r\n"},
        {"another version", "ORVANE-HAND-OVER 2\n0\n"},
        {"a length that is no number", header + "12a"},
        {"a length with a sign", header + "+5\n/a.mp"},
        {"a length with a leading zero", header + "05\n/a.mp"},
        {"no length", header + "\n"},
        {"a length of more digits than the limit has", header + "00001"},
        {"a path longer than the limit", header + QByteArray::number(platform::kHandOverPathLimit + 1) + "\n/"},
        {"a relative path", header + "6\na.mp4x"},
        {"a NUL inside the path", header + "7\n/a" + QByteArray(1, '\0') + ".mp4"},
        {"bytes after the path", header + "3\n/a.x"},
        {"bytes after an empty path", header + "0\nx"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), HandOverDecoding::Invalid) << c.name;
}

TEST(InstanceHandOverTest, TheRuntimeFolderIsUsedOnlyWhenItIsPrivateElseOneOfOurOwnInTheTemporaryFolder) {
    ASSERT_EQ(::geteuid(), 0u) << "the test gives folders to another user, which takes root";
    const testsupport::TempDir dir;
    // The fallback's name ends in the effective user id, which gives each user a folder of their
    // own in a temporary folder they share.
    const fs::path fallback = dir / "tmp" / ("orvane-video-repair-" + std::to_string(::geteuid()));
    struct Case {
        const char* name;
        mode_t runtimeMode;   // 0: no runtime folder named
        uid_t runtimeOwner;
        bool runtimeIsLink;
        std::optional<mode_t> fallbackThere;  // a fallback folder already there, with this mode
        uid_t fallbackOwner;
        fs::path expected;  // empty: none
    };
    const fs::path runtime = dir / "runtime";
    const Case cases[] = {
        {"a private runtime folder", 0700, 0, false, std::nullopt, 0, runtime},
        {"no runtime folder named", 0, 0, false, std::nullopt, 0, fallback},
        {"a runtime folder others may enter", 0711, 0, false, std::nullopt, 0, fallback},
        {"a runtime folder of another user", 0700, kNobody, false, std::nullopt, 0, fallback},
        {"a link to a private folder", 0700, 0, true, std::nullopt, 0, fallback},
        {"our fallback of an earlier run", 0, 0, false, 0700, 0, fallback},
        {"a fallback others may enter", 0, 0, false, 0755, 0, {}},
        {"a fallback someone else made", 0, 0, false, 0700, kNobody, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from nothing, or a folder left by the case before could be taken for
        // one the call made. When `runtime` is a link, remove_all takes away the link alone, so
        // the folder behind it is removed by itself.
        fs::remove_all(dir / "tmp");
        fs::remove_all(runtime);
        fs::remove_all(dir / "real");
        fs::create_directory(dir / "tmp");
        if (c.runtimeMode != 0) {
            const fs::path made = c.runtimeIsLink ? dir / "real" : runtime;
            ASSERT_EQ(::mkdir(made.c_str(), c.runtimeMode), 0);
            // mkdir takes the umask off the mode, and chmod does not. Under a umask of 077 a
            // folder asked for with 0711 would come out as 0700, and the case would test a private
            // folder instead.
            ASSERT_EQ(::chmod(made.c_str(), c.runtimeMode), 0);
            ASSERT_EQ(::chown(made.c_str(), c.runtimeOwner, c.runtimeOwner), 0);
            // The folder behind the link is private and ours, so being a link is the only ground
            // for turning it down.
            if (c.runtimeIsLink) fs::create_directory_symlink(made, runtime);
        }
        if (c.fallbackThere) {
            ASSERT_EQ(::mkdir(fallback.c_str(), *c.fallbackThere), 0);
            ASSERT_EQ(::chmod(fallback.c_str(), *c.fallbackThere), 0);
            ASSERT_EQ(::chown(fallback.c_str(), c.fallbackOwner, c.fallbackOwner), 0);
        }
        const testsupport::ScopedEnvironment tmp("TMPDIR", QFile::encodeName(q(dir / "tmp")));
        const testsupport::ScopedEnvironment xdg("XDG_RUNTIME_DIR", c.runtimeMode != 0 ? QFile::encodeName(q(runtime)) : QByteArray());
        EXPECT_EQ(platform::PrivateRuntimeFolder(), q(c.expected));
        if (!c.expected.empty()) {
            struct stat status {};
            // lstat looks at the name itself and does not follow a link. Where the fallback is
            // expected but was not there before, nothing in this test creates it, so the call must
            // have made it, and with mode 0700 from the mask 07777, which takes in the set-id and
            // sticky bits too.
            ASSERT_EQ(::lstat(c.expected.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, 0700u);
        }
        // A fallback that is not ours is left as it was.
        if (c.fallbackThere && c.expected.empty()) {
            struct stat status {};
            ASSERT_EQ(::lstat(fallback.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, *c.fallbackThere);
        }
    }
}

TEST(InstanceHandOverTest, OneProgramFolderUnderAnySpellingHasOneSocketAndAnotherFolderAnother) {
    const testsupport::TempDir dir;
    // The folder has to be private to be accepted as the runtime folder. Otherwise the address
    // would lie in the fallback and the check on its beginning would fail.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "other");
    fs::create_directory_symlink(dir / "bin", dir / "link");
    const testsupport::ScopedEnvironment xdg("XDG_RUNTIME_DIR", QFile::encodeName(q(dir.path())));
    const QString address = platform::HandOverAddress(q(dir / "bin"));
    ASSERT_TRUE(address.startsWith(q(dir.path()) + QLatin1Char('/'))) << address.toStdString();
    EXPECT_EQ(platform::HandOverAddress(q(dir / "link")), address);
    // The folder `other` must exist for this spelling to resolve, since the system walks through
    // it before it goes back up.
    EXPECT_EQ(platform::HandOverAddress(q(dir / "other" / ".." / "bin")), address);
    EXPECT_NE(platform::HandOverAddress(q(dir / "other")), address);
}

// A server on a socket in a private folder, with the requests it has handed on.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This comes before Listen, so that the socket is made in a folder that is already closed
        // to others.
        ASSERT_EQ(::chmod(m_dir.path().c_str(), 0700), 0);
        QString why;
        ASSERT_TRUE(m_server.Listen(m_address, why)) << why.toStdString();
    }

    // Runs the event loop until `done` holds (no time limit: the peers below always end).
    template <typename Done>
    void ServeUntil(Done done) {
        while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // One more pass handles what was already queued when `done` came to hold, so a test does
        // not look at the requests too early.
        QCoreApplication::processEvents();
    }

    // Hands `request` over from another thread, as a later launch does, while this one serves.
    bool HandOver(const QString& address, const platform::HandOverRequest& request) {
        // -1 means no answer yet, 0 refused and 1 taken. The call waits for the server's reply,
        // and the server runs on this thread's event loop, so making the call here would leave
        // both waiting for each other.
        std::atomic<int> taken{-1};
        std::thread launch([&] { taken = platform::HandOverToRunningInstance(address, request) ? 1 : 0; });
        ServeUntil([&] { return taken >= 0; });
        launch.join();
        return taken == 1;
    }

    // Sends raw `bytes` from another thread and returns what came back before the server closed.
    QByteArray SendRaw(const QByteArray& bytes) {
        // The flag is set also when the connection fails, or ServeUntil would never return.
        // `reply` needs no lock, because this thread reads it only after the join.
        std::atomic<bool> finished{false};
        QByteArray reply;
        std::thread peer([&] {
            QLocalSocket socket;
            socket.connectToServer(m_address);
            // The waits of -1 have no time limit, so the peer ends only when the server closes the
            // connection. A server that kept a bad request open would hang the test.
            if (socket.waitForConnected(-1)) {
                socket.write(bytes);
                socket.waitForBytesWritten(-1);
                while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(-1)) reply += socket.readAll();
                // Bytes that arrived together with the close are still in the buffer after the
                // loop has ended.
                reply += socket.readAll();
            }
            finished = true;
        });
        ServeUntil([&] { return finished.load(); });
        peer.join();
        return reply;
    }

    // The order of these members matters. The address is built from the folder, and the server's
    // callback writes to the list, so both stand before what uses them. Destruction runs
    // backwards: the server goes first, while the list and the folder still exist.
    testsupport::TempDir m_dir;
    QString m_address = q(m_dir / "hand-over.socket");
    std::vector<platform::HandOverRequest> m_requests;
    platform::HandOverServer m_server{[this](const platform::HandOverRequest& request) { m_requests.push_back(request); },
                                      nullptr};
};

TEST_F(ServerTest, ALaterLaunchHandsItsFileOrOnlyItsCallAndNothingWithoutAServer) {
    EXPECT_TRUE(HandOver(m_address, {QStringLiteral("/videos/a clip.mp4")}));
    EXPECT_TRUE(HandOver(m_address, {}));
    // That a request was taken does not by itself show that the callback has run, so the list is
    // waited for before it is read.
    ServeUntil([&] { return m_requests.size() == 2; });
    EXPECT_EQ(m_requests[0].file, QStringLiteral("/videos/a clip.mp4"));
    EXPECT_EQ(m_requests[1].file, QString());

    // Only its maker may reach the socket.
    struct stat status {};
    ASSERT_EQ(::stat(m_address.toLocal8Bit().constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 077, 0u);

    EXPECT_FALSE(HandOver(q(m_dir / "nobody listens here"), {QStringLiteral("/videos/b.mp4")}));
    EXPECT_EQ(m_requests.size(), 2u);
}

TEST_F(ServerTest, AMalformedRequestIsDroppedWithoutAReplyAndTheServerServesTheNextOne) {
    // The length announces far more than the single byte that follows. SendRaw returns only after
    // the server has closed, so the refusal must come from the length alone, without waiting for
    // the rest.
    EXPECT_EQ(SendRaw("ORVANE-HAND-OVER 1\n9999\n/"), QByteArray());
    // Here the length is right, but the path is relative.
    EXPECT_EQ(SendRaw("ORVANE-HAND-OVER 1\n3\nabc"), QByteArray());
    EXPECT_EQ(SendRaw(platform::EncodeHandOverRequest({QStringLiteral("/v/c.mkv")})), QByteArray("OK\n"));
    ServeUntil([&] { return !m_requests.empty(); });
    // A count of exactly one shows that neither bad request reached the callback.
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].file, QStringLiteral("/v/c.mkv"));
}

TEST_F(ServerTest, ARequestOfAnotherUserIsRefusedEvenWhereTheSocketIsOpenToAll) {
    ASSERT_EQ(::geteuid(), 0u) << "the test becomes another user, which takes root";
    // As if the folder and the socket had been opened to everyone.
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0755), 0);
    // With these modes the file system no longer keeps anyone out, so a refusal can come only from
    // the server's own look at who is calling.
    ASSERT_EQ(::chmod(m_address.toLocal8Bit().constData(), 0777), 0);
    // Both byte arrays are made before the fork, because building them allocates memory, which a
    // child forked from a program with threads may not safely do.
    const QByteArray path = m_address.toLocal8Bit();
    const QByteArray message = platform::EncodeHandOverRequest({QStringLiteral("/v/planted.mp4")});
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec from here on. Exit 0: it was taken;
        // 1: refused; 2: never reached the server; 3: could not become another user.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The structure starts as zeros and at most all but its last byte is filled, so the path
        // always ends in a NUL.
        std::memcpy(address.sun_path, path.constData(), std::min<std::size_t>(path.size(), sizeof address.sun_path - 1));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (socket < 0 || ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(2);
        [[maybe_unused]] const ssize_t sent = ::write(socket, message.constData(), static_cast<std::size_t>(message.size()));
        char reply[3];
        ::_exit(::read(socket, reply, sizeof reply) == 3 && std::memcmp(reply, "OK\n", 3) == 0 ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    // WNOHANG returns 0 while the child still runs, which lets the event loop go on serving. A
    // waitpid that blocked would stop the server while the child waits for its reply.
    ServeUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    ASSERT_TRUE(WIFEXITED(status));
    // Only 1 will do. 2 or 3 would mean that the child never put the question to the server, and
    // the empty list below would then prove nothing.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(m_requests.empty());
    EXPECT_TRUE(HandOver(m_address, {QStringLiteral("/v/mine.mp4")}));  // this user's still gets through
}

TEST(InstanceHandOverServerTest, ASocketAnEarlierRunLeftDoesNotKeepTheNextFromListening) {
    const testsupport::TempDir dir;
    const fs::path address = dir / "left.socket";
    {
        // bind creates the name in the folder, and close does not remove it. A plain bind to the
        // same name would fail with EADDRINUSE, so Listen has to get past what is left there.
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(socket, 0);
        sockaddr_un bound{};
        bound.sun_family = AF_UNIX;
        std::strncpy(bound.sun_path, address.c_str(), sizeof bound.sun_path - 1);
        ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&bound), sizeof bound), 0);
        ::close(socket);  // as a crash leaves it: the name stays, nobody listens
    }
    platform::HandOverServer server([](const platform::HandOverRequest&) {}, nullptr);
    QString why;
    EXPECT_TRUE(server.Listen(q(address), why)) << why.toStdString();
}

}  // namespace
