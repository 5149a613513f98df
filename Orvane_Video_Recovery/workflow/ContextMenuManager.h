#pragma once
#include "platform/CommandTarget.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class QMenu;

// The application's popup menus, registered by name at start-up and shown by the pages on a
// right-click. A shown menu's commands go to the chain of the page that shows it.
class CContextMenuManager : public QObject {
    Q_OBJECT
public:
    explicit CContextMenuManager(QObject* parent);
    ~CContextMenuManager() override;

    // Registers popup menu `menuId` under `name`.
    void AddMenu(const QString& name, int menuId);

    // Shows registered menu `menuId` at `screenPoint` (it does not wait for a choice); its items are
    // enabled and routed through `chain`. False when no such menu is registered.
    bool ShowPopupMenu(int menuId, const QPoint& screenPoint, std::function<platform::CommandChain()> chain);

    // The registered menu (null when there is none).
    QMenu* Menu(int menuId) const;

private:
    std::map<int, std::unique_ptr<QMenu>> m_menus;
    std::function<platform::CommandChain()> m_chain;
};

