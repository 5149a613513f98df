#pragma once
// Commands by id, as menus, accelerators and buttons raise them. A command is offered to a chain
// of targets (the active page, the document, the frame, the application) and the first that has a
// handler runs it. Whether a command is enabled is asked along the same chain: the first target
// with an enabling rule decides; without any rule a command is enabled exactly when some target
// handles it.
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace platform {

class CommandTarget {
public:
    virtual ~CommandTarget() = default;

    bool HandlesCommand(int id) const { return m_handlers.count(id) != 0; }
    bool RunCommand(int id) const;                        // false when there is no handler here
    std::optional<bool> CommandEnabled(int id) const;     // the enabling rule's answer, if any

protected:
    void OnCommand(int id, std::function<void()> handler) { m_handlers[id] = std::move(handler); }
    void OnUpdateCommand(int id, std::function<bool()> isEnabled) { m_updaters[id] = std::move(isEnabled); }

private:
    std::map<int, std::function<void()>> m_handlers;
    std::map<int, std::function<bool()>> m_updaters;
};

using CommandChain = std::vector<const CommandTarget*>;

bool IsCommandEnabled(int id, const CommandChain& chain);
// Runs the command on the first target that handles it, if it is enabled; true when it ran.
bool RouteCommand(int id, const CommandChain& chain);

}  // namespace platform
