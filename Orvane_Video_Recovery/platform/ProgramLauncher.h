#pragma once
#include <QString>
#include <QStringList>

namespace platform {

// Starts `executable` with exactly `arguments` as its argument vector (element 0 included; no
// shell, no handles inherited beyond the standard ones, the program's own environment and current
// folder) and waits, without a time limit, until it has ended. False when it could not be started.
// Called on the UI thread, the windows keep repainting while it waits, and what the user does to
// them meanwhile is dropped: nothing of it runs afterwards, and a click brings the started
// program's window to the front.
bool StartProgramAndWait(const QString& executable, const QStringList& arguments);

}  // namespace platform
