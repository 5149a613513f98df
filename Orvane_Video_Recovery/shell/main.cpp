#include "platform/InstanceHandOver.h"
#include "platform/SingleInstanceGuard.h"
#include "platform/WorkingFiles.h"
#include "shell/ShellWindows.h"
#include "workflow/InstanceGuard.h"
#include "workflow/Orvane_Video_RecoveryApp.h"

#include <QApplication>
#include <QFileInfo>
#include <memory>

#ifdef ORVANE_TEST_HOOKS
#include "shell/ScriptedAnswersFile.h"
#endif

int main(int argc, char* argv[]) {
    platform::RemoveWorkingFilesOnTermination();

    QApplication application(argc, argv);
    // The guard protects the program's folder, where the repairs keep their working files; it is
    // made before anything touches the folder, and start-up asks it first.
    QString folder = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
    QString mutexName = kInstanceMutexName;
#ifdef ORVANE_TEST_HOOKS
    // Test runs keep to a folder of their own, so that they meet neither a real instance nor each other.
    if (const QString own = qEnvironmentVariable("ORVANE_TEST_INSTANCE_FOLDER"); !own.isEmpty()) {
        folder = own;
        mutexName += own;
    }
#endif
    const platform::SingleInstanceGuard guard(folder + QLatin1Char('/') + kInstanceLockFileName, mutexName);
    // A later launch of this user hands its file over through a socket named after the folder.
    SetInstanceGuard(&guard, platform::HandOverAddress(folder));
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
