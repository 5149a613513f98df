#pragma once
// What the wizard's frame shows on the X display, read from its pixels.
#include "XDisplay.h"

#include <optional>

// Where the page lies in the frame: between the white menu bar and the blue status bar.
struct PageArea {
    int top = 0, width = 0, height = 0;
};

std::optional<PageArea> findPageArea(const xdisplay::Capture& frame);

// Whether the frame shows the save page: its destination box has its blue frame there, the
// repair page has none.
bool showsSavePage(const xdisplay::Capture& frame, const PageArea& page);
