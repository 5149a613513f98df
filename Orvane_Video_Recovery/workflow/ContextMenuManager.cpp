/*
 * Owns the popup menus by id and routes their commands through one shared chain source, replaced
 * at each showing.
 */
#include "workflow/ContextMenuManager.h"
#include "platform/CommandMenus.h"
#include "workflow/FrameResources.h"

#include <QMenu>

CContextMenuManager::CContextMenuManager(QObject* parent) : QObject(parent) {}

CContextMenuManager::~CContextMenuManager() = default;

void CContextMenuManager::AddMenu(const QString& name, int menuId) {
    // Loaded without a parent, so the map is the sole owner; adding the same id again replaces the
    // earlier menu.
    std::unique_ptr<QMenu> menu(LoadPopupMenu(menuId, nullptr));
    if (!menu) return;
    menu->setTitle(name);
    platform::ConnectCommandMenu(menu.get(), [this] { return m_chain ? m_chain() : platform::CommandChain{}; });
    m_menus[menuId] = std::move(menu);
}

bool CContextMenuManager::ShowPopupMenu(int menuId, const QPoint& screenPoint, std::function<platform::CommandChain()> chain) {
    QMenu* menu = Menu(menuId);
    if (!menu) return false;
    // Stored before popup(), which returns at once: the items ask for the chain later.
    m_chain = std::move(chain);
    menu->popup(screenPoint);
    return true;
}

QMenu* CContextMenuManager::Menu(int menuId) const {
    const auto found = m_menus.find(menuId);
    return found == m_menus.end() ? nullptr : found->second.get();
}

