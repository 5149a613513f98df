#include "platform/ProgramRun.h"

#include <QProcess>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace platform {
namespace {

constexpr int kPollMilliseconds = 50;
constexpr int kEndGraceMilliseconds = 250;

void deliverCompleteLines(QProcess& process, const std::function<void(const QByteArray&)>& onLine) {
    while (process.canReadLine()) {
        QByteArray line = process.readLine();
        line.chop(line.endsWith("\r\n") ? 2 : 1);
        onLine(line);
    }
}

// SIGTERM first, so the program can remove its own working files; a program that ignores it is
// killed. (On Windows a console program gets no close request and is killed after the grace.)
void endProgram(QProcess& process) {
    process.terminate();
    if (process.waitForFinished(kEndGraceMilliseconds)) return;
    process.kill();
    process.waitForFinished(-1);
}

}  // namespace

ProgramEnd RunProgram(const QString& executable, const QStringList& arguments,
                      const std::function<void(const QByteArray& line)>& onLine,
                      const std::function<bool()>& stopRequested) {
    QProcess process;
    process.setProgram(executable);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
#ifndef _WIN32
    // Set between fork and exec, so that not one file of the program's is ever open to others.
    process.setChildProcessModifier([] { ::umask(077); });
#endif
    process.start(QIODevice::ReadOnly);
    ProgramEnd end;
    if (!process.waitForStarted(-1)) return end;

    while (process.state() != QProcess::NotRunning) {
        if (stopRequested()) {
            endProgram(process);
            end.kind = ProgramEnd::Kind::Stopped;
            end.standardError = process.readAllStandardError();
            return end;
        }
        // A program that has closed its output but still runs is waited for in the same steps.
        if (!process.waitForReadyRead(kPollMilliseconds) && process.state() != QProcess::NotRunning)
            process.waitForFinished(kPollMilliseconds);
        deliverCompleteLines(process, onLine);
    }
    deliverCompleteLines(process, onLine);
    if (const QByteArray last = process.readAll(); !last.isEmpty()) onLine(last);

    end.kind = process.exitStatus() == QProcess::CrashExit ? ProgramEnd::Kind::Crashed : ProgramEnd::Kind::Exited;
    end.exitCode = process.exitCode();
    end.standardError = process.readAllStandardError();
    return end;
}

}  // namespace platform
