/*
 * Finds the wizard's page in a captured frame by the colours around it, and tells the save page by
 * one pixel.
 */
#include "WizardScreen.h"

#include <cstdint>

namespace {
constexpr std::uint32_t kStatusBlue = 0x1881AD;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kEditFrameBlue = 0x1D75BD;
}  // namespace

std::optional<PageArea> findPageArea(const xdisplay::Capture& frame) {
    const auto at = [&frame](int x, int y) { return frame.pixels[static_cast<std::size_t>(y) * frame.width + x]; };
    int statusTop = frame.height;
    while (statusTop > 0 && at(frame.width - 1, statusTop - 1) == kStatusBlue) --statusTop;
    int pageTop = 0;
    while (pageTop < statusTop && at(frame.width / 2, pageTop) == kWhite) ++pageTop;  // the menu bar's empty part
    // Without blue at the bottom statusTop stays at the full height, and without white at the top
    // pageTop stays 0.
    if (statusTop == frame.height || pageTop == 0 || pageTop >= statusTop) return std::nullopt;
    return PageArea{pageTop, frame.width, statusTop - pageTop};
}

bool showsSavePage(const xdisplay::Capture& frame, const PageArea& page) {
    // For a 500 by 400 page at top 20 this probes column 250 - 100 - 100 = 50, row 20 + 200 - 70 +
    // 11 = 161.
    const int left = page.width / 2 - page.width / 5 - 100, boxMiddle = page.top + page.height / 2 - 70 + 11;
    return frame.pixels[static_cast<std::size_t>(boxMiddle) * frame.width + left] == kEditFrameBlue;
}
