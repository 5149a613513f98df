#include "platform/SingleInstanceGuard.h"
#include "shell/ScriptedAnswersFile.h"
#include "shell/ShellWindows.h"
#include "workflow/InstanceGuard.h"
#include "workflow/Orvane_Video_RecoveryApp.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // First of all, so that a second instance finds it however early it looks.
    const platform::SingleInstanceGuard guard(kInstanceMutexName);
    SetInstanceGuard(&guard);

    QApplication application(argc, argv);
    const auto scripted = ScriptedAnswersFile::FromEnvironment();
    ShellWindows windows;
    COrvane_Video_RecoveryApp app(windows);
    if (!app.InitInstance()) return 0;
    return QApplication::exec();
}
