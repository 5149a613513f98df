#pragma once
// For end-to-end runs of the real program, in builds with the test hooks (ORVANE_TEST_HOOKS)
// only: when ORVANE_SCRIPTED_ANSWERS names a file, every
// message box and file dialog is answered from that file instead of by a person. One answer per
// line, used in order ("#" starts a comment):
//   yes | no | ok        answers the next message box
//   choose <path>        confirms the next file dialog with <path>
//   cancel               cancels the next file dialog
// A box without a prepared answer gets OK (Yes/No boxes: No); a dialog without one is cancelled.
// When the program ends, every box and dialog it met is listed in "<file>.log":
//   message <style in hex> <text, line breaks written as \n>
//   dialog open | dialog save
#include "platform/ScriptedResponses.h"

#include <QString>
#include <memory>

class ScriptedAnswersFile {
public:
    // The environment's setting; empty when there is none.
    static QString PathFromEnvironment();

    // The answers in `path`, or null when the file cannot be read.
    static std::unique_ptr<ScriptedAnswersFile> Open(const QString& path);

    ~ScriptedAnswersFile();  // writes the log
    ScriptedAnswersFile(const ScriptedAnswersFile&) = delete;
    ScriptedAnswersFile& operator=(const ScriptedAnswersFile&) = delete;

private:
    explicit ScriptedAnswersFile(const QString& path);

    QString m_path;
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScriptedFileDialogs m_dialogs;
};
