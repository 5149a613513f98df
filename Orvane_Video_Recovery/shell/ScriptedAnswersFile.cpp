/*
 * Reads prepared answers into two queues, one for message boxes and one for file dialogs, and
 * writes what was met to a log on destruction. The object must therefore outlive the last box or
 * dialog that is to be logged.
 */
#include "shell/ScriptedAnswersFile.h"
#include "platform/MessageBox.h"

#include <QFile>
#include <QTextStream>
#include <QtGlobal>

QString ScriptedAnswersFile::PathFromEnvironment() { return qEnvironmentVariable("ORVANE_SCRIPTED_ANSWERS"); }

std::unique_ptr<ScriptedAnswersFile> ScriptedAnswersFile::Open(const QString& path) {
    QFile file(path);
    // Failing here, before the object exists, means that no log is written either.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return nullptr;
    // The constructor is private, so std::make_unique cannot be used.
    std::unique_ptr<ScriptedAnswersFile> answers(new ScriptedAnswersFile(path));
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        // Words must match exactly, in lower case. "choose /tmp/a.mp4" drops its first 7
        // characters and queues "/tmp/a.mp4"; a bare "choose" has lost its space to trimming and
        // is only warned about.
        if (line == QLatin1String("yes")) answers->m_boxes.Answer(platform::IDYES);
        else if (line == QLatin1String("no")) answers->m_boxes.Answer(platform::IDNO);
        else if (line == QLatin1String("ok")) answers->m_boxes.Answer(platform::IDOK);
        else if (line == QLatin1String("cancel")) answers->m_dialogs.Cancel();
        else if (line.startsWith(QLatin1String("choose "))) answers->m_dialogs.Choose(line.mid(7));
        else qWarning("Scripted answers: line not understood: %s", qUtf8Printable(line));
    }
    return answers;
}

ScriptedAnswersFile::ScriptedAnswersFile(const QString& path) : m_path(path) {}

ScriptedAnswersFile::~ScriptedAnswersFile() {
    QFile log(m_path + QStringLiteral(".log"));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qWarning("Scripted answers: cannot write %s", qUtf8Printable(log.fileName()));
        return;
    }
    QTextStream out(&log);
    for (const platform::MessageBoxRecord& box : m_boxes.Records()) {
        QString text = box.text;
        // Keeps each box on one log line, whatever its text.
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        out << "message 0x" << QString::number(box.style, 16) << ' ' << text << '\n';
    }
    for (const platform::FileDialogRequest& request : m_dialogs.Requests())
        out << "dialog " << (request.kind == platform::FileDialogKind::Open ? "open" : "save") << '\n';
}
