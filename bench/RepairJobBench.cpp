// Runs the wizard's Repair command on one file, exactly as a click would, without a screen:
// bench_repair_job FILE. Ends with 0 when the repair job copied the whole file.
#include "platform/FileDialogs.h"
#include "platform/ProgramPaths.h"
#include "platform/ScriptedResponses.h"
#include "workflow/Orvane_Video_RecoveryApp.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_repair_job FILE\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString source = QString::fromLocal8Bit(argv[1]);

    // The program "lives" in a fresh folder beside the engine it requires; the temporary copy goes there.
    QTemporaryDir programFolder;
    QFile(programFolder.filePath(QStringLiteral("ZMTE"))).open(QIODevice::WriteOnly);
    platform::SetProgramFilePathForTesting(programFolder.filePath(QStringLiteral("orvane-video-repair")));
    platform::ScriptedMessageBoxes boxes;

    COrvane_Video_RecoveryApp app;
    if (!app.InitInstance()) return 1;
    app.m_strSourcePath = source;
    app.m_strSourceExt = platform::FileExtensionOf(source);
    app.OnRepair();
    for (const QString& text : boxes.Texts()) std::fprintf(stderr, "%s\n", qPrintable(text));
    return app.m_bRepairResult ? 0 : 1;
}
