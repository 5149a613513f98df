/*
 * Plays the source side of an XDND drag on a connection of its own, so its events never mix with
 * those of other connections. A hidden window owns the drag selection and signs the messages:
 * enter, position, then drop or leave according to the target's status. Each wait for an answer
 * also serves data requests, because the target may need the data before it can reply.
 */
#include "XdndDrop.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <poll.h>
// After every other header: Xlib's macros (None, Bool, Status) break them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace xdisplay {
namespace {

constexpr long kXdndVersion = 5;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

class DragSource {
public:
    // The window is never mapped; it only identifies the source and owns the selection. display_
    // is declared first, and so initialised first, because the window and atom() need it.
    explicit DragSource(Display* display)
        : display_(display),
          window_(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)),
          aware_(atom("XdndAware")), enter_(atom("XdndEnter")), position_(atom("XdndPosition")),
          status_(atom("XdndStatus")), leave_(atom("XdndLeave")), drop_(atom("XdndDrop")),
          finished_(atom("XdndFinished")), selection_(atom("XdndSelection")), copy_(atom("XdndActionCopy")),
          uriList_(atom("text/uri-list")), targets_(atom("TARGETS")) {
        // Ownership is taken before any message goes out, since the target fetches the data by
        // asking the owner of this selection.
        XSetSelectionOwner(display_, selection_, window_, CurrentTime);
    }
    // Needs the connection still open, which holds in dropUris because the source is declared
    // after the display and so destroyed before it.
    ~DragSource() { XDestroyWindow(display_, window_); }

    // A missing property still returns Success but with a count of 0, so both are checked. Only
    // presence is tested; the version the target announces is not compared.
    bool targetIsAware(Window target) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool aware = XGetWindowProperty(display_, target, aware_, 0, 1, False, AnyPropertyType, &type, &format,
                                              &count, &after, &data) == Success &&
                           count == 1;
        if (data) XFree(data);
        return aware;
    }

    void send(Window target, Atom message, long l1, long l2, long l3, long l4) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = message;
        event.xclient.format = 32;
        // The target sends its answers to the window named here, so it goes into each message.
        event.xclient.data.l[0] = static_cast<long>(window_);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(display_, target, False, NoEventMask, &event);
        XFlush(display_);
    }

    // Serves requests for the dragged data until the target's message `awaited` arrives.
    std::optional<XClientMessageEvent> serveUntil(Atom awaited, const std::string& data, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            // Xlib's own queue is checked before the socket: events already read into it would not
            // wake poll. The 50 ms cap on the poll lets the loop look at the deadline again when
            // nothing arrives.
            if (!XPending(display_)) {
                pollfd ready{ConnectionNumber(display_), POLLIN, 0};
                ::poll(&ready, 1, 50);
                continue;
            }
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == SelectionRequest) answer(event.xselectionrequest, data);
            // Client messages of other types are dropped, so the waits must follow the protocol's
            // order: status first, then finished.
            if (event.type == ClientMessage && event.xclient.message_type == awaited) return event.xclient;
        }
        return std::nullopt;
    }

    Atom enter() const { return enter_; }
    Atom position() const { return position_; }
    Atom status() const { return status_; }
    Atom leave() const { return leave_; }
    Atom drop() const { return drop_; }
    Atom finished() const { return finished_; }
    Atom copy() const { return copy_; }
    Atom uriList() const { return uriList_; }

private:
    Atom atom(const char* name) { return XInternAtom(display_, name, False); }

    // The data is written to the requestor's property before the notification is sent, because the
    // requestor reads it on that event. Types other than the two offered are refused by a reply
    // whose property is None.
    void answer(const XSelectionRequestEvent& request, const std::string& data) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = request.property;
        if (request.target == targets_) {
            // Xlib takes format 32 data as an array of long, which is the size of Atom, even where
            // long has 64 bits.
            const Atom offered[] = {targets_, uriList_};
            XChangeProperty(display_, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 2);
        } else if (request.target == uriList_) {
            XChangeProperty(display_, request.requestor, request.property, uriList_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        } else {
            reply.xselection.property = None;
        }
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
        XFlush(display_);
    }

    Display* display_;
    Window window_;
    Atom aware_, enter_, position_, status_, leave_, drop_, finished_, selection_, copy_, uriList_, targets_;
};

}  // namespace

DropOutcome dropUris(Window target, int x, int y, const std::vector<std::string>& uris, std::chrono::milliseconds limit) {
    DropOutcome outcome;
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        ADD_FAILURE() << "no X display for the drag";
        return outcome;
    }
    std::string data;
    // Each URI ends with CR LF, the last one included, as the text/uri-list format has it.
    for (const std::string& uri : uris) data += uri + "\r\n";

    DragSource source(display.get());
    if (!source.targetIsAware(target)) {
        ADD_FAILURE() << "the target window takes no drops (no XdndAware)";
        return outcome;
    }
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display.get(), target, DefaultRootWindow(display.get()), x, y, &rootX, &rootY, &child);

    // Up to three types go in the entry itself.
    source.send(target, source.enter(), kXdndVersion << 24, static_cast<long>(source.uriList()), 0, 0);
    // The position packs root coordinates into one value, x in the upper 16 bits and y in the
    // lower: (300, 200) becomes 0x012C00C8. y must lie in 0..65535, or it would spill into x.
    source.send(target, source.position(), 0, (static_cast<long>(rootX) << 16) | rootY, CurrentTime,
                static_cast<long>(source.copy()));
    const std::optional<XClientMessageEvent> status = source.serveUntil(source.status(), data, limit);
    // Bit 0 of the status says whether the target would take the drop. No answer within the limit
    // counts as a refusal.
    outcome.accepted = status && (status->data.l[1] & 1) != 0;
    if (!outcome.accepted) {
        // Sent after a timeout as well, so the target can forget the drag it was told about.
        source.send(target, source.leave(), 0, 0, 0, 0);
        return outcome;
    }
    source.send(target, source.drop(), 0, CurrentTime, 0, 0);
    // Targets usually request the data only after the drop, so this wait is where it is normally
    // handed over. Bit 0 of the reply reports success; a timeout leaves `finished` false while
    // `accepted` stays true.
    const std::optional<XClientMessageEvent> finished = source.serveUntil(source.finished(), data, limit);
    outcome.finished = finished && (finished->data.l[1] & 1) != 0;
    return outcome;
}

}  // namespace xdisplay
