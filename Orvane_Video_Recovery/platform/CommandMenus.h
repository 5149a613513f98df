#pragma once
#include "platform/CommandTarget.h"

#include <QString>
#include <functional>

class QAction;
class QMenu;

namespace platform {

// A menu item that raises command `id`. The text may carry "&" mnemonics and a "\t" label that is
// shown at the right; the label binds no key.
QAction* AddCommandItem(QMenu* menu, const QString& text, int id);

// The command id of an action made by AddCommandItem (0 for others).
int CommandIdOf(const QAction* action);

// Routes the menu's items through `chain` when chosen and enables each of them by asking the
// chain whenever the menu opens.
void ConnectCommandMenu(QMenu* menu, std::function<CommandChain()> chain);

}  // namespace platform
