#include "platform/ProgramRun.h"

#include <QElapsedTimer>
#include <QProcess>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace platform {
namespace {

constexpr int kPollMilliseconds = 50;
constexpr qint64 kSlowStopMilliseconds = 500;
constexpr qint64 kKillAfterMilliseconds = 5000;

void deliverCompleteLines(QProcess& process, const std::function<void(const QByteArray&)>& onLine) {
    while (process.canReadLine()) {
        QByteArray line = process.readLine();
        line.chop(line.endsWith("\r\n") ? 2 : 1);
        if (onLine) onLine(line);
    }
}

// Waits up to one poll for output or the end; what comes is kept in the process's buffers.
void waitOnePoll(QProcess& process) {
    // A program that has closed its output but still runs is waited for in the same steps.
    if (!process.waitForReadyRead(kPollMilliseconds) && process.state() != QProcess::NotRunning)
        process.waitForFinished(kPollMilliseconds);
}

// SIGTERM first, so the program can remove its own working files, which it may take a while to
// do when it waits in the disk; one that is still there after the grace is killed. Its output
// is read all the while. (On Windows a console program gets no close request and is killed after
// the grace.)
void endProgram(QProcess& process, const ProgramWatch& watch) {
    process.terminate();
    QElapsedTimer since;
    since.start();
    bool toldSlow = false;
    while (process.state() != QProcess::NotRunning) {
        if (!toldSlow && since.elapsed() >= kSlowStopMilliseconds) {
            toldSlow = true;
            if (watch.slowToStop) watch.slowToStop();
        }
        if (since.elapsed() >= kKillAfterMilliseconds) {
            process.kill();
            process.waitForFinished(-1);
            break;
        }
        waitOnePoll(process);
        process.readAllStandardOutput();  // nobody listens to it any more
    }
}

}  // namespace

ProgramEnd RunProgram(const QString& executable, const QStringList& arguments, const ProgramWatch& watch) {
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
        if (watch.stopRequested && watch.stopRequested()) {
            endProgram(process, watch);
            end.kind = ProgramEnd::Kind::Stopped;
            end.standardError = process.readAllStandardError();
            return end;
        }
        waitOnePoll(process);
        deliverCompleteLines(process, watch.onLine);
    }
    deliverCompleteLines(process, watch.onLine);
    if (const QByteArray last = process.readAll(); !last.isEmpty() && watch.onLine) watch.onLine(last);

    end.kind = process.exitStatus() == QProcess::CrashExit ? ProgramEnd::Kind::Crashed : ProgramEnd::Kind::Exited;
    end.exitCode = process.exitCode();
    end.standardError = process.readAllStandardError();
    return end;
}

}  // namespace platform
