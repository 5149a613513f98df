#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <share.h>
#include <string>
#endif

namespace platform {

bool FileExists(const QString& path) { return QFileInfo::exists(path); }
bool CreateFolder(const QString& path) { return QDir().mkdir(path); }
bool DeleteFile(const QString& path) { return QFile::remove(path); }

namespace {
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
    const std::filesystem::file_status status = std::filesystem::status(nativePath(path), error);
    if (error || !std::filesystem::exists(status)) return std::nullopt;
    return static_cast<int>(status.permissions() & std::filesystem::perms::all);
}

QString SystemErrorText(int error) { return QString::fromStdString(std::generic_category().message(error)); }

bool IsSameFile(const QString& first, const QString& second) {
    std::error_code error;  // a path that leads nowhere is no file at all
    return std::filesystem::equivalent(nativePath(first), nativePath(second), error) && !error;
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
    std::FILE* raw = file.release();
    return raw == nullptr || std::fclose(raw) == 0;
}

}  // namespace platform
