/*
 * Watches one X connection and turns changes of the active window into process ids. Opening
 * subscribes to the root window, looks up the atoms and takes a first reading, and only then
 * starts the descriptor source whose handler needs all of these. Each wake-up on the queue drains
 * the pending events and, if the active window changed, reads the two properties again. The result
 * sits in one atomic, which is all that other threads touch; the connection is left to the
 * opening, the handler and the destructor.
 */
#include "Platform/Workspace/X11ActiveWindow.hpp"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace tavrix::workspace {

namespace {

// Waits for the server's reply. The atom is created if nobody has used the name yet, so it is
// valid even before a window manager runs; 0 means the request failed.
uint32_t internAtom(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply) return 0;
    const uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// One 32-bit item of a window's property; none when the window is gone or has no such value.
std::optional<uint32_t> cardinalProperty(xcb_connection_t* c, uint32_t window, uint32_t property, uint32_t type) {
    auto cookie = xcb_get_property(c, 0, window, property, type, 0, 1);
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, &error);
    std::free(error);
    if (!reply) return std::nullopt;
    std::optional<uint32_t> value;
    // A missing property has format 0, and one of another type comes back without a value, so both
    // checks are needed before the read.
    if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

} // namespace

std::shared_ptr<X11ActiveWindow> X11ActiveWindow::open(const char* displayName, dispatch::Queue queue, OnChange onChange) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(displayName, &screenNumber);
    // A failed xcb_connect still returns an object that has to be released with xcb_disconnect.
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return nullptr;
    }
    // From here the watcher owns the connection, so the later failure return relies on its
    // destructor to disconnect.
    auto watcher = std::make_shared<X11ActiveWindow>(Passkey{}, c, it.data->root, std::move(queue), std::move(onChange));
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, watcher->root_, XCB_CW_EVENT_MASK, &mask);
    watcher->activeWindowAtom_ = internAtom(c, "_NET_ACTIVE_WINDOW");
    watcher->pidAtom_ = internAtom(c, "_NET_WM_PID");
    watcher->active_ = watcher->readActivePID().value_or(0);
    watcher->source_ = dispatch::FDSource::forReading(xcb_get_file_descriptor(c), watcher->queue_);
    if (!watcher->source_) return nullptr;
    // A strong capture would close a cycle of watcher, source and handler, and the destructor
    // would never run.
    watcher->source_->setEventHandler([weak = std::weak_ptr(watcher)] {
        if (auto self = weak.lock()) self->readEvents();
    });
    watcher->source_->resume();
    return watcher;
}

X11ActiveWindow::X11ActiveWindow(Passkey, xcb_connection_t* connection, uint32_t root, dispatch::Queue queue,
                                 OnChange onChange)
    : connection_(connection), root_(root), queue_(std::move(queue)), onChange_(std::move(onChange)) {}

X11ActiveWindow::~X11ActiveWindow() {
    // Cancelled first, because disconnecting closes the descriptor the source watches.
    if (source_) source_->cancel();
    xcb_disconnect(connection_);
}

std::optional<pid_t> X11ActiveWindow::activePID() const {
    const pid_t pid = active_.load();
    return pid > 0 ? std::optional(pid) : std::nullopt;
}

std::optional<pid_t> X11ActiveWindow::readActivePID() {
    const auto window = cardinalProperty(connection_, root_, activeWindowAtom_, XCB_ATOM_WINDOW);
    if (!window || *window == 0) return std::nullopt;
    const auto pid = cardinalProperty(connection_, *window, pidAtom_, XCB_ATOM_CARDINAL);
    // A larger value would turn negative as a pid_t: 0xffffffff would become -1.
    if (!pid || *pid == 0 || *pid > 0x7fffffffu) return std::nullopt;
    return static_cast<pid_t>(*pid);
}

void X11ActiveWindow::readEvents() {
    // Events that arrive while a property is read wait in the connection's own queue, where the
    // descriptor no longer shows them: look again after each reading.
    for (;;) {
        bool activeChanged = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The top bit only marks events sent by another client and is masked off.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (notify->window == root_ && notify->atom == activeWindowAtom_) activeChanged = true;
            }
            std::free(event);
        }
        // Polling returns null both for an empty queue and for a broken connection, so the two are
        // told apart here.
        if (xcb_connection_has_error(connection_)) {
            // The server went away: nothing is active any more, and nothing more will be read.
            source_->cancel();
            if (active_.exchange(0) != 0 && onChange_) onChange_(std::nullopt);
            return;
        }
        if (!activeChanged) return;
        const pid_t now = readActivePID().value_or(0);
        // Moving between two windows of the same process leaves the value equal, and no change is
        // reported.
        if (active_.exchange(now) != now && onChange_) onChange_(now > 0 ? std::optional(now) : std::nullopt);
    }
}

} // namespace tavrix::workspace
