#include "shell/ShellWindows.h"
#include "pages/Orvane_Video_RecoveryView.h"
#include "pages/SaveOptionView.h"
#include "shell/AboutDlg.h"
#include "shell/MainFrm.h"

std::unique_ptr<WizardFrame> ShellWindows::MakeFrame() { return std::make_unique<CMainFrame>(); }

CView* ShellWindows::MakeRepairPage(QWidget* clientArea) { return new COrvane_Video_RecoveryView(clientArea); }

CView* ShellWindows::MakeSavePage(QWidget* clientArea) { return new CSaveOptionView(clientArea); }

void ShellWindows::ShowAboutBox(QWidget* owner) {
    CAboutDlg about(owner);
    about.exec();
}
