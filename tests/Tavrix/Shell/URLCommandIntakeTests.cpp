#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Tavrix/Shell/URLCommandIntake.hpp"
#include "TavrixShared/Presets/BuiltInPresets.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TestSupport/TestPaths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

// Found by googletest through the message's namespace, so it must stay in tavrix. Failed
// comparisons then show messages as JSON instead of raw bytes.
inline void PrintTo(const CoreToUIMessage& m, std::ostream* os) {
    *os << json::encode(m).valueOr("<unencodable>");
}

namespace testing {
namespace {

namespace fs = std::filesystem;
using M = CoreToUIMessage;

/// The core as the intake sees it: a few fields that the operations change as the controller
/// would, and a record of every call in order.
class RecordingCore final : public URLCommandActions {
public:
    bool automation = true;
    bool on = true;
    bool bypassed = false;
    bool loudness = false;
    // Two separate records of the lock. Locking through the manager sets both, but a test can set
    // them apart to imitate a core that hasn't yet caught up.
    bool coreMicLocked = false;
    bool managerMicLocked = false;
    /// Inputs the lock cannot silence, reported once locked.
    std::vector<std::string> uncontrollable;
    // With 2 inputs and one name in the list above, the status reports 1 of 2 locked, which is the
    // partial case.
    int64_t totalInputs = 2;
    std::vector<NamedPreset> presets;

    // Operations and UI messages are kept in two lists, so each has its own order, but the order
    // between a call and a message isn't recorded.
    std::vector<std::string> calls;
    std::vector<M> sent;

    bool allowExternalURLAutomation() const override { return automation; }
    AppLanguage language() const override { return AppLanguage::en; }
    bool isOn() const override { return on; }
    bool isBypassed() const override { return bypassed; }
    bool loudnessEnabled() const override { return loudness; }
    bool isMicLocked() const override { return coreMicLocked; }
    MicLockStatus micLockStatus() const override {
        // Follows the core's flag alone: with just the manager's flag set, the status still says
        // unlocked.
        if (!coreMicLocked) return MicLockStatus::unlocked();
        MicLockStatus status;
        status.isLocked = true;
        status.totalInputs = totalInputs;
        status.lockedInputCount = totalInputs - int64_t(uncontrollable.size());
        status.uncontrollableInputs = uncontrollable;
        return status;
    }

    std::optional<NamedPreset> selectPresetNamed(std::string_view query) override {
        // Recorded before the search, so a query that matches nothing is visible too. Names must
        // match exactly, and the first match wins.
        calls.push_back("selectPresetNamed " + std::string(query));
        for (const auto& p : presets)
            if (p.name == query) return p;
        return std::nullopt;
    }
    void setEnabled(bool enabled) override {
        calls.push_back(std::string("setEnabled ") + (enabled ? "true" : "false"));
        on = enabled;
    }
    void setBypass(bool value) override {
        calls.push_back(std::string("setBypass ") + (value ? "true" : "false"));
        bypassed = value;
        // Lifting the bypass also switches the equalizer on, while setting it leaves that state
        // alone. The test of eq-off and eq-on relies on this difference.
        if (!value) on = true;
    }
    void toggleLoudness() override {
        calls.push_back("toggleLoudness");
        loudness = !loudness;
    }
    LoginItemStatus refreshLoginItemStatus(bool notify) override {
        calls.push_back(std::string("refreshLoginItemStatus ") + (notify ? "true" : "false"));
        return LoginItemStatus::disabled;
    }
    bool micLockManagerIsLocked() const override { return managerMicLocked; }
    MicLockStatus micLockManagerSetLocked(bool locked) override {
        calls.push_back(std::string("micLockManagerSetLocked ") + (locked ? "true" : "false"));
        // The flags change before the status is made, so the returned status describes the new
        // state.
        managerMicLocked = coreMicLocked = locked;
        return micLockStatus();
    }
    void showMixer(bool toggleIfVisible) override {
        calls.push_back(std::string("showMixer ") + (toggleIfVisible ? "true" : "false"));
    }
    void showEQ(bool toggleIfVisible) override {
        calls.push_back(std::string("showEQ ") + (toggleIfVisible ? "true" : "false"));
    }
    void handleHotKeyAction(HotKeyAction action) override {
        calls.push_back("hotKey " + std::string(json::toRaw(action)));
    }
    void sendOpen(M message) override { sent.push_back(std::move(message)); }
};

M hud(std::string icon, std::string message, HUDTintName tint) {
    return M::ShowHUDMessage{std::move(icon), std::move(message), tint};
}

class URLIntake : public ::testing::Test {
public:
    void SetUp() override {
        // The override is static state shared by the whole test process. TearDown has to clear it,
        // or later tests would read their texts from here as well.
        L10n::setResourcesDirectoryOverride(fs::path(testpaths::sourceDir) / "Resources");
    }
    void TearDown() override { L10n::setResourcesDirectoryOverride(std::nullopt); }

