#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// How a program run by RunProgram ended.
struct ProgramEnd {
    enum class Kind { NotStarted, Exited, Crashed, Stopped };
    Kind kind = Kind::NotStarted;
    int exitCode = 0;          // when it exited
    QByteArray standardError;  // everything it wrote there
};

// What the one who runs a program hears of it besides its end.
struct ProgramWatch {
    std::function<void(const QByteArray& line)> onLine;  // each line of standard output, without its end
    std::function<bool()> stopRequested;                  // asked every 50 ms while it runs
    std::function<void()> slowToStop;                     // told once when it has not ended 0.5 s after the stop
};

// Runs `executable` with `arguments` after its own name (an argument vector, no shell), with an
// empty standard input and the umask 077 (the files it makes are its user's only: the programs
// run this way write copies of private videos), and returns once it has ended. Its output is read
// to the end, also after a stop, so that it never writes into a pipe nobody reads. When
// `stopRequested` says yes the program is asked to end (SIGTERM) and given 5 s to remove its own
// files before it is killed.
ProgramEnd RunProgram(const QString& executable, const QStringList& arguments, const ProgramWatch& watch);

}  // namespace platform
