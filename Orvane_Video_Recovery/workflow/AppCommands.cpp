// The application's own commands: Help and About.
#include "platform/AddressOpener.h"
#include "workflow/InstallationSettings.h"
#include "workflow/Orvane_Video_RecoveryApp.h"
#include "workflow/WizardFrame.h"
#include "workflow/WizardWindows.h"

void COrvane_Video_RecoveryApp::OnHelpCommand() {
    // Nothing is reported when no browser opens.
    platform::OpenAddress(LoadInstallationSettings().HowToUseAddress());
}

void COrvane_Video_RecoveryApp::OnAppAbout() { m_windows.ShowAboutBox(m_pMainWnd); }
