#pragma once
#include <QString>
#include <functional>
#include <memory>

class QMessageBox;

namespace platform {

// Styles: one button set plus one icon, as the desktop's message box takes them.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
// With MB_YESNO: No is the default button, the one Enter presses.
constexpr unsigned MB_DEFBUTTON2 = 0x100;

// Answers.
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a modal message box captioned with the application name and returns the answer.
// Callable from any thread: the box is shown by the user-interface thread while the caller waits.
int ShowMessageBox(const QString& text, unsigned style);

// A notice: OK with the information icon.
inline void ShowNotice(const QString& text) { ShowMessageBox(text, MB_OK | MB_ICONINFORMATION); }

// A failure the user must know of: OK with the warning icon.
inline void ShowFailure(const QString& text) { ShowMessageBox(text, MB_OK | MB_ICONWARNING); }

// A question: Yes and No with the question icon; true for Yes. `noByDefault` makes No the
// button Enter presses, for a question whose Yes cannot be undone.
inline bool AskYesNo(const QString& text, bool noByDefault = false) {
    return ShowMessageBox(text, MB_YESNO | MB_ICONQUESTION | (noByDefault ? MB_DEFBUTTON2 : 0)) == IDYES;
}

// The real box ShowMessageBox shows, not yet shown: the text as plain text (a file name is never
// taken for markup), owned by the program's active dialog or else its main window, and centred
// over that owner when it is shown. UI thread only.
std::unique_ptr<QMessageBox> MakeMessageBox(const QString& text, unsigned style);

// Replaces the real boxes (tests); an empty responder restores them. Runs on the UI thread.
using MessageBoxResponder = std::function<int(const QString& text, unsigned style)>;
void SetMessageBoxResponder(MessageBoxResponder responder);

}  // namespace platform
