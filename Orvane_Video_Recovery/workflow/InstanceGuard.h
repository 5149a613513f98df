#pragma once
#include <QString>

namespace platform {
class SingleInstanceGuard;
}

// The machine-wide marker of a running instance of the program (Windows).
inline const QString kInstanceMutexName = QStringLiteral("Global\\{719967F0-DCC6-49b5-9C61-DE91175C1786-Orvane-Video-Repair}");
// The file whose lock marks the instance working in the folder it lies in (elsewhere).
inline const QString kInstanceLockFileName = QStringLiteral(".orvane-video-repair.lock");

// The guard that main made before anything else; start-up asks it whether another instance runs.
// Without one (tests that start the application themselves) there is no check. The instance that
// holds it listens at `handOverAddress` for later launches (platform/InstanceHandOver); a later
// launch hands its file there. Empty: no hand-over, a later launch gets the box.
void SetInstanceGuard(const platform::SingleInstanceGuard* guard, const QString& handOverAddress = {});
