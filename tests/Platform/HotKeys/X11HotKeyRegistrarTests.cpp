#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/HotKeys/X11HotKeyRegistrar.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// After the test framework: the X11 headers define names it uses.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tavrix::hotkeys {
namespace {

/// A private X server for one test, on the display number it picks itself.
class ScopedXvfb {
public:
    ScopedXvfb() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 3);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "64x64x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~ScopedXvfb() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    /// Empty when no server could be started.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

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
    EXPECT_EQ(first->registerHotKey(46, kControlOption, {0x54415652, 2}).status, HotKeyStatus::alreadyTaken);
    EXPECT_EQ(second->registerHotKey(46, kControlOption, {0x54415652, 1}).status, HotKeyStatus::alreadyTaken);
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
    XChangeKeyboardMapping(other, maxCode, 1, &keysym, 1);
    XSync(other, False);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (changes == 0 && std::chrono::steady_clock::now() < deadline) {
        manual.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    XCloseDisplay(other);
    EXPECT_GE(changes, 1);
}

} // namespace
} // namespace tavrix::hotkeys
