/*
 * Finds a top-level window of another process by its process id, then raises and focuses the first
 * that fits. On Windows an enumeration callback fills a small search record. Elsewhere the work
 * goes over Qt's own X11 connection: the candidates are gathered first, together with a flag
 * telling whether a window manager published the list, and that flag decides between asking the
 * manager and restacking and focusing directly. Without an X11 connection or a match, nothing
 * happens.
 */
#include "platform/ProcessWindows.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>
#include <xcb/xcb.h>
#endif

namespace platform {

#ifdef _WIN32
namespace {

struct Search {
    DWORD processId;
    HWND found;
};

// Called by EnumWindows for one window after another: TRUE goes on to the next, FALSE ends the
// search with `found` set. Windows with an owner, such as dialogs, are passed over.
BOOL CALLBACK takeIfOfProcess(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window) || GetWindow(window, GW_OWNER)) return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

void ActivateWindowOfProcess(qint64 processId) {
    Search search{static_cast<DWORD>(processId), nullptr};
    EnumWindows(&takeIfOfProcess, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return;
    // SetForegroundWindow does not restore a minimized window, so that comes first.
    if (IsIconic(search.found)) ShowWindow(search.found, SW_RESTORE);
    SetForegroundWindow(search.found);
}
#else
namespace {

// xcb hands out replies allocated with malloc, so they go back through free, not delete.
struct FreeDeleter {
    void operator()(void* data) const { std::free(data); }
};
template <typename Reply>
using Owned = std::unique_ptr<Reply, FreeDeleter>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// A property of 32-bit items (CARDINAL or WINDOW); nothing when the window has no such property.
std::optional<std::vector<uint32_t>> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                              xcb_atom_t type) {
    // The length is counted in 32-bit units: at most 4096 items are read, and a longer list is cut
    // there.
    const Owned<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 4096), nullptr));
    // For a property the window lacks, the server still replies, with type None and format 0.
    if (!reply || reply->type != type || reply->format != 32) return std::nullopt;
    const auto* items = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The value's length is in bytes: 12 bytes make 3 items.
    return std::vector<uint32_t>(items, items + xcb_get_property_value_length(reply.get()) / 4);
}

// The top-level windows: those the window manager manages, else the root's shown children.
std::vector<uint32_t> topLevelWindows(xcb_connection_t* connection, xcb_window_t root, bool& managed) {
    // An empty list still counts as managed; only a missing property leads to the root's children.
    if (auto clients = property(connection, root, atom(connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
        managed = true;
        return *clients;
    }
    managed = false;
    const Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    std::vector<uint32_t> shown;
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const Owned<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr));
        // A window may vanish after the tree was read; its reply is then null and it is skipped.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) shown.push_back(children[i]);
    }
    return shown;
}

}  // namespace

void ActivateWindowOfProcess(qint64 processId) {
    // Null when Qt runs on another platform, such as Wayland.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");

    bool managed = false;
    for (const uint32_t window : topLevelWindows(connection, root, managed)) {
        const auto pid = property(connection, window, pidAtom, XCB_ATOM_CARDINAL);
        if (!pid || pid->empty() || pid->front() != static_cast<uint32_t>(processId)) continue;
        if (managed) {
            // Source 2: the user asked for it, so no focus-stealing rule holds it back.
            xcb_client_message_event_t request{};
            request.response_type = XCB_CLIENT_MESSAGE;
            request.format = 32;
            request.window = window;
            request.type = atom(connection, "_NET_ACTIVE_WINDOW");
            request.data.data32[0] = 2;
            request.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&request));
        } else {
            // With no manager to ask, the window is raised and focused directly. X refuses focus
            // to a window that is not viewable, which is why the unmanaged list holds viewable
            // ones only.
            const uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
            xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        }
        // xcb only buffers requests, and no reply is awaited after these, so they are pushed out
        // here.
        xcb_flush(connection);
        return;
    }
}
#endif

}  // namespace platform
