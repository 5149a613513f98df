/*
 * Finds the picture and nominal size for a resource id by searching a constant table. The table
 * lives as long as the program, so the returned pointers stay valid and nobody frees them.
 */
#include "resources/Artwork.h"
#include "resources/ResourceIds.h"

#include <array>

namespace {

// Ids must be unique here, since the first match wins. Sizes belong to each entry, not to a
// button: the repair button grows from 130x38 to 132x40 when hovered.
const std::array kArtwork = {
    ArtworkEntry{ids::IDI_APP_ICON, ":/artwork/app_icon.svg", {256, 256}},
    ArtworkEntry{ids::IDB_REPAIR_BACKGROUND, ":/artwork/repair_background.svg", {840, 520}},
    ArtworkEntry{ids::IDB_REPAIR_BUTTON, ":/artwork/repair_button.svg", {130, 38}},
    ArtworkEntry{ids::IDB_REPAIR_BUTTON_HOVER, ":/artwork/repair_button_hover.svg", {132, 40}},
    ArtworkEntry{ids::IDB_ADD_FILE, ":/artwork/add_file_button.svg", {150, 150}},
    ArtworkEntry{ids::IDB_ADD_FILE_HOVER, ":/artwork/add_file_button_hover.svg", {150, 150}},
    ArtworkEntry{ids::IDB_ADD_FILE_DONE, ":/artwork/add_file_done.svg", {150, 168}},
    ArtworkEntry{ids::IDB_SAVE_BACKGROUND, ":/artwork/save_background.svg", {833, 444}},
    ArtworkEntry{ids::IDB_BROWSE, ":/artwork/browse_button.svg", {72, 22}},
    ArtworkEntry{ids::IDB_BROWSE_HOVER, ":/artwork/browse_button_hover.svg", {72, 22}},
    ArtworkEntry{ids::IDB_SAVE, ":/artwork/save_button.svg", {134, 60}},
    ArtworkEntry{ids::IDB_SAVE_HOVER, ":/artwork/save_button_hover.svg", {134, 60}},
    ArtworkEntry{ids::IDB_PREVIEW, ":/artwork/preview_button.svg", {134, 60}},
    ArtworkEntry{ids::IDB_PREVIEW_HOVER, ":/artwork/preview_button_hover.svg", {134, 60}},
    ArtworkEntry{ids::IDB_BACK, ":/artwork/back_button.svg", {134, 60}},
    ArtworkEntry{ids::IDB_BACK_HOVER, ":/artwork/back_button_hover.svg", {134, 60}},
    ArtworkEntry{ids::IDB_ABOUT_BACKGROUND, ":/artwork/about_background.svg", {392, 379}},
    ArtworkEntry{ids::IDI_BOX_QUESTION, ":/artwork/box_question.svg", {32, 32}},
    ArtworkEntry{ids::IDI_BOX_WARNING, ":/artwork/box_warning.svg", {32, 32}},
    ArtworkEntry{ids::IDI_BOX_INFORMATION, ":/artwork/box_information.svg", {32, 32}},
};

}  // namespace

// Id 147, for example, passes seven entries and returns the eighth, the 833x444 save background.
const ArtworkEntry* FindArtwork(int id) {
    for (const ArtworkEntry& entry : kArtwork)
        if (entry.id == id) return &entry;
    // Ids without artwork, such as IDC_BTN_SAVE (102), end here, so check the result before using
    // it.
    return nullptr;
}
