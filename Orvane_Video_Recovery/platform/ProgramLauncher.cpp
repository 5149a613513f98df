#include "platform/ProgramLauncher.h"

#ifdef _WIN32
#include <windows.h>
#include <string>
#else
#include <QFile>
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>
extern char** environ;
#endif

namespace platform {

#ifdef _WIN32
namespace {
// Quotes one element so the C run-time's split gives it back unchanged.
std::wstring quoted(const QString& argument) {
    std::wstring out = L"\"";
    int backslashes = 0;
    for (QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        out.append(c == QLatin1Char('"') ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(static_cast<wchar_t>(c.unicode()));
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}
}  // namespace

bool StartProgramAndWait(const QString& executable, const QStringList& arguments) {
    std::wstring commandLine;
    for (const QString& argument : arguments) {
        if (!commandLine.empty()) commandLine += L' ';
        commandLine += quoted(argument);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const std::wstring application = executable.toStdWString();
    const BOOL started = CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process);
    if (started) WaitForSingleObject(process.hProcess, INFINITE);
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) CloseHandle(process.hProcess);
    return started;
}
#else
bool StartProgramAndWait(const QString& executable, const QStringList& arguments) {
    std::vector<QByteArray> encoded;
    for (const QString& argument : arguments) encoded.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : encoded) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, QFile::encodeName(executable).constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}
#endif

}  // namespace platform
