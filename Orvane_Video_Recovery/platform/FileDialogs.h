#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace platform {

enum class FileDialogKind { Open, Save };

// The options of the desktop's file dialogs that the program uses.
struct FileDialogOptions {
    bool overwritePrompt = false;   // ask before a chosen existing file is replaced
    bool fileMustExist = false;     // only existing files can be chosen
    QString defaultExtension;       // appended when the user types a name without one
    QString initialFileName;
    QString initialFolder;          // where the dialog starts; empty for the desktop's choice
    QString filter;                 // "Description|pattern;pattern||" as the desktop's filter strings
    QString title;                  // the dialog's caption; empty for the desktop's own ("Open", "Save As")
};

struct FileDialogResult {
    QString path;       // the full path chosen
    QString extension;  // its extension without the dot, empty when the name has none
};

struct FileDialogRequest {
    FileDialogKind kind;
    FileDialogOptions options;
};

// Shows a modal file dialog owned by `owner`; nothing when the user cancels.
std::optional<FileDialogResult> ShowFileDialog(QWidget* owner, FileDialogKind kind, const FileDialogOptions& options);

// The real dialog ShowFileDialog shows, not yet shown. Its detail view widens its size, type and
// date columns to what they show, and the dialog with them, so that no column is cut.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* owner, FileDialogKind kind, const FileDialogOptions& options);

// The extension of a file name as the file dialogs report it: after the last dot of the
// name (not of the folders), empty when there is none.
QString FileExtensionOf(const QString& path);

// Replaces the real dialogs (tests); an empty responder restores them.
using FileDialogResponder = std::function<std::optional<QString>(const FileDialogRequest& request)>;
void SetFileDialogResponder(FileDialogResponder responder);

}  // namespace platform
