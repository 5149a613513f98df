#include "platform/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace platform {
namespace {

FileDialogResponder& responder() {
    static FileDialogResponder instance;
    return instance;
}

// "Video Files |*.mp4;*.mov;||" becomes "Video Files (*.mp4 *.mov)".
QStringList qtFilters(const QString& filter) {
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty()) break;
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        out << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns.join(QLatin1Char(' ')));
    }
    return out;
}

std::optional<QString> showRealDialog(QWidget* owner, FileDialogKind kind, const FileDialogOptions& options) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(kind == FileDialogKind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(options.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.overwritePrompt);
    if (!options.defaultExtension.isEmpty()) dialog.setDefaultSuffix(options.defaultExtension);
    if (!options.initialFolder.isEmpty()) dialog.setDirectory(options.initialFolder);
    if (!options.initialFileName.isEmpty()) dialog.selectFile(options.initialFileName);
    if (!options.title.isEmpty()) dialog.setWindowTitle(options.title);
    const QStringList filters = qtFilters(options.filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

}  // namespace

QString FileExtensionOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

std::optional<FileDialogResult> ShowFileDialog(QWidget* owner, FileDialogKind kind, const FileDialogOptions& options) {
    const std::optional<QString> path =
        responder() ? responder()(FileDialogRequest{kind, options}) : showRealDialog(owner, kind, options);
    if (!path) return std::nullopt;
    return FileDialogResult{*path, FileExtensionOf(*path)};
}

void SetFileDialogResponder(FileDialogResponder r) { responder() = std::move(r); }

}  // namespace platform
