/*
 * Answers two questions for the views: is the palette dark, and can translucency be shown. The
 * compositor answer comes from an override or from asking the X server, and is cached in
 * compositorSeen until refreshCompositor renews it. The transparency answer builds on that cached
 * value, so it changes with a refresh and not by itself. The X calls are looked up at run time and
 * skipped on other platforms.
 */
#include "TavrixUI/Shell/SystemAppearance.hpp"

#include <QGuiApplication>
#include <QPalette>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace tavrix::SystemAppearance {

namespace {

bool reduceTransparencyValue = false;
std::optional<bool> compositorOverride;
// Empty until the first question; afterwards hasCompositor answers from it without a round trip to
// the X server.
std::optional<bool> compositorSeen;

/// The calls of the X client library the Qt platform plugin has already loaded; the program is
/// not linked to it, so that it starts on any platform.
struct XcbCalls {
    decltype(&xcb_intern_atom) internAtom = nullptr;
    decltype(&xcb_intern_atom_reply) internAtomReply = nullptr;
    decltype(&xcb_get_selection_owner) selectionOwner = nullptr;
    decltype(&xcb_get_selection_owner_reply) selectionOwnerReply = nullptr;

    static const XcbCalls& loaded() {
        static const XcbCalls calls = [] {
            XcbCalls c;
            // RTLD_NOLOAD gives a handle only if the library is already in the process, and null
            // otherwise. The handle is not closed, so the function pointers taken from it stay
            // valid.
            void* library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
            if (!library) return c;
            c.internAtom = reinterpret_cast<decltype(c.internAtom)>(dlsym(library, "xcb_intern_atom"));
            c.internAtomReply = reinterpret_cast<decltype(c.internAtomReply)>(dlsym(library, "xcb_intern_atom_reply"));
            c.selectionOwner = reinterpret_cast<decltype(c.selectionOwner)>(dlsym(library, "xcb_get_selection_owner"));
            c.selectionOwnerReply =
                reinterpret_cast<decltype(c.selectionOwnerReply)>(dlsym(library, "xcb_get_selection_owner_reply"));
            return c;
        }();
        return calls;
    }
    // A symbol that was not found stays null, and one null is enough for askDisplay to skip the
    // query.
    bool usable() const { return internAtom && internAtomReply && selectionOwner && selectionOwnerReply; }
};

/// Whether the display's first screen has a compositing manager; true off X.
bool askDisplay() {
    auto* app = qGuiApp;
    if (!app || QGuiApplication::platformName() != "xcb") return true;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    const XcbCalls& xcb = XcbCalls::loaded();
    if (!connection || !xcb.usable()) return true;
    // The manager of screen n owns _NET_WM_CM_Sn; Qt puts every window on the default screen.
    std::string name = "_NET_WM_CM_S0";
    if (const char* display = std::getenv("DISPLAY")) {
        const std::string d = display;
        // The colon test keeps a dot in the host name from being read as a screen number: ":0.1"
        // has its colon at 0 and its dot at 2, giving _NET_WM_CM_S1, while "my.host:0" has its dot
        // before the colon and keeps _NET_WM_CM_S0.
        if (const auto dot = d.rfind('.'); dot != std::string::npos && d.find(':') < dot)
            name = "_NET_WM_CM_S" + d.substr(dot + 1);
    }
    // The 0 lets the server create the atom if it is unknown, so a missing manager shows up as a
    // selection without an owner, not as a missing atom. Both replies are allocated by the library
    // and freed below.
    xcb_intern_atom_reply_t* atom =
        xcb.internAtomReply(connection, xcb.internAtom(connection, 0, uint16_t(name.size()), name.c_str()), nullptr);
    if (!atom) return true;
    xcb_get_selection_owner_reply_t* owner =
        xcb.selectionOwnerReply(connection, xcb.selectionOwner(connection, atom->atom), nullptr);
    const bool present = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    return present;
}

} // namespace

bool isDark() { return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5; }

// The override can only force the opaque forms on; with it off, a missing compositor still asks
// for them.
bool reduceTransparency() { return reduceTransparencyValue || !hasCompositor(); }

void setReduceTransparencyOverride(bool value) { reduceTransparencyValue = value; }

bool hasCompositor() {
    if (!compositorSeen) compositorSeen = compositorOverride.value_or(askDisplay());
    return *compositorSeen;
}

bool refreshCompositor() {
    // Fills the cache if nothing has asked yet, so there is an earlier answer to compare with.
    const bool before = hasCompositor();
    compositorSeen = compositorOverride ? *compositorOverride : askDisplay();
    return *compositorSeen != before;
}

void setCompositorOverride(std::optional<bool> present) { compositorOverride = present; }

} // namespace tavrix::SystemAppearance
