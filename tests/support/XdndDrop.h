#pragma once
// A drag from another program, as a file manager makes it: files offered by a window of the
// test's own and dropped on a window by the X drag-and-drop protocol (XDND), without the pointer.
#include "XDisplay.h"

#include <chrono>
#include <string>
#include <vector>

namespace xdisplay {

struct DropOutcome {
    bool accepted = false;  // the target said it would take the drop at that place
    bool finished = false;  // it took the drop and said it was done with it
};

// Enters `target` at (x, y) of its client area with `uris` ("file:///..."), and drops them there
// when the target accepts them; otherwise the drag leaves again. Waits at most `limit` for each
// answer.
DropOutcome dropUris(Window target, int x, int y, const std::vector<std::string>& uris,
                     std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace xdisplay
