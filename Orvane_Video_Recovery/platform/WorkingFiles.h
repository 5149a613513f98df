#pragma once
// Files the program makes for a while and must never leave behind: the repair's working copies
// and a save's temporary file. Each is removed by its owner; whatever is still listed when the
// program ends, or is told to end, is removed then.
#include "platform/FileDescriptor.h"

#include <QString>

namespace platform {

class WorkingFile {
public:
    WorkingFile() = default;
    ~WorkingFile();  // closes and removes the file
    WorkingFile(const WorkingFile&) = delete;
    WorkingFile& operator=(const WorkingFile&) = delete;

    // Makes `path` as CreateForWriting does and lists it; false when it could not be made.
    bool Create(const QString& path, int permissions, bool mustBeNew);

    int Descriptor() const { return m_file.Get(); }
    bool Close() { return m_file.Close(); }  // true when the system took everything written

    // Moves the closed file over `target` in one step; from then on it is no working file.
    bool ReplaceInto(const QString& target);

private:
    QString m_path;
    FileDescriptor m_file;
    bool m_listed = false;
};

// Removes every listed working file.
void RemoveAllWorkingFiles();

// From now on SIGTERM and SIGINT remove the working files before they end the program as they
// would have (nothing on Windows, where a program is not ended that way).
void RemoveWorkingFilesOnTermination();

}  // namespace platform
