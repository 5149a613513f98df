/*
 * Menus and keyboard shortcuts come from tables compiled into the code. LoadMenuBar and
 * LoadPopupMenu look up one static table by menu id and fill Qt menus through addItems, while
 * LoadAccelerators returns a separate list of key and command pairs. The key text after an item's
 * tab and the key in that list are independent literals, so a changed shortcut has to be changed
 * in both.
 */
#include "workflow/FrameResources.h"
#include "platform/CommandMenus.h"
#include "resources/ResourceIds.h"

#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <map>

namespace {

struct MenuItem {
    const char* text;
    int command;
};

struct Popup {
    const char* title;
    std::vector<MenuItem> items;
};

// Built on the first call and kept until the program exits, so the iterators and references the
// loaders take into it stay valid.
const std::map<int, std::vector<Popup>>& menus() {
    static const std::map<int, std::vector<Popup>> table = {
        {ids::IDR_MAINFRAME,
         {{"&File",
           {{"&Open...\tCtrl+O", ids::ID_FILE_OPEN},
            {"Repair\tCtrl+R", ids::ID_FILE_REPAIR},
            {"Save\tCtrl+S", ids::ID_FILE_SAVE_RECOVERED},
            {"E&xit", ids::ID_APP_EXIT}}},
          {"&Help", {{"Help", ids::ID_HELP_HELP}, {"&About Orvane Video Repair...", ids::ID_APP_ABOUT}}}}},
        {ids::IDR_POPUP_EDIT,
         {{"Edit",
           {{"Cu&t\tCtrl+X", ids::ID_EDIT_CUT}, {"&Copy\tCtrl+C", ids::ID_EDIT_COPY}, {"&Paste\tCtrl+V", ids::ID_EDIT_PASTE}}}}},
    };
    return table;
}

void addItems(QMenu* menu, const Popup& popup) {
    for (const MenuItem& item : popup.items) platform::AddCommandItem(menu, QString::fromUtf8(item.text), item.command);
}

}  // namespace

QList<QMenu*> LoadMenuBar(QMenuBar* bar, int menuId) {
    QList<QMenu*> popups;
    const auto menu = menus().find(menuId);
    // An unknown id leaves the bar as it was and gives an empty list.
    if (menu == menus().end()) return popups;
    for (const Popup& popup : menu->second) {
        // The bar owns the new menu; the returned list holds plain pointers that must not outlive
        // it.
        QMenu* added = bar->addMenu(QString::fromUtf8(popup.title));
        addItems(added, popup);
        popups << added;
    }
    return popups;
}

// Takes just the first popup of an entry: IDR_MAINFRAME would give the File menu without Help. The
// result belongs to `parent`; with a null parent the caller has to delete it.
QMenu* LoadPopupMenu(int menuId, QWidget* parent) {
    const auto menu = menus().find(menuId);
    if (menu == menus().end() || menu->second.empty()) return nullptr;
    const Popup& popup = menu->second.front();
    auto* loaded = new QMenu(QString::fromUtf8(popup.title), parent);
    addItems(loaded, popup);
    return loaded;
}

std::vector<Accelerator> LoadAccelerators(int tableId) {
    // Any other table id gives an empty list. One command may have two keys, as Ctrl+X and
    // Shift+Delete both give ID_EDIT_CUT, so a search by command can match twice.
    if (tableId != ids::IDR_MAINFRAME) return {};
    // The framework's standard set, with the keys the File menu shows bound to its commands. A key
    // runs its command only while the menu would offer it enabled.
    return {
        {QKeySequence(Qt::CTRL | Qt::Key_N), ids::ID_FILE_NEW},
        {QKeySequence(Qt::CTRL | Qt::Key_O), ids::ID_FILE_OPEN},
        {QKeySequence(Qt::CTRL | Qt::Key_R), ids::ID_FILE_REPAIR},
        {QKeySequence(Qt::CTRL | Qt::Key_S), ids::ID_FILE_SAVE_RECOVERED},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), ids::ID_EDIT_UNDO},
        {QKeySequence(Qt::ALT | Qt::Key_Backspace), ids::ID_EDIT_UNDO},
        {QKeySequence(Qt::CTRL | Qt::Key_X), ids::ID_EDIT_CUT},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), ids::ID_EDIT_CUT},
        {QKeySequence(Qt::CTRL | Qt::Key_C), ids::ID_EDIT_COPY},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), ids::ID_EDIT_COPY},
        {QKeySequence(Qt::CTRL | Qt::Key_V), ids::ID_EDIT_PASTE},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), ids::ID_EDIT_PASTE},
        {QKeySequence(Qt::Key_F6), ids::ID_NEXT_PANE},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), ids::ID_PREV_PANE},
    };
}
