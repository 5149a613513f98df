#pragma once
class QDialog;

namespace platform {

// Runs `dialog` modally and returns its result. Once it has closed, the keyboard focus goes back
// to the program's window below it (a dialog still open, else the window the dialog belonged to,
// else the main window), so that keys work at once: a window manager may leave the focus with no
// window at all, as when a dialog closes right after the box over it.
int RunModal(QDialog& dialog);

}  // namespace platform
