/*
 * Connects menu commands to their handlers, switches between the wizard's pages and runs jobs
 * behind the modal progress dialog. A job's outcome comes back through RunJob, which also records
 * whether it was stopped and returns to the repair page after a stopped repair.
 */
#include "workflow/Orvane_Video_RecoveryApp.h"
#include "platform/ControlIds.h"
#include "platform/View.h"
#include "resources/ResourceIds.h"
#include "workflow/Orvane_Video_RecoveryDoc.h"
#include "workflow/WizardFrame.h"
#include "workflow/WizardPages.h"

COrvane_Video_RecoveryApp::COrvane_Video_RecoveryApp(WizardWindows& windows) : m_windows(windows) {
    OnCommand(ids::ID_FILE_OPEN, [this] { OnOpenVideo(); });
    OnCommand(ids::ID_FILE_REPAIR, [this] { OnRepair(); });
    OnCommand(ids::ID_HELP_HELP, [this] { OnHelpCommand(); });
    OnCommand(ids::ID_APP_ABOUT, [this] { OnAppAbout(); });
    // The save page is looked up when the command runs, so it need not exist yet here.
    OnCommand(ids::ID_FILE_SAVE_RECOVERED, [this] { m_pSaveView->OnSave(); });
}

COrvane_Video_RecoveryApp::~COrvane_Video_RecoveryApp() {
    DiscardMendedFile();
    m_pMainFrame.reset();
}

CView* COrvane_Video_RecoveryApp::SwitchPage(int index) {
    CView* target = Page(index);
    CView* current = m_pMainWnd ? m_pMainWnd->GetActiveView() : nullptr;
    if (!current) return nullptr;
    // Leaves before the exchange below; the caller gets the page itself, not null.
    if (target == current) return current;

    // The pages trade control ids, so the page shown takes over the id of the one it replaces.
    const int currentId = platform::ControlId(current);
    platform::SetControlId(current, platform::ControlId(target));
    platform::SetControlId(target, currentId);

    current->hide();
    target->show();
    m_pMainWnd->SetActiveView(target);
    m_bRepairPageActive = target == m_pPages[0] ? 1 : 0;
    m_pMainWnd->RecalcLayout();
    target->update();
    return current;
}

void COrvane_Video_RecoveryApp::SetSource(const QString& path, const QString& extension) {
    m_strSourcePath = path;
    m_strSourceExt = extension;
}

JobResult COrvane_Video_RecoveryApp::RunJob(JobMode mode, ProgressJob job) {
    CDlgProgress dialog(m_pMainWnd, std::move(job));
    // Both modes must be set before DoModal, since the dialog picks its status line and layout
    // when first shown.
    dialog.m_bRepairMode = mode == JobMode::Repair;
    dialog.m_bSaveMode = mode == JobMode::Save;
    m_bStop = false;
    m_pProgressDlg = &dialog;
    const JobResult result = dialog.DoModal();
    m_bStop = result == JobResult::Stopped;
    // The repair page is current during a repair already; the switch only makes sure.
    if (m_bStop && mode == JobMode::Repair) SwitchPage(0);
    return result;
}
