#pragma once
#include <QtGlobal>

namespace platform {

// Brings the shown window of the process `processId` to the front and gives it the keyboard
// focus, as the desktop's task switcher would: through the window manager where there is one.
// Does nothing when that process shows no window, or the windowing system is one it cannot ask.
void ActivateWindowOfProcess(qint64 processId);

}  // namespace platform
