#include "workflow/Orvane_Video_RecoveryApp.h"
#include "platform/ControlIds.h"
#include "platform/View.h"
#include "resources/ResourceIds.h"
#include "workflow/Orvane_Video_RecoveryDoc.h"
#include "workflow/WizardFrame.h"
#include "workflow/WizardPages.h"

namespace {
COrvane_Video_RecoveryApp* g_liveApp = nullptr;
}

COrvane_Video_RecoveryApp* GetApp() { return g_liveApp; }

COrvane_Video_RecoveryApp::COrvane_Video_RecoveryApp(WizardWindows& windows) : m_windows(windows) {
    g_liveApp = this;
    OnCommand(ids::ID_FILE_OPEN, [this] { OnOpenVideo(); });
    OnCommand(ids::ID_FILE_REPAIR, [this] { OnRepair(); });
    OnCommand(ids::ID_HELP_HELP, [this] { OnHelpCommand(); });
    OnCommand(ids::ID_APP_ABOUT, [this] { OnAppAbout(); });
    OnCommand(ids::ID_FILE_SAVE_RECOVERED, [this] { m_pSaveView->OnSave(); });
}

COrvane_Video_RecoveryApp::~COrvane_Video_RecoveryApp() {
    DiscardMendedFile();
    m_pMainFrame.reset();
    if (g_liveApp == this) g_liveApp = nullptr;
}

CView* COrvane_Video_RecoveryApp::SwitchPage(int index) {
    CView* target = m_pPages.at(static_cast<std::size_t>(index));
    CView* current = m_pMainWnd ? m_pMainWnd->GetActiveView() : nullptr;
    if (!current) return nullptr;
    if (target == current) return current;

    const int currentId = platform::ControlId(current);
    platform::SetControlId(current, platform::ControlId(target));
    platform::SetControlId(target, currentId);

    current->hide();
    target->show();
    m_pMainWnd->SetActiveView(target);
    m_pMainWnd->RecalcLayout();
    target->update();
    return current;
}
