#include "shell/MainFrm.h"
#include "platform/CommandMenus.h"
#include "platform/ControlIds.h"
#include "platform/View.h"
#include "resources/ResourceIds.h"
#include "workflow/Orvane_Video_RecoveryApp.h"
#include "workflow/Orvane_Video_RecoveryDoc.h"

#include <QMenuBar>

namespace {
// The client area tells the frame when its size changes, so the visible page follows.
class FrameClientArea : public QWidget {
public:
    FrameClientArea(QWidget* parent, CMainFrame* frame) : QWidget(parent), m_frame(frame) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        m_frame->RecalcLayout();
    }

private:
    CMainFrame* m_frame;
};
}  // namespace

CMainFrame::CMainFrame() : m_clientArea(new FrameClientArea(this, this)) {
    GetApp()->m_bRepairPageActive = 1;
    setWindowTitle(QStringLiteral("Orvane Video Repair"));
    setCentralWidget(m_clientArea);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    platform::AddCommandItem(file, QStringLiteral("&Open...\tCtrl+O"), ids::ID_FILE_OPEN);
    platform::AddCommandItem(file, QStringLiteral("Repair\tCtrl+R"), ids::ID_FILE_REPAIR);
    platform::AddCommandItem(file, QStringLiteral("Save\tCtrl+S"), ids::ID_FILE_SAVE_RECOVERED);
    platform::ConnectCommandMenu(file, [this] { return CommandChain(); });

    OnUpdateCommand(ids::ID_FILE_OPEN, [] { return GetApp()->m_bRepairPageActive == 1; });
    OnUpdateCommand(ids::ID_FILE_REPAIR, [] { return GetApp()->m_bRepairPageActive == 1; });
    OnUpdateCommand(ids::ID_FILE_SAVE_RECOVERED, [] { return GetApp()->m_bRepairPageActive == 0; });

    const QSize outer(840, 520);
    resize(outer);
    setFixedSize(outer);
}

void CMainFrame::SetActiveView(CView* view) { m_pActiveView = view; }

void CMainFrame::RecalcLayout() {
    if (QWidget* page = platform::FindChildById(m_clientArea, ids::AFX_IDW_PANE_FIRST))
        page->setGeometry(m_clientArea->rect());
}

platform::CommandChain CMainFrame::CommandChain() const {
    COrvane_Video_RecoveryApp* app = GetApp();
    return {m_pActiveView, app->Document(), this, app};
}
