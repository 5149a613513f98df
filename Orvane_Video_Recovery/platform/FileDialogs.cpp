#include "platform/FileDialogs.h"
#include "platform/ModalRun.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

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

// The dialog sizes its columns for short dates and sizes; the locale's dates are longer, so
// each column after the name takes the width of its widest shown text, and the dialog grows by
// as much as its view then lacks, within the screen.
void fitColumns(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view) return;  // the desktop's own dialog
    QHeaderView* header = view->header();
    for (int column = 1; column < header->count(); ++column) view->resizeColumnToContents(column);
    // Room for the vertical scroll bar too, which a longer folder brings.
    const int wanted = header->length() + 2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    const int lacking = wanted - view->width();
    if (lacking <= 0 || !dialog.isVisible()) return;
    const QRect screen = dialog.screen()->availableGeometry();
    QRect frame = dialog.geometry();
    frame.setWidth(std::min(frame.width() + lacking, screen.width()));
    frame.moveLeft(std::clamp(frame.left() - lacking / 2, screen.left(), screen.right() + 1 - frame.width()));
    dialog.setGeometry(frame);
}

}  // namespace

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* owner, FileDialogKind kind, const FileDialogOptions& options) {
    auto dialog = std::make_unique<QFileDialog>(owner);
    dialog->setAcceptMode(kind == FileDialogKind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog->setFileMode(options.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !options.overwritePrompt);
    if (!options.defaultExtension.isEmpty()) dialog->setDefaultSuffix(options.defaultExtension);
    if (!options.initialFolder.isEmpty()) dialog->setDirectory(options.initialFolder);
    if (!options.initialFileName.isEmpty()) dialog->selectFile(options.initialFileName);
    if (!options.title.isEmpty()) dialog->setWindowTitle(options.title);
    const QStringList filters = qtFilters(options.filter);
    if (!filters.isEmpty()) dialog->setNameFilters(filters);
    if (auto* model = dialog->findChild<QFileSystemModel*>()) {
        QFileDialog* shown = dialog.get();
        // Queued: the view lays out the folder's rows after the model has them.
        QObject::connect(model, &QFileSystemModel::directoryLoaded, shown, [shown] { fitColumns(*shown); }, Qt::QueuedConnection);
    }
    return dialog;
}

namespace {

std::optional<QString> showRealDialog(QWidget* owner, FileDialogKind kind, const FileDialogOptions& options) {
    const std::unique_ptr<QFileDialog> dialog = MakeFileDialog(owner, kind, options);
    if (RunModal(*dialog) != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(dialog->selectedFiles().constFirst());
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
