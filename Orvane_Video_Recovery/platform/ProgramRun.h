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

// Runs `executable` with `arguments` after its own name (an argument vector, no shell), with an
// empty standard input and the umask 077 (the files it makes are its user's only: the programs
// run this way write copies of private videos), and returns once it has ended. Each line it writes to standard output is
// handed to `onLine` as it comes, without the line end. `stopRequested` is asked every 50 ms;
// when it says yes the program is asked to end (SIGTERM) and killed if it is still there 250 ms
// later.
ProgramEnd RunProgram(const QString& executable, const QStringList& arguments,
                      const std::function<void(const QByteArray& line)>& onLine,
                      const std::function<bool()>& stopRequested);

}  // namespace platform
