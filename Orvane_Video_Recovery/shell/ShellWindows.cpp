/*
 * Binds the workflow's abstract window factory to the concrete frame, pages and about box, so that
 * the workflow code needs none of these classes.
 */
#include "shell/ShellWindows.h"
#include "pages/Orvane_Video_RecoveryView.h"
#include "pages/SaveOptionView.h"
#include "platform/ModalRun.h"
#include "shell/AboutDlg.h"
#include "shell/MainFrm.h"

std::unique_ptr<WizardFrame> ShellWindows::MakeFrame(COrvane_Video_RecoveryApp& app) {
    return std::make_unique<CMainFrame>(app);
}

CView* ShellWindows::MakeRepairPage(QWidget* clientArea, COrvane_Video_RecoveryApp& app) {
    return new COrvane_Video_RecoveryView(app, clientArea);
}

CView* ShellWindows::MakeSavePage(QWidget* clientArea, COrvane_Video_RecoveryApp& app) {
    return new CSaveOptionView(app, clientArea);
}

// The dialog lives on the stack, so RunModal() must not return before it is closed.
void ShellWindows::ShowAboutBox(QWidget* owner) {
    CAboutDlg about(owner);
    platform::RunModal(about);
}
