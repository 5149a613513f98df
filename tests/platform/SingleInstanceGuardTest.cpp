// The single-instance guard: a lock in the folder it protects, which two instances on one folder
// never both hold and a user who may not write the folder can neither take nor block.
#include "TempDir.h"
#include "platform/SingleInstanceGuard.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

QString q(const fs::path& path) { return QString::fromStdString(path.string()); }
QString mutexName() { return QStringLiteral("Global\\{guard-test-%1}").arg(QCoreApplication::applicationPid()); }

// A process of another user (nobody), without write access to the folder, that tries to hold
// the guard's marker every way it could: the lock file opened for reading, or made, and locked;
// the name as a local socket in the abstract namespace. It keeps whatever it got until it is let go.
class Intruder {
public:
    Intruder(const fs::path& lockFile, const QString& name) {
        int report[2], release[2];
        if (::pipe(report) != 0 || ::pipe(release) != 0) return;
        const QByteArray path = QFile::encodeName(q(lockFile));
        const QByteArray key = name.toUtf8();
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only calls that are safe between fork and exec from here on.
            ::close(report[0]);
            ::close(release[1]);
            char held = 'n';
            if (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
                int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
                if (fd < 0) fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
                if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) held = 'h';
                // Any user may take a name there; it must not matter.
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                const std::size_t length = std::min(static_cast<std::size_t>(key.size()), sizeof(address.sun_path) - 1);
                std::memcpy(address.sun_path + 1, key.constData(), length);
                const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
                if (socket >= 0)
                    ::bind(socket, reinterpret_cast<const sockaddr*>(&address),
                           static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length));
            } else {
                held = 'u';  // could not become another user
            }
            [[maybe_unused]] const ssize_t told = ::write(report[1], &held, 1);
            char ignored;
            [[maybe_unused]] const ssize_t waited = ::read(release[0], &ignored, 1);
            ::_exit(0);
        }
        ::close(report[1]);
        ::close(release[0]);
        m_release = release[1];
        if (m_pid > 0 && ::read(report[0], &m_held, 1) != 1) m_held = '?';
        ::close(report[0]);
    }
    ~Intruder() {
        if (m_release >= 0) ::close(m_release);
        if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
    }
    Intruder(const Intruder&) = delete;
    Intruder& operator=(const Intruder&) = delete;

    char Held() const { return m_held; }  // 'h' it holds the lock, 'n' it could not take it, else it never tried

private:
    pid_t m_pid = -1;
    int m_release = -1;
    char m_held = '?';
};

TEST(SingleInstanceGuardTest, AnotherUserWithoutWriteAccessToTheFolderCannotBlockIt) {
    ASSERT_EQ(::geteuid(), 0u) << "the test becomes another user, which takes root";
    struct Case {
        const char* name;
        bool earlierRun;   // a lock file is there, left by an earlier run
        mode_t folderMode;
    };
    const Case cases[] = {
        {"no lock file yet", false, 0755},
        {"the lock file of an earlier run", true, 0755},
        {"a folder others may list but not write", true, 0711},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), c.folderMode), 0);
        const fs::path lock = dir / ".lock";
        if (c.earlierRun) {
            const platform::SingleInstanceGuard earlier(q(lock), mutexName());
        }
        const Intruder intruder(lock, mutexName());
        EXPECT_EQ(intruder.Held(), 'n');
        const platform::SingleInstanceGuard guard(q(lock), mutexName());
        EXPECT_TRUE(guard.Failure().isEmpty()) << guard.Failure().toStdString();
        EXPECT_FALSE(guard.AnotherInstanceRunning());
        struct stat status {};
        ASSERT_EQ(::stat(lock.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u);
    }
}

TEST(SingleInstanceGuardTest, TwoInstancesOnOneFolderNeverRunTogetherUnderAnyNameAndTheLockGoesWithItsHolder) {
    const testsupport::TempDir dir;
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "other");
    fs::create_directory_symlink(dir / "bin", dir / "link");
    struct Case {
        const char* name;
        fs::path second;  // the second instance's lock file
        bool runsTogether;
    };
    const Case cases[] = {
        {"the same folder", dir / "bin" / ".lock", false},
        {"the folder through a link", dir / "link" / ".lock", false},
        {"the folder spelled another way", dir / "other" / ".." / "bin" / ".lock", false},
        {"another folder", dir / "other" / ".lock", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const platform::SingleInstanceGuard first(q(dir / "bin" / ".lock"), mutexName());
            const platform::SingleInstanceGuard second(q(c.second), mutexName() + QLatin1String(c.name));
            EXPECT_TRUE(first.Failure().isEmpty() && second.Failure().isEmpty());
            EXPECT_FALSE(first.AnotherInstanceRunning());
            EXPECT_EQ(second.AnotherInstanceRunning(), !c.runsTogether);
        }
        const platform::SingleInstanceGuard again(q(c.second), mutexName());
        EXPECT_FALSE(again.AnotherInstanceRunning());  // the first has gone
        EXPECT_TRUE(again.Failure().isEmpty());
    }
}

TEST(SingleInstanceGuardTest, AGuardThatCannotBeMadeSaysWhyAndALinkInPlaceOfItsFileIsNeverFollowed) {
    const testsupport::TempDir dir;
    fs::create_symlink(dir / "elsewhere", dir / ".lock");  // planted by someone who may write the folder
    const platform::SingleInstanceGuard linked(q(dir / ".lock"), mutexName());
    EXPECT_FALSE(linked.Failure().isEmpty());
    EXPECT_FALSE(linked.AnotherInstanceRunning());
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));

    const platform::SingleInstanceGuard missing(q(dir / "no such folder" / ".lock"), mutexName());
    EXPECT_EQ(missing.Failure(), QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_FALSE(missing.AnotherInstanceRunning());
}

}  // namespace