    // The clock, the core and the log come before the intake, because members are built in this
    // order and destroyed in reverse. The intake refers to the core and to logLines, so both must
    // outlive it.
    dispatch::ManualDispatch manual;
    RecordingCore core;
    std::vector<std::string> logLines;
    URLCommandIntake intake{core, [this](std::string_view line) { logLines.emplace_back(line); }};

    // Returns the lines so far and leaves the log empty, so each check sees just what came after
    // the previous one.
    std::vector<std::string> takeLog() { return std::exchange(logLines, {}); }
    size_t handledCount() const {
        return size_t(std::count_if(logLines.begin(), logLines.end(), [](const std::string& l) {
            return l.starts_with("Handling URL command");
        }));
    }
};

TEST_F(URLIntake, EverySourceSharesOneLimitOfEightPerTwoSecondsAndDropsAreReportedOncePerWindow) {
    // Needed first, since handleOpenURL would otherwise put its URL aside instead of running it.
    intake.engineDidStart();
    // Rejected by the policy, and still counted.
    intake.handleIPCURL("tavrix://no-such-command");
    intake.handleOpenURL("tavrix://open-eq");
    for (int i = 0; i < 6; ++i)
        intake.handleURLCommand("tavrix://open-mixer", "url");
    // Eight commands were accepted by the limit, but the unknown one gets no handling line, which
    // leaves seven.
    EXPECT_EQ(handledCount(), 7u);
    takeLog();

    // With the first eight at time 0, the drops come at 0.5, 1.0 and 1.9 s. The first is reported
    // at once; the next two are counted in silence until a later drop can be reported.
    manual.advance(0.5);
    intake.handleIPCURL("tavrix://open-mixer");
    EXPECT_EQ(takeLog(),
              std::vector<std::string>{"Warn: rate-limited tavrix:// burst via ipc (1 command(s) dropped)"});
    manual.advance(0.5);
    intake.handleOpenURL("tavrix://open-mixer");
    manual.advance(0.9);
    intake.handleURLCommand("tavrix://open-mixer", "url");
    EXPECT_TRUE(takeLog().empty()) << "within 2 s of the warning";

    manual.advance(0.2); // the first eight left the window
    // At 2.1 s all eight places are free again: dropped commands don't use up places, or the three
    // drops would leave room for just five.
    for (int i = 0; i < 8; ++i)
        intake.handleURLCommand("tavrix://open-eq", "url");
    EXPECT_EQ(handledCount(), 8u);
    takeLog();
    manual.advance(0.5); // 2.6 s after the warning
    intake.handleOpenURL("tavrix://open-eq");
    // The count of 3 is made up of the drops at 1.0 and 1.9 s and this one at 2.6 s. They came
    // from different sources, but the line names the one that set it off.
    EXPECT_EQ(takeLog(), std::vector<std::string>{
                             "Warn: rate-limited tavrix:// burst via openURL (3 command(s) dropped)"});
    EXPECT_EQ(std::count(core.calls.begin(), core.calls.end(), "showMixer false"), 6);
    // One from the first burst and eight from the second.
    EXPECT_EQ(std::count(core.calls.begin(), core.calls.end(), "showEQ false"), 9);
}

TEST_F(URLIntake, SocketShowMixerRequestsHaveTheirOwnLimit) {
    // Uses up the shared URL limit first, so the eight mixer requests that still pass below must
    // be counted separately.
    for (int i = 0; i < 8; ++i)
        intake.handleURLCommand("tavrix://open-eq", "url");
    for (int i = 0; i < 9; ++i)
        intake.handleIPCShowMixer();
    EXPECT_EQ(std::count(core.calls.begin(), core.calls.end(), "showMixer false"), 8);
    EXPECT_EQ(logLines.back(), "Warn: rate-limited local IPC showMixer burst (1 dropped)");
    takeLog();
    // Dropped as well, but in silence, because the warning for this window has already been
    // written.
    intake.handleIPCShowMixer();
    EXPECT_TRUE(logLines.empty());
}

TEST_F(URLIntake, WithAutomationOffACommandIsLoggedEachTimeAndTheHintShownAtMostEvery2Point5Seconds) {
    core.automation = false;
    const std::string line =
        "Blocked URL command 'eq-off' via ipc (external URL automation disabled): tavrix://eq-off";
    const M hint =
        hud("lock.shield.fill", "URL automation is off. Turn it on in Settings.", HUDTintName::orange);

    intake.handleIPCURL("tavrix://eq-off");
    EXPECT_EQ(takeLog(), std::vector<std::string>{line});
    EXPECT_EQ(core.sent, std::vector<M>{hint});
    manual.advance(1.0);
    intake.handleIPCURL("tavrix://eq-off");
    EXPECT_EQ(takeLog(), std::vector<std::string>{line});
    EXPECT_EQ(core.sent.size(), 1u);
    // The clock now stands at exactly 2.5 s after the first hint, which is enough for the next
    // one. The hint withheld at 1.0 s didn't restart the wait.
    manual.advance(1.5);
    intake.handleIPCURL("tavrix://eq-off");
    EXPECT_EQ(core.sent, (std::vector<M>{hint, hint}));
    EXPECT_TRUE(core.calls.empty()) << "nothing was carried out";

    intake.handleIPCURL("tavrix://open-mixer");
    EXPECT_EQ(core.calls, std::vector<std::string>{"showMixer false"})
        << "opening a window needs no automation";
}

TEST_F(URLIntake, EachRefusalWritesItsOwnLine) {
    struct Case {
        const char* what;
        bool automation;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string longURL = "tavrix://open-eq?x=" + std::string(2100, 'a');
    // In the second case automation is off, yet the line is the one for a forbidden command and no
    // hint follows: the ban is tested before the setting. TOGGLE-MIC is logged in lower case, so
    // names are compared without regard to case. Text that isn't a tavrix URL is dropped without a
    // line, the line for the malformed URL leaves out its newline, and the oversized one is cut to
    // 200 characters.
    const Case cases[] = {
        {"unlock, automation on",
         true,
         "tavrix://mic-unlock",
         {"Security: blocked forbidden URL command 'mic-unlock' via ipc (mic unlock is UI/hotkey only)"}},
        {"unlock, automation off",
         false,
         "tavrix://TOGGLE-MIC",
         {"Security: blocked forbidden URL command 'toggle-mic' via ipc (mic unlock is UI/hotkey only)"}},
        {"debug only", true, "tavrix://set-theme", {"Rejected debug-only URL command 'set-theme' via ipc"}},
        {"unknown", true, "tavrix://explode", {"Unknown tavrix:// command 'explode' via ipc"}},
        {"another scheme", true, "https://example.com/eq-on", {}},
        {"no scheme", true, "eq-on", {}},
        {"malformed", true, "tavrix://eq-on\n", {"Rejected malformed URL via ipc: tavrix://eq-on"}},
        {"oversized", true, longURL, {"Rejected oversized URL via ipc: " + longURL.substr(0, 200)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core.automation = c.automation;
        manual.advance(3.0);
        intake.handleIPCURL(c.text);
        EXPECT_EQ(takeLog(), c.lines);
    }
    EXPECT_TRUE(core.calls.empty());
    // No refusal here shows a hint in the UI, not even the one with automation off.
    EXPECT_TRUE(core.sent.empty());
}

TEST_F(URLIntake, AllowedCommandsDoWhatTheirTableSays) {
    struct Case {
        std::string url;
        std::vector<std::string> calls;
        std::vector<M> sent;
    };
    // The open commands pass false and the toggle commands true for toggleIfVisible, so opening a
    // visible window doesn't close it. Note that toggle-eq switches the equalizer through the
    // hotkey path, while toggle-eq-window concerns the window. The two loudness rows depend on
    // their order: the core keeps its state between cases, so the first turns it on and the second
    // off.
    const Case cases[] = {
        {"tavrix://open-mixer", {"showMixer false"}, {}},
        {"tavrix://open-eq", {"showEQ false"}, {}},
        {"tavrix://toggle-mixer", {"showMixer true"}, {}},
        {"tavrix://toggle-eq-window", {"showEQ true"}, {}},
        {"tavrix://toggle-eq", {"hotKey toggleEQ"}, {}},
        {"tavrix://toggle-ab", {"hotKey toggleAB"}, {}},
        {"tavrix://toggle-focus", {"hotKey toggleFocusBubble"}, {}},
        {"tavrix://diagnostics", {}, {M::ShowDiagnostics{}}},
        {"tavrix://hotkeys", {"refreshLoginItemStatus true"}, {M::ShowSettings{SettingsTab::controls}}},
        {"tavrix://settings", {"refreshLoginItemStatus true"}, {M::ShowSettings{SettingsTab::general}}},
        {"tavrix://toggle-loudness",
         {"toggleLoudness"},
         {hud("ear.and.waveform", "Loudness On", HUDTintName::purple)}},
        {"tavrix://toggle-loudness",
         {"toggleLoudness"},
         {hud("ear.and.waveform", "Loudness Off", HUDTintName::secondary)}},
        {"tavrix://mic-lock",
         {"micLockManagerSetLocked true"},
         {hud("mic.slash.fill", L10n::tr(L10nKey::hudMicLocked, AppLanguage::en), HUDTintName::red)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        manual.advance(3.0);
        // Clears the records but not the core's state, which the second loudness case needs.
        core.calls.clear();
        core.sent.clear();
        intake.handleURLCommand(c.url, "url");
        EXPECT_EQ(takeLog(), std::vector<std::string>{"Handling URL command (url): " + c.url});
        EXPECT_EQ(core.calls, c.calls);
        EXPECT_EQ(core.sent, c.sent);
    }
}

// The numbers in the text, 1 of 2, must agree with the fake core's default of two inputs and the
// single "USB Mic" used below. The arguments are int64_t like the counts in the status.
TEST_F(URLIntake, AMicLockThatIsAlreadyOnStaysAsItIsButShowsItsToast) {
    const std::string partial =
        formatLocalized(L10nKey::hudMicPartiallyLocked, AppLanguage::en, int64_t{1}, int64_t{2});
    struct Case {
        const char* what;
        bool coreLocked;
        bool managerLocked;
        bool partially;
        std::vector<std::string> calls;
        M toast;
    };
    const M locked =
        hud("mic.slash.fill", L10n::tr(L10nKey::hudMicLocked, AppLanguage::en), HUDTintName::red);
    const M partly = hud("exclamationmark.triangle.fill", partial, HUDTintName::orange);
    // The second case shows that the manager's flag is enough to leave the lock alone, even though
    // the core's own status still says unlocked. In the last case nothing is locked yet, so the
    // call is made, and the toast follows from the status after locking.
    const Case cases[] = {
        {"locked", true, true, false, {}, locked},
        {"locked by the manager only", false, true, false, {}, locked},
        {"partially locked", true, true, true, {}, partly},
        {"newly and partially locked", false, false, true, {"micLockManagerSetLocked true"}, partly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manual.advance(3.0);
        core.coreMicLocked = c.coreLocked;
        core.managerMicLocked = c.managerLocked;
        // Always assigned, also with an empty list, so that the name from a partial case doesn't
        // remain for the next one.
        core.uncontrollable = c.partially ? std::vector<std::string>{"USB Mic"} : std::vector<std::string>{};
        core.calls.clear();
        core.sent.clear();
        intake.handleIPCURL("tavrix://mic-lock");
        EXPECT_EQ(core.calls, c.calls);
        EXPECT_EQ(core.sent, std::vector<M>{c.toast});
    }
}

TEST_F(URLIntake, EqOffBypassesWithoutSwitchingOffAndEqOnThenOnlyRemovesTheBypass) {
    const M offToast =
        hud("speaker.wave.2", L10n::tr(L10nKey::hudEQOff, AppLanguage::en), HUDTintName::orange);
    const M onToast =
        hud("waveform.path.ecg", L10n::tr(L10nKey::hudEQOn, AppLanguage::en), HUDTintName::green);
    intake.handleURLCommand("tavrix://eq-off", "url");
    EXPECT_EQ(core.calls, std::vector<std::string>{"setBypass true"});
    EXPECT_TRUE(core.on);
    EXPECT_TRUE(core.bypassed);
    intake.handleURLCommand("tavrix://eq-off", "url");
    // The repeated command makes no call but still shows its toast, so three commands give three
    // messages and two calls.
    EXPECT_EQ(core.calls.size(), 1u) << "already bypassed";
    intake.handleURLCommand("tavrix://eq-on", "url");
    // The core was on all along, so eq-on has just the bypass to remove and setEnabled isn't
    // called.
    EXPECT_EQ(core.calls, (std::vector<std::string>{"setBypass true", "setBypass false"}));
    EXPECT_EQ(core.sent, (std::vector<M>{offToast, offToast, onToast}));

    core.calls.clear();
    // Now the core is both off and bypassed, and eq-on must undo each of them, switching on first.
    core.on = false;
    core.bypassed = true;
    intake.handleURLCommand("tavrix://eq-on", "url");
    EXPECT_EQ(core.calls, (std::vector<std::string>{"setEnabled true", "setBypass false"}));
}

TEST_F(URLIntake, APresetQueryShowsTheSelectedPresetsNameAndNothingWhenNoneMatches) {
    NamedPreset own{"user-1", "Late Night", false, {}};
    // Carries a built-in identifier together with the stored name "Flat". The toast reads "Flat /
    // Reference", so the text for a built-in preset isn't taken from its stored name, while the
    // user's preset appears under its own.
    NamedPreset builtIn{std::string(BuiltInPresets::flatID), "Flat", true, {}};
    core.presets = {own, builtIn};

    // The name can come as a query value, with %20 decoded to a space, or as a path segment. Both
    // forms reach the core as the same kind of lookup.
    intake.handleURLCommand("tavrix://preset?name=Late%20Night", "url");
    intake.handleURLCommand("tavrix://preset/Flat", "url");
    intake.handleURLCommand("tavrix://preset?name=Nothing", "url");
    EXPECT_EQ(core.calls, (std::vector<std::string>{"selectPresetNamed Late Night", "selectPresetNamed Flat",
                                                    "selectPresetNamed Nothing"}));
    EXPECT_EQ(core.sent,
              (std::vector<M>{hud("dial.medium.fill", "Preset: Late Night", HUDTintName::cyan),
                              hud("dial.medium.fill", "Preset: Flat / Reference", HUDTintName::cyan)}));
    EXPECT_EQ(logLines.size(), 3u) << "no line beyond the handling line for a query that matches nothing";
}

TEST_F(URLIntake, URLsBeforeTheDeferredStartAreHeldUpToEightAndRunInOrderAsLaunchURLs) {
    // Just the upper-case TAVRIX URL is kept. The program path and the option aren't URLs, and the
    // oversized one and the one with a control character are discarded without a line. The escape
    // \x01 ends at the hyphen, since that isn't a hexadecimal digit.
    intake.collectLaunchArguments({"/opt/Tavrix.app/Contents/MacOS/Tavrix", "--background",
                                   "TAVRIX://toggle-mixer", "tavrix://open-eq?x=" + std::string(2100, 'a'),
                                   "tavrix://open\x01-eq"});
    EXPECT_TRUE(intake.hasPendingStartupURLs());
    // Another scheme is dropped at once and in silence, and so takes none of the eight places.
    intake.handleOpenURL("https://example.com");
    const std::string oversized = "tavrix://open-mixer?x=" + std::string(2100, 'b');
    intake.handleOpenURL(oversized);
    EXPECT_EQ(takeLog(),
              std::vector<std::string>{"Rejected oversized URL via openURL: " + oversized.substr(0, 200)});
    // One place is already taken by the launch argument, so the first seven of these fit and the
    // last, an open-eq, is lost. Even numbers toggle and odd ones open, which gives the
    // alternating true and false below.
    for (int i = 0; i < 8; ++i)
        intake.handleOpenURL(i % 2 ? "tavrix://open-eq" : "tavrix://toggle-eq-window");
    EXPECT_TRUE(core.calls.empty());
    EXPECT_TRUE(logLines.empty()) << "the ninth and later are dropped without a line";

    // Runs the held URLs in the order they came and returns true because there were some. Eight is
    // also the rate limit, so a full list runs without a drop.
    EXPECT_TRUE(intake.engineDidStart());
    EXPECT_EQ(core.calls,
              (std::vector<std::string>{"showMixer true", "showEQ true", "showEQ false", "showEQ true",
                                        "showEQ false", "showEQ true", "showEQ false", "showEQ true"}));
    ASSERT_EQ(logLines.size(), 8u);
    // The text is logged as it was given, in upper case. Held URLs count as source "url",
    // whichever way they came in.
    EXPECT_EQ(logLines[0], "Handling URL command (url): TAVRIX://toggle-mixer");
    EXPECT_TRUE(std::all_of(logLines.begin(), logLines.end(), [](const std::string& l) {
        return l.starts_with("Handling URL command (url): ");
    }));

    takeLog();
    // The eight held URLs used up the limit, so the clock has to pass the 2 s window before
    // another can run. From now on handleOpenURL acts at once and is logged as openURL.
    manual.advance(2.1);
    intake.handleOpenURL("Tavrix://open-mixer");
    EXPECT_EQ(takeLog(), std::vector<std::string>{"Handling URL command (openURL): Tavrix://open-mixer"});
    EXPECT_FALSE(intake.engineDidStart()) << "the list is emptied once";
}

} // namespace
} // namespace testing
} // namespace tavrix
