#include "platform/SingleInstanceGuard.h"
#include "platform/WorkingFiles.h"
#include "shell/ShellWindows.h"
#include "workflow/InstanceGuard.h"
#include "workflow/Orvane_Video_RecoveryApp.h"

#include <QApplication>
#include <memory>

#ifdef ORVANE_TEST_HOOKS
#include "shell/ScriptedAnswersFile.h"
#endif

namespace {
QString instanceName() {
#ifdef ORVANE_TEST_HOOKS
    // Test runs keep to a name of their own, so that they meet neither a real instance nor each other.
    if (const QString name = qEnvironmentVariable("ORVANE_TEST_INSTANCE_NAME"); !name.isEmpty()) return name;
#endif
    return kInstanceMutexName;
}
}  // namespace

int main(int argc, char* argv[]) {
    // First of all, so that a second instance finds it however early it looks.
    const platform::SingleInstanceGuard guard(instanceName());
    SetInstanceGuard(&guard);

    platform::RemoveWorkingFilesOnTermination();

    QApplication application(argc, argv);
#ifdef ORVANE_TEST_HOOKS
    // A test that names answers it cannot give would leave every box to a default answer.
    std::unique_ptr<ScriptedAnswersFile> scripted;
    if (const QString answers = ScriptedAnswersFile::PathFromEnvironment(); !answers.isEmpty()) {
        scripted = ScriptedAnswersFile::Open(answers);
        if (!scripted) {
            qCritical("Scripted answers: cannot read %s", qUtf8Printable(answers));
            return 2;
        }
    }
#endif
    ShellWindows windows;
    COrvane_Video_RecoveryApp app(windows);
    if (!app.InitInstance()) return 0;
    return QApplication::exec();
}
