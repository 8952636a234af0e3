/*
 * Turns stored shortcuts into passive grabs on the root window, and X events back into handler
 * calls. After open connects and attaches the connection to the main queue, readEvents drains the
 * events, matches key presses against grabs_ and passes keyboard changes to the layout observers.
 * Both directions rest on masks_: registration builds grab masks from it, and reading strips the
 * lock bits with it. It is therefore read again on a mapping change before the observers hear of
 * it.
 */
#include "Platform/HotKeys/X11HotKeyRegistrar.hpp"

#include "Platform/Dispatch/MainQueue.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>

namespace tavrix::hotkeys {

namespace {

// Xlib reports a refused grab asynchronously through a process-wide error handler; the trap
// is installed only around one synchronous round trip on the main thread.
int trappedErrorCode = 0;

// Keeps the first error of a series of grabs. It has to return normally, because Xlib's default
// handler would end the process.
int trapError(Display*, XErrorEvent* event) {
    if (trappedErrorCode == 0) trappedErrorCode = event->error_code;
    return 0;
}

// The map holds max_keypermod keycodes for each of the eight modifiers, row after row. With 4 per
// row, a key found at index 17 is in row 4, which gives 1 << 4 = 0x10. The early return for code 0
// matters because unused slots hold 0 and would match.
unsigned maskOfKeysym(Display* display, XModifierKeymap* map, KeySym keysym) {
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0) return 0;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[modifier * map->max_keypermod + k] == code) return 1u << modifier;
    return 0;
}

} // namespace

std::shared_ptr<X11HotKeyRegistrar> X11HotKeyRegistrar::open(const char* displayName) {
    Display* display = XOpenDisplay(displayName);
    if (!display) return nullptr;
    auto registrar = std::make_shared<X11HotKeyRegistrar>(Passkey{}, display);
    // Must follow construction: weak_from_this yields nothing until a shared_ptr owns the object.
    registrar->startReading();
    return registrar;
}

X11HotKeyRegistrar::X11HotKeyRegistrar(Passkey, _XDisplay* display)
    : display_(display), root_(DefaultRootWindow(display)) {
    readModifierMasks();
    // With the keyboard extension the server tells keymap changes and layout (group) switches
    // through its own events, not the core mapping notification.
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(display_, &opcode, &xkbEventBase_, &error, &major, &minor)) {
        const unsigned long maps = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
        XkbSelectEvents(display_, XkbUseCoreKbd, maps, maps);
        XkbSelectEventDetails(display_, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
    } else {
        // -1 tells readEvents that there are no extension events, so MappingNotify alone reports
        // keyboard changes.
        xkbEventBase_ = -1;
    }
    // Xlib buffers requests; without a flush the event selection could stay unsent until some
    // later call.
    XFlush(display_);
}

X11HotKeyRegistrar::~X11HotKeyRegistrar() {
    // Stops watching the descriptor before XCloseDisplay closes it.
    if (source_) source_->cancel();
    for (const auto& [ref, g] : grabs_)
        ungrab(g.keycode, g.modifiers);
    XCloseDisplay(display_);
}

void X11HotKeyRegistrar::startReading() {
    source_ = dispatch::FDSource::forReading(ConnectionNumber(display_), dispatch::MainQueue::queue());
    if (!source_) return;
    // A strong pointer here would form a cycle through source_ and keep the registrar alive
    // forever.
    source_->setEventHandler([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->readEvents();
    });
    source_->resume();
}

void X11HotKeyRegistrar::readModifierMasks() {
    XModifierKeymap* map = XGetModifierMapping(display_);
    if (!map) return;
    X11ModifierMasks masks;
    // Alt and Super keep their default bits when the map lacks them, while a missing lock key
    // becomes 0 and so adds no grab variant.
    if (unsigned alt = maskOfKeysym(display_, map, XK_Alt_L)) masks.alt = alt;
    if (unsigned meta = maskOfKeysym(display_, map, XK_Super_L)) masks.meta = meta;
    masks.numLock = maskOfKeysym(display_, map, XK_Num_Lock);
    masks.scrollLock = maskOfKeysym(display_, map, XK_Scroll_Lock);
    XFreeModifiermap(map);
    masks_ = masks;
}

// X compares a grab's modifiers exactly, so each on/off combination of the lock keys needs its own
// grab. With LockMask 0x2, Num Lock 0x10 and Scroll Lock 0, the eight rounds yield 0, 0x2, 0x10
// and 0x12 twice over, and the search keeps four of them.
std::vector<unsigned> X11HotKeyRegistrar::lockVariants() const {
    std::vector<unsigned> variants;
    const unsigned locks[] = {LockMask, masks_.numLock, masks_.scrollLock};
    for (unsigned bits = 0; bits < 8; ++bits) {
        unsigned mask = 0;
        for (unsigned i = 0; i < 3; ++i)
            if (bits & (1u << i)) mask |= locks[i];
        if (std::find(variants.begin(), variants.end(), mask) == variants.end()) variants.push_back(mask);
    }
    return variants;
}

