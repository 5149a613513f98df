// Runs one of the wizard's copies on a file exactly as a click would, without a screen:
//   bench_wizard_copy repair SOURCE          the Repair command's staged copy of SOURCE
//   bench_wizard_copy save SOURCE TARGET     the Save command (copy to TARGET)
//   bench_wizard_copy mend SOURCE ZMTR       the whole Repair command with the real repair tool
//   bench_wizard_copy stop SOURCE ZMTR MS    Repair, stopped (Stop, Yes) MS ms into the tool's run
// Prints "seconds T": the copy's own time, from the click until the bar shows the copy complete
// (Repair; ZMTR, which follows it, is a stand-in that cannot start), to the command's end
// (Save) or until the wizard shows its save page (mend), as a user of the running wizard waits
// for it; or from the Stop to the command's end (stop; "ended before the stop" when the repair
// was done first), followed by "left N" and the names of the files the repair left in the
// program's folder; the program's start-up and the window's
// first paint (fonts found and loaded) come before the click and are not part of it. Ends with 0
// when the job copied the whole file.
#include "controls/CustomEdit.h"
#include "pages/SaveOptionView.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBox.h"
#include "platform/ProgramPaths.h"
#include "platform/ScriptedResponses.h"
#include "shell/ShellWindows.h"
#include "workflow/DlgProgress.h"
#include "workflow/Orvane_Video_RecoveryApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Where the repair job's bar stands once its staged copy is complete (it then runs ZMTR).
constexpr int kCopyCompletePosition = 70;
// Time for the shown window's first paint before the click.
constexpr int kSettleMilliseconds = 200;
}  // namespace

int main(int argc, char* argv[]) {
    const bool repair = argc == 3 && std::strcmp(argv[1], "repair") == 0;
    const bool save = argc == 4 && std::strcmp(argv[1], "save") == 0;
    const bool stop = argc == 5 && std::strcmp(argv[1], "stop") == 0;
    const bool mend = (argc == 4 && std::strcmp(argv[1], "mend") == 0) || stop;
    if (!repair && !save && !mend) {
        std::fprintf(stderr, "usage: bench_wizard_copy repair SOURCE | save SOURCE TARGET | mend SOURCE ZMTR | stop SOURCE ZMTR MS\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int programArgumentsOnly = 1;  // the wizard would take the rest for a document to open
    QApplication application(programArgumentsOnly, argv);
    const QString source = QString::fromLocal8Bit(argv[2]);

    // The program "lives" in a fresh folder beside the tools it requires; the repair's
    // temporary copy goes there.
    QTemporaryDir programFolder;
    for (const char* tool : {"ZMTE", "ZMTR", "ZMTS", "ZMTD"}) {
        const QString path = programFolder.filePath(QString::fromLatin1(tool));
        if (mend && std::strcmp(tool, "ZMTR") == 0) QFile::link(QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath(), path);
        else QFile(path).open(QIODevice::WriteOnly);
    }
    platform::SetProgramFilePathForTesting(programFolder.filePath(QStringLiteral("orvane-video-repair")));
    platform::ScriptedMessageBoxes boxes;

    ShellWindows windows;
    COrvane_Video_RecoveryApp app(windows);
    if (!app.InitInstance()) return 1;
    // The user clicks once the wizard is on the screen: its window has painted itself.
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < kSettleMilliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    app.SetSource(source, platform::FileExtensionOf(source));
    bool copied = false;
    const auto clicked = std::chrono::steady_clock::now();
    auto ended = clicked;
    if (repair) {
        // Queued before the command, so it runs once the progress dialog's loop turns.
        QMetaObject::invokeMethod(
            &application,
            [&] {
                QObject::connect(app.ProgressDialog(), &CDlgProgress::progressChanged, [&](int position) {
                    if (position != kCopyCompletePosition || copied) return;
                    ended = std::chrono::steady_clock::now();
                    copied = true;
                });
            },
            Qt::QueuedConnection);
        app.OnRepair();
    } else if (stop) {
        const int delay = std::atoi(argv[4]);
        boxes.Answer(platform::IDYES);
        auto stopped = clicked;
        QMetaObject::invokeMethod(
            &application,
            [&] {
                CDlgProgress* dialog = app.ProgressDialog();
                QObject::connect(dialog, &CDlgProgress::progressChanged, dialog, [&, dialog](int position) {
                    if (position != kCopyCompletePosition) return;  // the tool starts now
                    QTimer::singleShot(delay, dialog, [&, dialog] {
                        stopped = std::chrono::steady_clock::now();
                        dialog->OnStop();
                    });
                });
            },
            Qt::QueuedConnection);
        app.OnRepair();
        ended = std::chrono::steady_clock::now();
        // A repair that ended before the Stop came is no failure: it was not stopped at all.
        copied = true;
        if (app.Stopped()) std::printf("seconds %.4f\n", std::chrono::duration<double>(ended - stopped).count());
        else std::printf("ended before the stop\n");
        QStringList left = QDir(programFolder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const char* tool : {"ZMTE", "ZMTR", "ZMTS", "ZMTD"}) left.removeAll(QString::fromLatin1(tool));
        std::printf("left %d %s\n", static_cast<int>(left.size()), qPrintable(left.join(QLatin1Char(' '))));
        return copied ? 0 : 1;
    } else if (mend) {
        app.OnRepair();
        copied = !app.RepairPageActive();  // on the save page
        ended = std::chrono::steady_clock::now();
    } else {
        auto* savePage = static_cast<CSaveOptionView*>(app.Page(1));  // the shell made it
        savePage->m_editDest->setText(QString::fromLocal8Bit(argv[3]));
        savePage->OnSave();
        copied = savePage->m_bSaveResult != 0;
        ended = std::chrono::steady_clock::now();
    }
    std::printf("seconds %.4f\n", std::chrono::duration<double>(ended - clicked).count());
    for (const QString& text : boxes.Texts())
        if (!copied) std::fprintf(stderr, "%s\n", qPrintable(text));
    return copied ? 0 : 1;
}
