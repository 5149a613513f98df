#pragma once
#include "controls/PathStatic.h"
#include "controls/ToolButton.h"
#include "platform/View.h"
#include "workflow/WizardPages.h"

#include <QLabel>

class COrvane_Video_RecoveryApp;

// The repair page: the first wizard page, where the source video is chosen and repaired. Its
// buttons and a drop go to the application's commands.
class COrvane_Video_RecoveryView : public CView, public RepairPage {
    Q_OBJECT
public:
    COrvane_Video_RecoveryView(COrvane_Video_RecoveryApp& app, QWidget* parent);

    // Shows that `path` has been chosen as the source: the check-mark button and the path.
    void ShowSource(const QString& path) override;

    CPathStatic* m_staticPath;
    CToolButton* m_btnAddFile;
    CToolButton* m_btnRepair;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A video file dragged over the page is taken as with Open; anything else is refused.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ShowDropTarget(bool shown);

    COrvane_Video_RecoveryApp& m_app;

    // A file the page would take is over it.
    bool m_bDropTarget = false;
};
