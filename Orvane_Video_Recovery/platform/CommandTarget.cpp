/*
 * Looks up commands by id along a chain of targets, where null entries are skipped and the
 * earliest target with an answer wins.
 */
#include "platform/CommandTarget.h"

namespace platform {

bool CommandTarget::RunCommand(int id) const {
    const auto handler = m_handlers.find(id);
    if (handler == m_handlers.end()) return false;
    handler->second();
    return true;
}

std::optional<bool> CommandTarget::CommandEnabled(int id) const {
    const auto updater = m_updaters.find(id);
    if (updater == m_updaters.end()) return std::nullopt;
    return updater->second();
}

bool IsCommandEnabled(int id, const CommandChain& chain) {
    // An updater outranks handlers anywhere in the chain: if the first target handles id 7 and the
    // second's updater says false, the command is disabled.
    for (const CommandTarget* target : chain)
        if (target)
            if (std::optional<bool> enabled = target->CommandEnabled(id)) return *enabled;
    for (const CommandTarget* target : chain)
        if (target && target->HandlesCommand(id)) return true;
    return false;
}

bool RouteCommand(int id, const CommandChain& chain) {
    // Asked again here, so a disabled command runs no handler whoever routes it.
    if (!IsCommandEnabled(id, chain)) return false;
    for (const CommandTarget* target : chain)
        if (target && target->RunCommand(id)) return true;
    return false;
}

}  // namespace platform
