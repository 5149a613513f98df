#include "platform/ProgramLauncher.h"
#include "platform/UiThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <thread>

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
namespace {

#ifdef _WIN32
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

bool runAndWait(const QString& executable, const QStringList& arguments) {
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
bool runAndWait(const QString& executable, const QStringList& arguments) {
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

// Drops what a user does to the program's windows, so that nothing clicked or typed while they
// wait runs once the wait is over. Painting, timers and everything else go on.
class InputDropper : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            return event->spontaneous();  // the window manager's close box
        default:
            return false;
        }
    }
};

}  // namespace

bool StartProgramAndWait(const QString& executable, const QStringList& arguments) {
    if (!IsUiThread()) return runAndWait(executable, arguments);
    // The UI thread keeps serving the windows (they repaint, also where the program's window lay)
    // while another thread waits for the program; their input is dropped meanwhile.
    InputDropper dropper;
    QCoreApplication::instance()->installEventFilter(&dropper);
    QEventLoop waiting;
    bool started = false;
    std::thread waiter([&] {
        started = runAndWait(executable, arguments);
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    waiting.exec();
    waiter.join();
    QCoreApplication::instance()->removeEventFilter(&dropper);
    return started;
}

}  // namespace platform
