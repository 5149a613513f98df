#include "platform/FileSystem.h"

#include <QFile>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <share.h>
#include <string>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32
bool FileExists(const QString& path) { return _waccess(reinterpret_cast<const wchar_t*>(path.utf16()), 0) == 0; }
bool CreateFolder(const QString& path) { return _wmkdir(reinterpret_cast<const wchar_t*>(path.utf16())) == 0; }
bool DeleteFile(const QString& path) { return _wunlink(reinterpret_cast<const wchar_t*>(path.utf16())) == 0; }
FilePtr OpenFileExclusive(const QString& path, const char* mode) {
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return FilePtr(_wfsopen(reinterpret_cast<const wchar_t*>(path.utf16()), wideMode.c_str(), _SH_DENYRW));
}
#else
bool FileExists(const QString& path) { return ::access(QFile::encodeName(path).constData(), F_OK) == 0; }
bool CreateFolder(const QString& path) { return ::mkdir(QFile::encodeName(path).constData(), 0777) == 0; }
bool DeleteFile(const QString& path) { return ::unlink(QFile::encodeName(path).constData()) == 0; }
FilePtr OpenFileExclusive(const QString& path, const char* mode) {
    // POSIX has no share modes: a plain open is the closest there is.
    return FilePtr(std::fopen(QFile::encodeName(path).constData(), mode));
}
#endif

bool CloseFile(FilePtr& file) {
    std::FILE* raw = file.release();
    return raw == nullptr || std::fclose(raw) == 0;
}

}  // namespace platform
