/*
 * Builds simulated process tables in an AudioProcessWorld, asks it for the list of apps and checks
 * which row owns each process, how the rows are named and in what order they come. Processes are
 * followed by pid: a case gives the key of the row that must hold the pid, and systemKey is the
 * row for processes that no application or tool row takes. The parameterised suites vary the
 * responsible process, the depth of the ancestor and the executable path. The plain tests cover
 * grouping, order, the empty system row and an application that has stopped.
 */
#include "AudioProcessWorld.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

const std::string systemKey(AudioAppInfo::systemGroupKey);

TEST(RunningAudioApps, RendererHelpersOfOneBrowserShareItsRow) {
    std::vector<ProcessSpec> processes = {appSpec(600, "com.google.Chrome", "Google Chrome")};
    // The helpers spell "chrome" in lower case while the application's identifier has a capital C,
    // so a plain case-sensitive prefix comparison would not join them.
    for (int pid : {601, 602, 603})
        processes.push_back(processSpec(pid, "com.google.chrome.helper.renderer", "/Library/Helpers/renderer",
                                        ActivationPolicy::prohibited, pid == 602));
    AudioProcessWorld world(processes);
    const auto result = world.apps();
    // The system row is expected even though all four processes belong to the browser.
    EXPECT_EQ(keys(result.apps), (std::vector<std::string>{"com.google.Chrome", systemKey}));
    const auto* chrome = row(result.apps, "com.google.Chrome");
    ASSERT_NE(chrome, nullptr);
    EXPECT_EQ(chrome->displayName, "Google Chrome");
    EXPECT_EQ(chrome->bundlePath, std::optional<std::string>("/Applications/Google Chrome.app"));
    EXPECT_EQ(chrome->pids, (std::vector<std::int32_t>{600, 601, 602, 603}));
    EXPECT_EQ(chrome->processObjectIDs.size(), 4u);
    // Helper 602 is the one process built as playing, and that is enough to mark the whole row.
    EXPECT_TRUE(chrome->isRunningOutput);
}

struct WebContentCase {
    const char* name;
    std::int32_t responsiblePID; // 0: none
    std::string expectedKey;
};

// GoogleTest finds PrintTo by argument-dependent lookup; without it a failing case would be
// printed as raw bytes.
void PrintTo(const WebContentCase& c, std::ostream* os) {
    *os << c.name;
}

class WebContentHelper : public ::testing::TestWithParam<WebContentCase> {};

TEST_P(WebContentHelper, BelongsToTheBrowserUnlessAnotherProcessIsResponsible) {
    const auto& c = GetParam();
    auto helper = processSpec(700, "com.apple.WebKit.WebContent",
                              "/System/Library/Frameworks/WebKit.framework/XPCServices/WebContent", ActivationPolicy::prohibited,
                              true);
    // With 0 the helper falls to the running browser. With 710, a process that is no application,
    // it goes to the system row although Safari is running too.
    helper.responsiblePID = c.responsiblePID;
    // Process 710 is in the table in both cases, so the responsible pid is the one thing that
    // differs.
    AudioProcessWorld world({appSpec(650, "com.apple.Safari", "Safari"), helper,
                             processSpec(710, "", "/usr/libexec/embedder")});
    const auto result = world.apps();
    const auto* owner = row(result.apps, c.expectedKey);
    ASSERT_NE(owner, nullptr);
    EXPECT_NE(std::find(owner->pids.begin(), owner->pids.end(), 700), owner->pids.end());
}

