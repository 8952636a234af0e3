// The mixer of the real program on a private PipeWire and a private X server: the output's
// volume slider and mute button, clicked as a person would, set the sink's own volume and mute.

#include "ProgramHarness.hpp"
#include "TestSupport/PipeWireDaemon.hpp"
#include "TestSupport/ScopedXvfb.hpp"

#include <nlohmann/json.hpp>

#include <array>

// After the test framework: the X11 headers define names it uses.
#include <X11/Xlib.h>

namespace tavrix::testing {
namespace {

struct SinkVolume {
    double volume = -1;
    bool mute = false;
};

class DesktopMixer : public ProgramHarness {
public:
    void SetUp() override {
        ProgramHarness::SetUp();
        ASSERT_TRUE(pw.ready()) << pw.error();
        ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // windows vanish during a walk
        display = XOpenDisplay(xvfb.display().c_str());
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        ProgramHarness::TearDown();
        if (display) XCloseDisplay(display);
    }

    /// The largest viewable top-level window of `pid`: its left, top, width and height.
    std::optional<std::array<int, 4>> topLevelWindow(pid_t pid) const {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        std::optional<std::array<int, 4>> found;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &n)) return found;
        for (unsigned int i = 0; i < n; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(display, children[i], XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                               AnyPropertyType, &type, &format, &count, &after, &data);
            const bool ours = data && count == 1 && format == 32 && *reinterpret_cast<long*>(data) == pid;
            if (data) XFree(data);
            XWindowAttributes a{};
            if (!ours || !XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
            if (!found || a.width * a.height > (*found)[2] * (*found)[3]) found = std::array{a.x, a.y, a.width, a.height};
        }
        if (children) XFree(children);
        return found;
    }

    void click(int x, int y) {
        // A control takes a press once the pointer has come to rest over it.
        std::vector<std::string> argv{"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y),
                                      "sleep",   "0.3",       "click",  "1"};
        std::vector<std::string> env{"DISPLAY=" + xvfb.display(), "PATH=/usr/local/bin:/usr/bin:/bin"};
        std::vector<char*> cargv, cenv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        for (auto& e : env) cenv.push_back(e.data());
        cenv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawnp(&pid, "xdotool", nullptr, nullptr, cargv.data(), cenv.data()), 0)
            << "xdotool is not installed (scripts/setup installs it)";
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(status, 0);
    }

    /// The first channel's linear volume and the mute of the sink's Props, as PipeWire holds them.
    SinkVolume sinkVolume(const std::string& sink) {
        const auto dump = nlohmann::json::parse(pw.run({"pw-dump", "--no-colors", sink}), nullptr, false);
        for (const auto& o : dump.is_array() ? dump : nlohmann::json::array()) {
            const auto info = o.value("info", nlohmann::json::object());
            if (info.value("props", nlohmann::json::object()).value("node.name", "") != sink) continue;
            for (const auto& props : info.value("params", nlohmann::json::object()).value("Props", nlohmann::json::array()))
                if (props.contains("channelVolumes") && props.contains("mute") && !props["channelVolumes"].empty())
                    return {props["channelVolumes"][0].get<double>(), props["mute"].get<bool>()};
        }
        return {};
    }

    test::PipeWireDaemon pw;
    test::ScopedXvfb xvfb{"1280x800x24"};
    Display* display = nullptr;
};

TEST_F(DesktopMixer, TheOutputsVolumeAndMuteSetInTheMixerAreTheSinksOwn) {
    pw.playTone(1000, 0.25, 60, "tone");
    ASSERT_TRUE(pw.waitForRunningStream("tone", 10));
    writeMixer(R"({"configVersion":2,"rules":{},"onboardingCompleted":true})");
    std::vector<std::string> environment = pw.environment();
    environment.insert(environment.end(), {"TAVRIX_AUDIO=pipewire", "QT_QPA_PLATFORM=xcb", "DISPLAY=" + xvfb.display()});
    // Without --background a launch opens the mixer.
    const pid_t core = launch({}, environment);
    ASSERT_TRUE(waitUntil([&] { return logHas("Main Tap started on 'Speakers'"); }, 20s)) << log();
    std::optional<std::array<int, 4>> mixer;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto ui = uiChildren(core);
            return !ui.empty() && (mixer = topLevelWindow(ui.front())) && (*mixer)[2] > 300;
        },
        30s))
        << "the mixer window is on the screen";
    std::this_thread::sleep_for(1s);
    ASSERT_NEAR(sinkVolume("Speakers").volume, 1.0, 1e-3);
    const int left = (*mixer)[0], top = (*mixer)[1];

    // The output's row is the first under the device menu: its mute button at the left, its
    // slider across the rest of the panel.
    // A click can reach a window that does not take clicks yet; one that changed nothing is
    // repeated (the same place twice sets the same volume).
    const auto clickUntil = [&](int x, int y, const std::function<bool()>& changed) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            click(x, y);
            if (waitUntil(changed, 5s)) return true;
        }
        return false;
    };
    EXPECT_TRUE(clickUntil(left + 205, top + 67, [&] { return sinkVolume("Speakers").volume < 0.5; }));
    const double set = sinkVolume("Speakers").volume;
    // A slider near the middle is a volume near its cube as desktop mixers scale it.
    EXPECT_GT(set, 0.04);
    EXPECT_LT(set, 0.3);
    EXPECT_FALSE(sinkVolume("Speakers").mute);

    EXPECT_TRUE(clickUntil(left + 32, top + 67, [&] { return sinkVolume("Speakers").mute; }))
        << "the mute button mutes the sink";
    EXPECT_NEAR(sinkVolume("Speakers").volume, set, 1e-6);
    EXPECT_TRUE(clickUntil(left + 32, top + 67, [&] { return !sinkVolume("Speakers").mute; }));
}

} // namespace
} // namespace tavrix::testing
