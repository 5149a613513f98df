// Start-up of the windowed program: the document, the frame and the two wizard pages.
#include "pages/Orvane_Video_RecoveryView.h"
#include "pages/SaveOptionView.h"
#include "platform/ControlIds.h"
#include "resources/ResourceIds.h"
#include "shell/MainFrm.h"
#include "workflow/Orvane_Video_RecoveryApp.h"
#include "workflow/Orvane_Video_RecoveryDoc.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

// Both pages are children of the frame's client area, so the frame has to exist before either is
// made.
bool COrvane_Video_RecoveryApp::InitInstance() {
    QCoreApplication::setApplicationName(QStringLiteral("Orvane Video Repair"));
    m_bStop = false;

    m_pDocument = std::make_unique<COrvane_Video_RecoveryDoc>();
    m_pMainFrame = std::make_unique<CMainFrame>();
    m_pMainWnd = m_pMainFrame.get();

    auto* repairPage = new COrvane_Video_RecoveryView(m_pMainWnd->ClientArea());
    platform::SetControlId(repairPage, ids::AFX_IDW_PANE_FIRST);
    m_pMainWnd->SetActiveView(repairPage);
    m_pMainWnd->show();

    m_pPages[0] = repairPage;
    auto* savePage = new CSaveOptionView(m_pMainWnd->ClientArea());
    m_pPages[1] = savePage;
    platform::SetControlId(savePage, ids::AFX_IDW_PANE_SECOND);
    // Zero size keeps the save page from covering the repair page, although both count as shown.
    savePage->setGeometry(0, 0, 0, 0);
    savePage->show();
    // The frame finds the page to stretch by the id AFX_IDW_PANE_FIRST, so the repair page must
    // carry it by now.
    m_pMainWnd->RecalcLayout();

    // Centres the whole frame, title bar included: 840 by 520 on a free area of 1920 by 1040 at
    // the origin lands at 540, 260.
    if (const QScreen* screen = m_pMainWnd->screen()) {
        QRect frame = m_pMainWnd->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_pMainWnd->move(frame.topLeft());
    }
    return true;
}