// GoogleTest accepts letters, digits and underscores in a parameter's name, so the case names hold
// no spaces.
INSTANTIATE_TEST_SUITE_P(RunningAudioApps, WebContentHelper,
                         ::testing::Values(WebContentCase{"NoResponsibleProcess", 0, "com.apple.Safari"},
                                           WebContentCase{"ForeignResponsibleProcess", 710, systemKey}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AncestorCase {
    int depth; // the application is this ancestor of the playing process
    std::string expectedKey;
};

void PrintTo(const AncestorCase& c, std::ostream* os) {
    *os << "depth " << c.depth << " owned by " << c.expectedKey;
}

class AncestorWalk : public ::testing::TestWithParam<AncestorCase> {};

TEST_P(AncestorWalk, ReachesSevenAncestors) {
    const auto& c = GetParam();
    auto child = processSpec(900, "", "/usr/libexec/worker", ActivationPolicy::prohibited, true);
    // Depth 1 links the child straight to the application and the loop below adds nothing. At
    // depth 7 the chain is 900, 901 to 906, then 800, which makes the application the seventh
    // ancestor; at depth 8 process 907 is added and the application lies one step too far.
    child.parentPID = c.depth == 1 ? 800 : 901;
    AudioProcessWorld world({appSpec(800, "com.example.studio", "Studio"), child});
    // Ancestors 901, 902, ... are plain kernel processes; the last one's parent is the application.
    for (int i = 1; i < c.depth; ++i) world.addKernelProcess(900 + i, i + 1 == c.depth ? 800 : 901 + i);
    const auto result = world.apps();
    const auto* owner = row(result.apps, c.expectedKey);
    ASSERT_NE(owner, nullptr);
    EXPECT_NE(std::find(owner->pids.begin(), owner->pids.end(), 900), owner->pids.end());
}

// 7 and 8 stand on either side of the limit: the seventh ancestor still claims the process, the
// eighth leaves it to the system row.
INSTANTIATE_TEST_SUITE_P(RunningAudioApps, AncestorWalk,
                         ::testing::Values(AncestorCase{1, "com.example.studio"}, AncestorCase{7, "com.example.studio"},
                                           AncestorCase{8, systemKey}),
                         [](const auto& info) { return "Depth" + std::to_string(info.param.depth); });

struct ToolCase {
    const char* name;
    std::string path;
    bool playing;
    bool customizedRule;
    std::string expectedKey;
    std::string expectedName;
};

void PrintTo(const ToolCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineTool : public ::testing::TestWithParam<ToolCase> {};

// A known tool has its own row while it plays or while a customised rule exists for it; idle and
// without a rule it is counted in the system row.
TEST_P(CommandLineTool, IsNamedByItsExecutableWhileItMatters) {
    const auto& c = GetParam();
    AudioProcessWorld world({processSpec(950, "", c.path, ActivationPolicy::prohibited, c.playing)});
    std::map<std::string, AppMixerRule> rules;
    if (c.customizedRule) {
        // The rule is filed under the key the row is expected to have, since that key is what ties
        // a rule to a tool.
        auto r = AppMixerRule::defaultRule(c.expectedKey, "");
        r.volume = 0.5;
        rules[r.appKey] = r;
    }
    const auto result = world.apps(rules);
    const auto* tool = row(result.apps, c.expectedKey);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->displayName, c.expectedName);
    // The table holds just this process, so the list is exact for the system row as well.
    EXPECT_EQ(tool->pids, std::vector<std::int32_t>{950});
    if (c.expectedKey != systemKey) {
        EXPECT_EQ(tool->bundlePath, std::nullopt);
    }
}

// "MyTool" gives the key cli.mytool in lower case but keeps its spelling as the display name.
// /tmp/x is playing and still gets no row of its own, so the place of the executable counts too.
INSTANTIATE_TEST_SUITE_P(
    RunningAudioApps, CommandLineTool,
    ::testing::Values(ToolCase{"KnownPlayerPlaying", "/usr/bin/afplay", true, false, "cli.afplay", "afplay"},
                      ToolCase{"KnownPlayerIdle", "/usr/bin/afplay", false, false, systemKey, "System"},
                      ToolCase{"KnownPlayerIdleWithRule", "/usr/bin/afplay", false, true, "cli.afplay", "afplay"},
                      ToolCase{"LocalToolKeepsItsCase", "/usr/local/bin/MyTool", true, false, "cli.mytool", "MyTool"},
                      ToolCase{"UnknownPlace", "/tmp/x", true, false, systemKey, "System"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunningAudioApps, OrdersRowsAndKeepsTheSystemRowLast) {
    auto daemon = processSpec(300, "com.apple.audio.coreaudiod", "/usr/sbin/coreaudiod", ActivationPolicy::prohibited, true);
    daemon.recording = true;
    auto recorder = appSpec(420, "com.example.rec", "Rec");
    recorder.recording = true;
    AudioProcessWorld world({daemon, appSpec(400, "com.example.beta", "Beta", true),
                             appSpec(410, "com.example.alpha", "alpha", true), recorder,
                             appSpec(430, "com.example.quiet", "Quiet"), appSpec(440, "com.example.tuned", "Tuned")});
    auto pinned = AppMixerRule::defaultRule("com.example.pinned", "");
    pinned.isPinned = true;
    auto tuned = AppMixerRule::defaultRule("com.example.tuned", "Tuned");
    tuned.isMuted = true;
    const auto result = world.apps({{pinned.appKey, pinned}, {tuned.appKey, tuned}});

    // Pinned comes first without any process. Then come the playing rows, alpha before Beta, where
    // a byte comparison of the names would put the capital first. Rec and Tuned precede Quiet,
    // against the alphabet, because one is recording and the other has a muted rule.
    EXPECT_EQ(keys(result.apps), (std::vector<std::string>{"com.example.pinned", "com.example.alpha", "com.example.beta",
                                                           "com.example.rec", "com.example.tuned", "com.example.quiet",
                                                           systemKey}));
    // The pinned rule has an empty name and there is no process to take one from, so the key
    // stands in.
    EXPECT_EQ(row(result.apps, "com.example.pinned")->displayName, "com.example.pinned");
    EXPECT_TRUE(result.apps.back().isSystemGroup);
    EXPECT_TRUE(result.apps.back().isRunningInput);
    // The daemon records as well and marks the system row as running input, yet that row is left
    // out of inputApps.
    EXPECT_EQ(keys(result.inputApps), std::vector<std::string>{"com.example.rec"});
}

TEST(RunningAudioApps, TheSystemRowIsThereWhenEveryProcessIsClaimed) {
    AudioProcessWorld world({appSpec(400, "com.example.player", "Player", true)});
    const auto result = world.apps();
    ASSERT_EQ(result.apps.size(), 2u);
    // Comparing the whole value also fixes the flags and the two empty lists of a system row that
    // owns nothing.
    EXPECT_EQ(result.apps.back(), (AudioAppInfo{systemKey, "System", std::nullopt, true, false, false, false, {}, {}}));
}

TEST(RunningAudioApps, StoppedApplicationStaysListedAsRecentlyActive) {
    AudioProcessWorld world({appSpec(400, "com.example.player", "Player", true)});
    // The result is dropped on purpose: this query lets the world see the player while it is
    // active, which the later query depends on.
    world.apps();
    world.machine.hw->terminateProcess(400);
    world.manual.advance(5.0);
    const auto result = world.apps();
    const auto* player = row(result.apps, "com.example.player");
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->isRecentlyActive);
    EXPECT_TRUE(player->processObjectIDs.empty());
    ASSERT_TRUE(result.nextExpiryDeadline.has_value());
    // The deadline lies 20 s after the second query, which is 25 s after the first one saw the
    // player playing.
    EXPECT_NEAR(*result.nextExpiryDeadline, world.manual.now() + 20.0, 1e-9);
}

} // namespace
