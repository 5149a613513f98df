#pragma once
// Stand-ins for the program's modal windows, for tests and scripted runs: every message box and
// file dialog is recorded and answered from a prepared list, so nothing ever waits for a person.
#include "platform/FileDialogs.h"

#include <QString>
#include <deque>
#include <optional>
#include <vector>

namespace platform {

struct MessageBoxRecord {
    QString text;
    unsigned style;
};

class ScriptedMessageBoxes {
public:
    ScriptedMessageBoxes();  // installs itself; the destructor restores the real boxes
    ~ScriptedMessageBoxes();
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    // Answers for the next boxes, in order. Without a prepared answer an OK box gets IDOK and a
    // Yes/No box gets IDNO.
    void Answer(int id) { m_answers.push_back(id); }
    const std::vector<MessageBoxRecord>& Records() const { return m_records; }
    QStringList Texts() const;

private:
    std::deque<int> m_answers;
    std::vector<MessageBoxRecord> m_records;
};

class ScriptedFileDialogs {
public:
    ScriptedFileDialogs();  // installs itself; the destructor restores the real dialogs
    ~ScriptedFileDialogs();
    ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
    ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

    // The next dialog returns `path` as if confirmed with OK; Cancel() makes it cancelled.
    // Without a prepared answer a dialog is cancelled.
    void Choose(const QString& path) { m_answers.push_back(path); }
    void Cancel() { m_answers.push_back(std::nullopt); }
    const std::vector<FileDialogRequest>& Requests() const { return m_requests; }

private:
    std::deque<std::optional<QString>> m_answers;
    std::vector<FileDialogRequest> m_requests;
};

}  // namespace platform
