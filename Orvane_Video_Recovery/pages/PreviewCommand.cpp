// The save page's Preview: plays what Save will write in the preview player and waits until it
// is closed.
#include "pages/SaveOptionView.h"
#include "controls/InactiveShade.h"
#include "platform/MessageBox.h"
#include "platform/ProgramLauncher.h"
#include "workflow/Orvane_Video_RecoveryApp.h"
#include "workflow/PathRules.h"

void CSaveOptionView::OnPreview() {
    if (!RequireTool(QStringLiteral("ZMTP"))) return;
    const QString player = GetToolPath(ToolFileName(QStringLiteral("ZMTP")));
    // The player reads the path from element 0 of its argument vector. The wizard waits here, on
    // purpose, until the player has exited: it repaints meanwhile, greyed, so that it is plain the
    // player is in charge; clicks and keys are dropped, and a click brings the player forward.
    // A player that cannot start is not reported.
    const CInactiveShade shade(this);
    platform::StartProgramAndWait(player, {m_app.VideoToSave().trimmed()});
}
