#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <share.h>
#include <string>
#endif

namespace platform {

bool FileExists(const QString& path) { return QFileInfo::exists(path); }
bool CreateFolder(const QString& path) { return QDir().mkdir(path); }
bool DeleteFile(const QString& path) { return QFile::remove(path); }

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
