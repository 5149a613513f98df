#include "platform/ProgramLauncher.h"
#include "platform/ProcessWindows.h"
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

// A program started with exactly its argument vector, which its owner waits for.
class StartedProgram {
public:
    StartedProgram(const QString& executable, const QStringList& arguments);
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool Started() const { return m_started; }
    qint64 ProcessId() const;
    // Blocks until the program has ended (any thread).
    void WaitForEnd();

private:
    bool m_started = false;
#ifdef _WIN32
    PROCESS_INFORMATION m_process{};
#else
    pid_t m_pid = -1;
    bool m_reaped = false;
#endif
};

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

StartedProgram::StartedProgram(const QString& executable, const QStringList& arguments) {
    std::wstring commandLine;
    for (const QString& argument : arguments) {
        if (!commandLine.empty()) commandLine += L' ';
        commandLine += quoted(argument);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    const std::wstring application = executable.toStdWString();
    m_started = CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &m_process);
}

StartedProgram::~StartedProgram() {
    if (m_process.hThread) CloseHandle(m_process.hThread);
    if (m_process.hProcess) CloseHandle(m_process.hProcess);
}

qint64 StartedProgram::ProcessId() const { return m_process.dwProcessId; }

void StartedProgram::WaitForEnd() {
    if (m_started) WaitForSingleObject(m_process.hProcess, INFINITE);
}
#else
StartedProgram::StartedProgram(const QString& executable, const QStringList& arguments) {
    std::vector<QByteArray> encoded;
    for (const QString& argument : arguments) encoded.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : encoded) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    m_started = posix_spawn(&m_pid, QFile::encodeName(executable).constData(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
}

StartedProgram::~StartedProgram() { WaitForEnd(); }

qint64 StartedProgram::ProcessId() const { return m_pid; }

void StartedProgram::WaitForEnd() {
    if (!m_started || m_reaped) return;
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_reaped = true;
}
#endif

// Drops what a user does to the program's windows, so that nothing clicked or typed while they
// wait runs once the wait is over; a click brings the program waited for to the front instead.
// Painting, timers and everything else go on.
class InputDropper : public QObject {
public:
    explicit InputDropper(qint64 processId) : m_processId(processId) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            ActivateWindowOfProcess(m_processId);
            return true;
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

private:
    const qint64 m_processId;
};

}  // namespace

bool StartProgramAndWait(const QString& executable, const QStringList& arguments) {
    StartedProgram program(executable, arguments);
    if (!program.Started()) return false;
    if (!IsUiThread()) {
        program.WaitForEnd();
        return true;
    }
    // The UI thread keeps serving the windows (they repaint, also where the program's window lay)
    // while another thread waits for the program; their input is dropped meanwhile.
    InputDropper dropper(program.ProcessId());
    QCoreApplication::instance()->installEventFilter(&dropper);
    QEventLoop waiting;
    std::thread waiter([&] {
        program.WaitForEnd();
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    waiting.exec();
    waiter.join();
    QCoreApplication::instance()->removeEventFilter(&dropper);
    return true;
}

}  // namespace platform
