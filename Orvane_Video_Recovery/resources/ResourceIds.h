#pragma once
// Every resource id of the windowed program: menus, frame children, controls, commands, bitmaps.

namespace ids {

// Menus, accelerators, icon and document string share the main frame's id.
constexpr int IDR_MAINFRAME = 128;
constexpr int IDR_POPUP_EDIT = 119;

// Frame children: the visible page carries the first pane id, the hidden page the second.
constexpr int AFX_IDW_PANE_FIRST = 59648;  // 0xE900
constexpr int AFX_IDW_PANE_SECOND = 59649;  // 0xE901
constexpr int AFX_IDW_MENUBAR = 59398;  // 0xE806
constexpr int AFX_IDW_STATUS_BAR = 59393;  // 0xE801

// Progress dialog.
constexpr int IDC_PROGRESS_BAR = 1013;
constexpr int IDC_BTN_STOP = 1014;
constexpr int IDC_STATIC_STATUS = 1015;

// Repair page.
constexpr int IDC_STATIC_PATH = 329;
constexpr int IDC_BTN_ADD_FILE = 109;
constexpr int IDC_BTN_REPAIR = 108;

// Save page.
constexpr int IDC_BTN_BACK = 101;
constexpr int IDC_BTN_SAVE = 102;
constexpr int IDC_BTN_BROWSE = 103;
constexpr int IDC_EDIT_DEST = 104;
constexpr int IDC_STATIC_DEST_CAPTION = 105;
constexpr int IDC_STATIC_DONE = 331;
constexpr int IDC_STATIC_SUMMARY = 332;  // what the repair found and did
constexpr int IDC_BTN_PREVIEW = 146;

// About box.
constexpr int IDC_STATIC_NAME_VERSION = 319;
constexpr int IDC_STATIC_NOTICE = 320;
constexpr int IDC_STATIC_WEBSITE_CAPTION = 312;
constexpr int IDC_STATIC_SALES_CAPTION = 313;
constexpr int IDC_STATIC_SUPPORT_CAPTION = 314;
constexpr int IDC_LINK_WEBSITE = 315;
constexpr int IDC_LINK_SALES = 316;
constexpr int IDC_LINK_SUPPORT = 317;
constexpr int IDC_BTN_ABOUT_OK = 321;
constexpr int IDC_STATIC_FFMPEG_NOTE = 1016;

// Commands.
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_REPAIR = 32772;
constexpr int ID_HELP_HELP = 32773;
constexpr int ID_FILE_SAVE_RECOVERED = 32774;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_EDIT_CUT = 57635;
constexpr int ID_EDIT_PASTE = 57637;
constexpr int ID_EDIT_UNDO = 57643;
constexpr int ID_NEXT_PANE = 57680;
constexpr int ID_PREV_PANE = 57681;
constexpr int ID_STATUS_HOMEPAGE_LINK = 326;

// Bitmaps and icon.
constexpr int IDI_APP_ICON = 128;
constexpr int IDB_REPAIR_BACKGROUND = 131;
constexpr int IDB_REPAIR_BUTTON = 132;
constexpr int IDB_REPAIR_BUTTON_HOVER = 133;
constexpr int IDB_ADD_FILE = 134;
constexpr int IDB_ADD_FILE_HOVER = 135;
constexpr int IDB_ADD_FILE_DONE = 323;
constexpr int IDB_SAVE_BACKGROUND = 147;
constexpr int IDB_BROWSE = 154;
constexpr int IDB_BROWSE_HOVER = 155;
constexpr int IDB_SAVE = 138;
constexpr int IDB_SAVE_HOVER = 139;
constexpr int IDB_PREVIEW = 140;
constexpr int IDB_PREVIEW_HOVER = 141;
constexpr int IDB_BACK = 142;
constexpr int IDB_BACK_HOVER = 143;
constexpr int IDB_ABOUT_BACKGROUND = 318;
// The message boxes' icons, in place of the style's bitmaps.
constexpr int IDI_BOX_QUESTION = 340;
constexpr int IDI_BOX_WARNING = 341;
constexpr int IDI_BOX_INFORMATION = 342;

}  // namespace ids
