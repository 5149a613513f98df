/*
 * Answers questions about paths and opens C streams, handing the work to Qt, the standard library
 * or the system, whichever gives the answer without throwing. QString paths are turned into the
 * system's own encoding at each such border. The two larger functions guard against places that
 * could block the program: IsOnPseudoFileSystem judges by location and file system type, and
 * FolderListsWithin tries a listing on a thread of its own.
 */
#include "platform/FileSystem.h"

#include "SameFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#ifdef __linux__
#include <sys/vfs.h>
#endif

#ifdef _WIN32
#include <share.h>
#include <string>
#endif

namespace platform {

bool FileExists(const QString& path) { return QFileInfo::exists(path); }
bool CreateFolder(const QString& path) { return QDir().mkdir(path); }
bool DeleteFile(const QString& path) { return QFile::remove(path); }

namespace {
// Wide characters on Windows, Qt's file name encoding elsewhere, so that the standard library
// reaches the same file as QFile does.
std::filesystem::path nativePath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}
}  // namespace

std::optional<int> PermissionBitsOf(const QString& path) {
    std::error_code error;
    // Follows symbolic links, so the bits are those of the file a link leads to.
    const std::filesystem::file_status status = std::filesystem::status(nativePath(path), error);
    if (error || !std::filesystem::exists(status)) return std::nullopt;
    return static_cast<int>(status.permissions() & std::filesystem::perms::all);
}

QString SystemErrorText(int error) { return QString::fromStdString(std::generic_category().message(error)); }

bool IsOnPseudoFileSystem(const QString& path) {
#ifdef __linux__
    // A missing path has no canonical form, so the walk goes up to the nearest existing folder:
    // for /proc/none/clip.mp4 it stops at /proc. The root ends it in any case.
    QFileInfo existing(QFileInfo(path).absoluteFilePath());
    while (!existing.exists() && !existing.isRoot()) existing = QFileInfo(existing.absolutePath());
    // Links are resolved first, so a link elsewhere that leads into /proc is recognised too.
    const QString real = existing.canonicalFilePath();
    // The slash is added so that only whole names match: /dev/shm counts, /devices does not.
    for (const QString& top : {QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev")})
        if (real == top || real.startsWith(top + QLatin1Char('/'))) return true;
    // The same file systems mounted elsewhere.
    struct statfs system {};
    if (::statfs(QFile::encodeName(real).constData(), &system) != 0) return false;
    constexpr unsigned long kPseudoSystems[] = {
        0x9fa0,      // proc
        0x62656572,  // sysfs
        0x1cd1,      // devpts
        0x64626720,  // debugfs
        0x74726163,  // tracefs
        0x73636673,  // securityfs
        0x27e0eb,    // cgroup
        0x63677270,  // cgroup2
        0xcafe4a11,  // bpf
        0x62656570,  // configfs
        0x6165676c,  // pstore
        0xde5e81e4,  // efivarfs
        0x42494e4d,  // binfmt_misc
    };
    // The type of f_type differs between architectures; the cast brings it to the table's type.
    const auto type = static_cast<unsigned long>(system.f_type);
    return std::find(std::begin(kPseudoSystems), std::end(kPseudoSystems), type) != std::end(kPseudoSystems);
#else
    Q_UNUSED(path);
    return false;
#endif
}

bool FolderListsWithin(const QString& folder, std::chrono::milliseconds limit) {
    struct Listing {
        std::mutex lock;
        std::condition_variable ended;
        bool finished = false;
        bool listed = false;
    };
    // Shared with the thread, which may outlive this call: after a timeout it still locks and
    // writes here, so locals of this function would be gone by then.
    const auto listing = std::make_shared<Listing>();
    try {
        std::thread([listing, where = nativePath(folder)] {
            std::error_code error;
            // The error_code forms keep exceptions out of the thread, where one would end the
            // program; an error stops the loop and makes `listed` false.
            for (std::filesystem::directory_iterator entry(where, error), end; !error && entry != end; entry.increment(error)) {
            }
            // The flags change under the lock, so the waiting side cannot miss the notification
            // between its test and its sleep.
            const std::lock_guard<std::mutex> hold(listing->lock);
            listing->finished = true;
            listing->listed = !error;
            listing->ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return false;  // no thread to list it with: it is not known to list at all
    }
    std::unique_lock<std::mutex> hold(listing->lock);
    // The predicate covers early wake-ups and a listing that ended before the wait began.
    return listing->ended.wait_for(hold, limit, [&] { return listing->finished; }) && listing->listed;
}

bool IsSameFile(const QString& first, const QString& second) {
    return common::IsSameFile(nativePath(first), nativePath(second));
}

common::FilePtr OpenFileExclusive(const QString& path, const char* mode) {
#ifdef _WIN32
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return common::FilePtr(_wfsopen(reinterpret_cast<const wchar_t*>(path.utf16()), wideMode.c_str(), _SH_DENYRW));
#else
    // POSIX has no share modes: a plain open is the closest there is.
    return common::openFile(QFile::encodeName(path).constData(), mode);
#endif
}

bool CloseFile(common::FilePtr& file) {
    // Released first, since fclose ends the stream even when it fails and the holder must not
    // close it again. An empty holder counts as success.
    std::FILE* raw = file.release();
    return raw == nullptr || std::fclose(raw) == 0;
}

}  // namespace platform