int X11HotKeyRegistrar::grab(unsigned keycode, unsigned modifiers) {
    // This first round trip delivers errors of earlier requests to the previous handler. The
    // second one, after the grabs, brings in their errors while the trap is still set.
    XSync(display_, False);
    trappedErrorCode = 0;
    auto previous = XSetErrorHandler(trapError);
    for (unsigned variant : lockVariants())
        XGrabKey(display_, static_cast<int>(keycode), modifiers | variant, root_, True, GrabModeAsync,
                 GrabModeAsync);
    XSync(display_, False);
    XSetErrorHandler(previous);
    const int error = trappedErrorCode;
    trappedErrorCode = 0;
    return error;
}

void X11HotKeyRegistrar::ungrab(unsigned keycode, unsigned modifiers) {
    for (unsigned variant : lockVariants())
        XUngrabKey(display_, static_cast<int>(keycode), modifiers | variant, root_);
    // A round trip, so that a grab of the freed combination by anyone after us finds it free.
    XSync(display_, False);
}

std::optional<HandlerRef> X11HotKeyRegistrar::installPressHandler(PressHandler handler) {
    // Without an event source no press could be read, so the install is refused.
    if (!source_) return std::nullopt;
    const HandlerRef ref = nextRef_++;
    handler_.emplace(ref, std::move(handler));
    return ref;
}

void X11HotKeyRegistrar::removePressHandler(HandlerRef ref) {
    if (handler_ && handler_->first == ref) handler_.reset();
}

HotKeyRegistration X11HotKeyRegistrar::registerHotKey(uint32_t keyCode, uint32_t carbonModifiers, HotKeyID id) {
    const auto keysym = keysymForStoredKeyCode(keyCode);
    if (!keysym) return {HotKeyStatus::unavailable, {}};
    const KeyCode keycode = XKeysymToKeycode(display_, *keysym);
    if (keycode == 0) return {HotKeyStatus::unavailable, {}};
    const unsigned modifiers = x11ModifierMask(carbonModifiers, masks_);
    const bool ours = std::any_of(grabs_.begin(), grabs_.end(), [&](const auto& entry) {
        return entry.second.keycode == keycode && entry.second.modifiers == modifiers;
    });
    // The server accepts a repeated grab from the same client, so a duplicate of our own has to be
    // found here.
    if (ours) return {HotKeyStatus::alreadyTaken, {}};
    if (int error = grab(keycode, modifiers); error != 0) {
        // A partial grab must not stay behind, but a variant another client holds is not ours to release.
        if (error != BadAccess) ungrab(keycode, modifiers);
        return {error == BadAccess ? HotKeyStatus::alreadyTaken : HotKeyStatus::unavailable, {}};
    }
    const HotKeyRef ref = nextRef_++;
    grabs_[ref] = Grab{keycode, modifiers, id};
    return {HotKeyStatus::ok, ref};
}

void X11HotKeyRegistrar::unregisterHotKey(HotKeyRef ref) {
    auto it = grabs_.find(ref);
    if (it == grabs_.end()) return;
    ungrab(it->second.keycode, it->second.modifiers);
    grabs_.erase(it);
}

LayoutObserverToken X11HotKeyRegistrar::addKeyboardLayoutObserver(std::function<void()> onChange) {
    return layoutObservers_.add(std::move(onChange));
}

void X11HotKeyRegistrar::removeKeyboardLayoutObserver(LayoutObserverToken token) { layoutObservers_.remove(token); }

void X11HotKeyRegistrar::readEvents() {
    // XPending also counts events that Xlib has already read into its own queue. Those do not make
    // the descriptor readable again, so the loop must run until none is left.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (xkbEventBase_ >= 0 && event.type == xkbEventBase_) {
            const auto* xkb = reinterpret_cast<const XkbEvent*>(&event);
            if (xkb->any.xkb_type == XkbMapNotify || xkb->any.xkb_type == XkbNewKeyboardNotify) {
                // readModifierMasks looks up keycodes in Xlib's cached map, so the cache is
                // refreshed first.
                if (xkb->any.xkb_type == XkbMapNotify) XkbRefreshKeyboardMapping(const_cast<XkbMapNotifyEvent*>(&xkb->map));
                readModifierMasks();
                layoutObservers_.notify();
            } else if (xkb->any.xkb_type == XkbStateNotify && (xkb->state.changed & XkbGroupStateMask)) {
                // A group switch leaves the modifier mapping alone, so only the observers need to
                // know.
                layoutObservers_.notify();
            }
            continue;
        }
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            readModifierMasks();
            layoutObservers_.notify();
            continue;
        }
        if (event.type != KeyPress) continue;
        // Lock bits go first, then the comparison keeps just the four modifiers a registration can
        // set. Control with Num Lock on arrives as 0x4 | 0x10 = 0x14 under the default masks and
        // becomes 0x4, which matches a grab stored with 0x4.
        const unsigned state = event.xkey.state & ~lockMasks(masks_);
        std::optional<HotKeyID> pressed;
        for (const auto& [ref, g] : grabs_)
            if (g.keycode == event.xkey.keycode && g.modifiers == (state & (ControlMask | ShiftMask | masks_.alt | masks_.meta)))
                pressed = g.id;
        if (!pressed || !handler_) continue;
        // Called through a copy, since the handler may remove itself and would otherwise be
        // destroyed while running.
        auto handler = handler_->second;
        handler(pressed);
    }
}

} // namespace tavrix::hotkeys
