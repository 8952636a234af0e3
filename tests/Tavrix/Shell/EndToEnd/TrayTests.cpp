#include "ProgramHarness.hpp"
#include "TestSupport/ScopedXvfb.hpp"

#include <cerrno>

// After the test framework: the X11 headers define names it uses.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tavrix::testing {
namespace {

/// A desktop of a private X server with a tray host (trayer, which owns the tray selection)
/// and no window manager, so that a docked icon's parent is the host's socket and every
/// top-level window is a child of the root.
class TrayDesktop : public ProgramHarness {
public:
    void SetUp() override {
        ProgramHarness::SetUp();
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // windows vanish during a walk
        ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
        display = XOpenDisplay(xvfb.display().c_str());
        ASSERT_NE(display, nullptr);
        const pid_t host = spawnTool({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                      "--height", "28", "--SetDockType", "true"});
        ASSERT_GT(host, 0) << "trayer is not installed (scripts/setup installs it)";
        tools.push_back(host);
        const Atom tray = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
        ASSERT_TRUE(waitUntil([&] { return XGetSelectionOwner(display, tray) != None; }, 10s))
            << "the tray host never took the tray";
    }

    void TearDown() override {
        ProgramHarness::TearDown();
        for (pid_t pid : tools) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (display) XCloseDisplay(display);
    }

    /// A tool started on this desktop; 0 when it could not be started.
    pid_t spawnTool(std::vector<std::string> argv) const {
        std::vector<std::string> env{"DISPLAY=" + xvfb.display(), "PATH=/usr/local/bin:/usr/bin:/bin",
                                     "HOME=" + home.string()};
        std::vector<char*> cargv, cenv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        for (auto& e : env) cenv.push_back(e.data());
        cenv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc = ::posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0 ? pid : 0;
    }

    /// Runs xdotool with `arguments` to its end.
    void xdotool(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), "xdotool");
        const pid_t pid = spawnTool(arguments);
        ASSERT_GT(pid, 0) << "xdotool is not installed (scripts/setup installs it)";
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(status, 0);
    }

    std::optional<long> cardinal(Window w, const char* name) const {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::optional<long> value;
        if (XGetWindowProperty(display, w, XInternAtom(display, name, False), 0, 1, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success &&
            data && count == 1 && format == 32)
            value = *reinterpret_cast<long*>(data);
        if (data) XFree(data);
        return value;
    }

    /// Every viewable window of the process, anywhere in the tree, with its parent.
    std::vector<std::pair<Window, Window>> viewableWindowsOf(pid_t pid) const {
        std::vector<std::pair<Window, Window>> found;
        const std::function<void(Window)> walk = [&](Window w) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int n = 0;
            if (!XQueryTree(display, w, &root, &parent, &children, &n)) return;
            XWindowAttributes attributes{};
            if (cardinal(w, "_NET_WM_PID") == pid && XGetWindowAttributes(display, w, &attributes) &&
                attributes.map_state == IsViewable)
                found.emplace_back(w, parent);
            for (unsigned int i = 0; i < n; ++i) walk(children[i]);
            if (children) XFree(children);
        };
        walk(DefaultRootWindow(display));
        return found;
    }

    /// The process's tray icons that the host docked (viewable windows with embedding
    /// information that the host has taken in), in the order they were made.
    std::map<Window, std::pair<int, int>> dockedIcons(pid_t pid) const {
        std::map<Window, std::pair<int, int>> icons;
        for (const auto& [w, parent] : viewableWindowsOf(pid)) {
            if (parent == DefaultRootWindow(display)) continue;
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(display, w, XInternAtom(display, "_XEMBED_INFO", False), 0, 2, False, AnyPropertyType,
                               &type, &format, &count, &after, &data);
            if (data) XFree(data);
            if (type == None) continue;
            XWindowAttributes a{};
            XGetWindowAttributes(display, w, &a);
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(display, w, DefaultRootWindow(display), a.width / 2, a.height / 2, &x, &y, &child);
            icons[w] = {x, y};  // a client's window numbers rise in the order it makes them
        }
        return icons;
    }

    /// Whether some client holds the keyboard: a menu takes it once it is up, and keys sent
    /// before then go elsewhere.
    bool keyboardIsGrabbed() const {
        const int result =
            XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (result == GrabSuccess) XUngrabKeyboard(display, CurrentTime);
        XSync(display, False);
        return result == AlreadyGrabbed;
    }

    /// Whether the program that made `w` has handled every event sent to it before the call:
    /// the toolkit answers a _NET_WM_PING as it reads it and hands the input it read on after
    /// each pass over its events, so a second answer comes after the input read before the
    /// first has been handled (a click's menu shown, its grabs taken).
    bool handledEarlierEvents(Window w, std::chrono::seconds limit) {
        const Window root = DefaultRootWindow(display);
        XSelectInput(display, root, StructureNotifyMask); // where the answers are sent
        const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
        const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (int round = 0; round < 2; ++round) {
            const long cookie = ++pings;
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = w;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(ping);
            event.xclient.data.l[1] = cookie;
            event.xclient.data.l[2] = long(w);
            XSendEvent(display, w, False, NoEventMask, &event);
            XFlush(display);
            const bool answered = waitUntil(
                [&] {
                    XEvent answer{};
                    while (XCheckTypedWindowEvent(display, root, ClientMessage, &answer))
                        if (answer.xclient.message_type == protocols &&
                            answer.xclient.data.l[0] == long(ping) && answer.xclient.data.l[1] == cookie)
                            return true;
                    return false;
                },
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                      std::chrono::steady_clock::now()));
            if (!answered) return false;
        }
        return true;
    }

    bool hasTopLevelWindow(pid_t pid) const {
        const auto windows = viewableWindowsOf(pid);
        return std::any_of(windows.begin(), windows.end(),
                           [&](const auto& w) { return w.second == DefaultRootWindow(display); });
    }

    test::ScopedXvfb xvfb{"800x600x24"};
    Display* display = nullptr;
    std::vector<pid_t> tools;
    long pings = 0;
};

