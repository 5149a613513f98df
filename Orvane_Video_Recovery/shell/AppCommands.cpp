// The application's own commands: Help and About.
#include "platform/AddressOpener.h"
#include "shell/AboutDlg.h"
#include "shell/InstallationSettings.h"
#include "shell/MainFrm.h"
#include "workflow/Orvane_Video_RecoveryApp.h"

void COrvane_Video_RecoveryApp::OnHelpCommand() {
    // Nothing is reported when no browser opens.
    platform::OpenAddress(LoadInstallationSettings().HowToUseAddress());
}

void COrvane_Video_RecoveryApp::OnAppAbout() {
    CAboutDlg about(m_pMainWnd);
    about.exec();
}
