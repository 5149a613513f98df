/*
 * Ties menu items to commands by an id stored as a property on the action; the chain is fetched
 * anew at each opening and each choice, so it may change while the menu exists.
 */
#include "platform/CommandMenus.h"

#include <QAction>
#include <QMenu>
#include <QVariant>

namespace platform {
namespace {
constexpr const char* kCommandId = "commandId";
}

QAction* AddCommandItem(QMenu* menu, const QString& text, int id) {
    QAction* action = menu->addAction(text);
    action->setProperty(kCommandId, id);
    return action;
}

// An action without the property yields an invalid QVariant and so 0, which the menu code skips.
int CommandIdOf(const QAction* action) { return action->property(kCommandId).toInt(); }

void ConnectCommandMenu(QMenu* menu, std::function<CommandChain()> chain) {
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, chain] {
        for (QAction* action : menu->actions())
            if (const int id = CommandIdOf(action)) action->setEnabled(IsCommandEnabled(id, chain()));
    });
    QObject::connect(menu, &QMenu::triggered, menu, [chain](QAction* action) {
        if (const int id = CommandIdOf(action)) RouteCommand(id, chain());
    });
}

}  // namespace platform
