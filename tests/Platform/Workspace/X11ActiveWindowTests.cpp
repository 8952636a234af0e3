/*
 * Checks, against a live X server, that the workspace follows the window named active on the root
 * window and reports its application as frontmost. Two helper programs are spawned on a private
 * display, and the test plays the window manager by rewriting the root property. Property changes
 * arrive from the server in real time, while the observer is called on the main queue, which the
 * test pumps through `manual`. So a step sets the property, then pumps until the effect shows, or
 * sleeps and pumps where no effect is expected.
 */
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "Platform/Workspace/SystemWorkspace.hpp"
#include "TestSupport/ScopedXvfb.hpp"
#include "TestSupport/TestPaths.hpp"
#include "WorkspaceFixtures.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// After the test framework: the X11 headers define names it uses.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

using namespace tavrix::dispatch;
using namespace tavrix::workspace;
using namespace tavrix::workspace::test;
using tavrix::test::ScopedXvfb;

namespace {

/// One WindowProgram started under `name` (a link to it) on the display; its window is mapped
/// when this returns. Ends when its standard input closes.
class WindowApp {
public:
    // The program prints its window id as one line on standard output, and reading that line is
    // how this waits for the window. A failed pipe or spawn leaves `window_` at 0, which the test
    // checks before going on.
    WindowApp(const fs::path& link, const std::string& display) {
        int in[2], out[2];
        // Close-on-exec leaves the child only the copies made on descriptors 0 and 1. If it
        // inherited the write end of its own input pipe, closing `stdin_` would never give it end
        // of file and the destructor would wait for ever.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> env = {"DISPLAY=" + display};
        std::vector<char*> envp;
        // The pointers lead into the strings of `env`, so `env` must stay unchanged until the
        // spawn.
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = link.string();
        char* argv[] = {path.data(), nullptr};
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        // With the parent's copy closed, a child that dies before printing ends the read loop with
        // end of file instead of blocking it.
        close(out[1]);
        stdin_ = in[1];
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        if (!line.empty()) window_ = std::stoul(line);
    }
    ~WindowApp() {
        // Must come before the wait: the closed pipe is what tells the program to end.
        if (stdin_ >= 0) close(stdin_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }
    unsigned long window() const { return window_; }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    unsigned long window_ = 0;
};

/// What a window manager does when it activates a window (0: none).
void setActiveWindow(Display* display, unsigned long window) {
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    // Xlib takes format 32 data as an array of longs, even where a long has 64 bits, hence the
    // pointer to an `unsigned long`.
    XChangeProperty(display, DefaultRootWindow(display), active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&window), 1);
    // Returns once the server has handled the change, so a watcher that starts afterwards finds
    // the new value.
    XSync(display, False);
}

} // namespace

TEST(SystemWorkspaceActiveWindow, TheActiveWindowsApplicationIsFrontmostAndAnnouncedOnChange) {
    ManualDispatch manual;
    ScopedXvfb server;
    if (server.display().empty()) GTEST_SKIP() << "no Xvfb here";
    TempDir tmp;
    const fs::path data = tmp.path / "share", bin = tmp.path / "bin";
    fs::create_directories(bin);
    // Both names link to the same program, so only the link's path in `Exec` tells the two
    // applications apart. The expected identifier is the desktop file's name without its
    // extension.
    for (const char* name : {"tavrix-fixture-left", "tavrix-fixture-right"}) {
        fs::create_symlink(tavrix::testpaths::windowProgram, bin / name);
        writeFile(data / "applications" / (std::string("org.example.") + name + ".desktop"),
                  "[Desktop Entry]\nType=Application\nName=" + std::string(name) + "\nExec=" + (bin / name).string() + "\n");
    }
    auto options = isolatedOptions();
    options.dataFolders = std::vector<std::string>{data.string()};
    SystemWorkspace ws(options);
    std::vector<std::pair<pid_t, std::optional<std::string>>> announced;
    ws.addObserver(WorkspaceEvent::didActivateApplication, Queue::main(), [&](const WorkspaceNotification& n) {
        EXPECT_TRUE(n.application->isActive);
        announced.emplace_back(n.application->pid, n.application->bundleIdentifier);
    });
    Display* wm = XOpenDisplay(server.display().c_str());
    ASSERT_NE(wm, nullptr);
    // Declared after the server, so both programs end while their display still exists.
    WindowApp left(bin / "tavrix-fixture-left", server.display());
    WindowApp right(bin / "tavrix-fixture-right", server.display());
    ASSERT_TRUE(left.window() && right.window());
    // Set before watching starts: it must be found by the first read, and it is not announced, as
    // the count of 1 further down shows.
    setActiveWindow(wm, left.window());

    ASSERT_TRUE(ws.startWatchingActiveWindow(server.display().c_str()));
    ASSERT_TRUE(ws.frontmostApplication()) << "the window active before watching began";
    EXPECT_EQ(ws.frontmostApplication()->pid, left.pid());
    EXPECT_EQ(ws.frontmostApplication()->bundleIdentifier, "org.example.tavrix-fixture-left");

    setActiveWindow(wm, right.window());
    ASSERT_TRUE(runUntil(manual, [&] { return !announced.empty(); }));
    EXPECT_EQ(announced.back(), (std::pair<pid_t, std::optional<std::string>>{right.pid(), "org.example.tavrix-fixture-right"}));
    EXPECT_EQ(ws.frontmostApplication()->pid, right.pid());
    EXPECT_FALSE(ws.runningApplication(left.pid())->isActive);

    // The same window again is no change; the other one is.
    setActiveWindow(wm, right.window());
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives an
    // event from the server time to arrive before the queue is drained.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    manual.runUntilIdle();
    EXPECT_EQ(announced.size(), 1u);
    setActiveWindow(wm, left.window());
    ASSERT_TRUE(runUntil(manual, [&] { return announced.size() >= 2; }));
    EXPECT_EQ(announced.back().first, left.pid());

    // No active window: nothing is frontmost and nothing is announced.
    setActiveWindow(wm, 0);
    ASSERT_TRUE(runUntil(manual, [&] { return !ws.frontmostApplication(); }));
    EXPECT_EQ(announced.size(), 2u);
    // `right` was also the last one announced before `left`, but coming from no active window it
    // counts as a change and makes the third announcement.
    setActiveWindow(wm, right.window());
    ASSERT_TRUE(runUntil(manual, [&] { return announced.size() >= 3; }));

    // Not watching, nothing is known to be frontmost.
    ws.stopWatchingActiveWindow();
    EXPECT_FALSE(ws.frontmostApplication());
    setActiveWindow(wm, left.window());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    manual.runUntilIdle();
    EXPECT_EQ(announced.size(), 3u);
    XCloseDisplay(wm);
}

TEST(SystemWorkspaceActiveWindow, WithoutADisplayNothingIsWatched) {
    SystemWorkspace ws(isolatedOptions());
    EXPECT_FALSE(ws.startWatchingActiveWindow(":999"));
    EXPECT_FALSE(ws.frontmostApplication());
}
