#pragma once
// The frame's resources as tables: menu 128 (the menu bar), popup menu 119 ("Edit") and
// accelerator table 128.
#include <QKeySequence>
#include <QList>
#include <vector>

class QMenu;
class QMenuBar;
class QWidget;

// Adds every popup of menu `menuId` to `bar` and returns them in order.
QList<QMenu*> LoadMenuBar(QMenuBar* bar, int menuId);

// The (only) popup of menu `menuId` as a menu of its own; null for an unknown id.
QMenu* LoadPopupMenu(int menuId, QWidget* parent);

struct Accelerator {
    QKeySequence keys;
    int command;
};

// The entries of accelerator table `tableId`.
std::vector<Accelerator> LoadAccelerators(int tableId);