TEST_F(TrayDesktop, BothIconsDockInTheTrayAtLaunchAndTheMixerMenuOpensTheMixer) {
    writeMixer(R"({"configVersion":2,"rules":{},"onboardingCompleted":true,"showEQMenuIcon":true})");
    const pid_t instance = launch({"--background"}, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + xvfb.display()});
    std::map<Window, std::pair<int, int>> icons;
    ASSERT_TRUE(waitUntil([&] { return (icons = dockedIcons(instance)).size() == 2; }, 60s))
        << icons.size() << " docked\n" << log();
    EXPECT_FALSE(logHas("no system tray"));
    EXPECT_EQ(standardError(instance).find("No Icon set"), std::string::npos) << "no icon was shown empty";
    ASSERT_TRUE(uiChildren(instance).empty()) << "a background launch shows no window";

    const Window mixerIcon = icons.begin()->first; // the mixer item is made first
    const auto rightClick = [&] {
        // Where the host has the icon now: it lays its icons out again as they dock.
        const auto [x, y] = dockedIcons(instance).at(mixerIcon);
        xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "3"});
    };
    // A loaded machine can take many seconds to answer a click; one the program has read and not
    // answered with a menu did not reach the icon, and only such a click is made again, since a
    // second one would close an open menu.
    for (int click = 0; click < 3 && !hasTopLevelWindow(instance); ++click) {
        rightClick();
        ASSERT_TRUE(handledEarlierEvents(mixerIcon, 120s)) << "the program answers";
    }
    ASSERT_TRUE(hasTopLevelWindow(instance)) << "the menu opened";
    ASSERT_TRUE(keyboardIsGrabbed()) << "the menu holds the keyboard";
    // The first row that can be chosen is the mixer's.
    xdotool({"key", "Down", "Return"});
    ASSERT_TRUE(waitUntil([&] { return !uiChildren(instance).empty(); }, 60s));
    const pid_t ui = uiChildren(instance).front();
    EXPECT_TRUE(waitUntil([&] { return hasTopLevelWindow(ui); }, 60s)) << "the mixer window is on the screen";
}

} // namespace
} // namespace tavrix::testing
