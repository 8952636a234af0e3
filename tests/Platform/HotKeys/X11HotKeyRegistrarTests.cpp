/*
 * Drives the hot key registrar against a private Xvfb server, with a second connection playing the
 * other client: a rival registrar in one test, a plain Xlib client in the other. Each test creates
 * its ManualDispatch before any registrar is opened and skips itself when no server could be
 * started.
 */
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/HotKeys/X11HotKeyRegistrar.hpp"
#include "TestSupport/ScopedXvfb.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// After the test framework: the X11 headers define names it uses.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tavrix::hotkeys {
namespace {

using test::ScopedXvfb;

// The stored modifier bits 0x1000 and 0x800 together.
constexpr uint32_t kControlOption = 0x1800;

TEST(X11HotKeyRegistrar, AGrabHeldByAnotherClientIsTakenUntilItIsReleased) {
    dispatch::ManualDispatch manual;
    ScopedXvfb server;
    if (server.display().empty()) GTEST_SKIP() << "no Xvfb here";
    auto first = X11HotKeyRegistrar::open(server.display().c_str());
    auto second = X11HotKeyRegistrar::open(server.display().c_str());
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->installPressHandler([](std::optional<HotKeyID>) { return HotKeyStatus::ok; }));

    const auto mine = first->registerHotKey(46, kControlOption, {0x54415652, 1});
    ASSERT_EQ(mine.status, HotKeyStatus::ok);
    // A registrar refuses its own combination too, even under another id.
    EXPECT_EQ(first->registerHotKey(46, kControlOption, {0x54415652, 2}).status, HotKeyStatus::alreadyTaken);
    EXPECT_EQ(second->registerHotKey(46, kControlOption, {0x54415652, 1}).status, HotKeyStatus::alreadyTaken);
    // Adding 0x200 makes the modifiers 0x1A00: a grab covers one key with one exact set of
    // modifiers.
    EXPECT_EQ(second->registerHotKey(46, kControlOption | 0x200, {0x54415652, 1}).status, HotKeyStatus::ok)
        << "another combination of the same key";

    first->unregisterHotKey(*mine.ref);
    EXPECT_EQ(second->registerHotKey(46, kControlOption, {0x54415652, 1}).status, HotKeyStatus::ok);
}

TEST(X11HotKeyRegistrar, AKeyboardMappingChangeReachesTheLayoutObservers) {
    dispatch::ManualDispatch manual;
    ScopedXvfb server;
    if (server.display().empty()) GTEST_SKIP() << "no Xvfb here";
    auto registrar = X11HotKeyRegistrar::open(server.display().c_str());
    ASSERT_TRUE(registrar);
    int changes = 0;
    registrar->addKeyboardLayoutObserver([&] { ++changes; });

    Display* other = XOpenDisplay(server.display().c_str());
    ASSERT_NE(other, nullptr);
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(other, &minCode, &maxCode);
    KeySym keysym = XK_F13;
    // Remapping a single key code is enough, since the server then sends a MappingNotify to its
    // clients.
    XChangeKeyboardMapping(other, maxCode, 1, &keysym, 1);
    XSync(other, False);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (changes == 0 && std::chrono::steady_clock::now() < deadline) {
        // Work posted to a manual dispatch runs only when pumped; the deadline turns a missing
        // notification into a failure, not a hang.
        manual.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    XCloseDisplay(other);
    EXPECT_GE(changes, 1);
}

} // namespace
} // namespace tavrix::hotkeys
