/*
 * Checks process lookups against the live /proc, against a small tree built in a temporary folder,
 * and in an in-memory table, then the record of begun and ended activities. The /proc reader takes
 * its root as an argument, so made-up stat lines and links go through the same code as real ones.
 * Those trees carry this process's pid in their names, so test runs side by side do not share one,
 * and are removed at the end of the test. The activity times come from a hand-moved clock, which
 * makes them exact.
 */
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Process/ProcessActivities.hpp"
#include "Platform/Process/ProcessInformation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace tavrix::process;
namespace fs = std::filesystem;

TEST(ProcProcessInformation, DescribesTheRunningTestProcess) {
    ProcProcessInformation procs;
    const pid_t self = getpid();
    EXPECT_EQ(procs.executablePath(self), fs::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(procs.parentPID(self), getppid());
    EXPECT_TRUE(procs.commandName(self).has_value());
    const auto pids = procs.processIDs();
    EXPECT_NE(std::find(pids.begin(), pids.end(), self), pids.end());
    EXPECT_FALSE(procs.hasResponsibilityLookup());
    // This pid lies far above the highest one Linux hands out, so no process can have it and the
    // lookups must come back empty.
    EXPECT_FALSE(procs.executablePath(0x7ffffff0));
    EXPECT_FALSE(procs.parentPID(0x7ffffff0));
}

TEST(ProcProcessInformation, ParsesTrickyStatLinesAndReplacedExecutables) {
    const fs::path root = fs::temp_directory_path() / ("tavrix-proc-" + std::to_string(getpid()));
    fs::create_directories(root);
    struct Case {
        pid_t pid;
        const char* stat;
        std::optional<pid_t> parent;
    };
    // The parent is the second field after the name, behind the state letter. For pid 11 the name
    // is `a) b) (c`, so a reader that stopped at the first parenthesis would miss 77. A line cut
    // off inside the name, a negative parent and a number with trailing letters give no parent at
    // all; `9z` is not read as 9.
    const Case cases[] = {
        {10, "10 (player) S 4 10 10", 4},
        {11, "11 (a) b) (c) R 77 1 1", 77},   // the name ends at the last parenthesis
        {12, "12 (two words) S 1234567 0", 1234567},
        {13, "13 (cut", std::nullopt},
        {14, "14 (x) S -3 0", std::nullopt},
        {15, "15 (x) S 9z 0", std::nullopt},
    };
    for (const Case& c : cases) {
        fs::create_directories(root / std::to_string(c.pid));
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before anything reads it.
        std::ofstream(root / std::to_string(c.pid) / "stat") << c.stat;
    }
    // A folder whose name is not a number must not turn up among the process IDs.
    fs::create_directories(root / "notapid");
    // Linux adds ` (deleted)` to the link of a running executable whose file was removed or
    // replaced. The suffix must go for the path to be usable; the target need not exist, as only
    // the link's text is read.
    fs::create_symlink("/opt/Player.app/Contents/MacOS/Player (deleted)", root / "10" / "exe");

    ProcProcessInformation procs(root.string());
    for (const Case& c : cases) EXPECT_EQ(procs.parentPID(c.pid), c.parent) << c.stat;
    EXPECT_EQ(procs.executablePath(10), "/opt/Player.app/Contents/MacOS/Player");
    auto pids = procs.processIDs();
    // Directory order is unspecified, so the IDs are sorted before the comparison.
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<pid_t>{10, 11, 12, 13, 14, 15}));
    fs::remove_all(root);
}

TEST(ProcProcessInformation, ACommandNameOfIllFormedBytesReadsAsValidTextAndThePathStaysBytes) {
    const fs::path root = fs::temp_directory_path() / ("tavrix-proc-bytes-" + std::to_string(getpid()));
    fs::create_directories(root / "20");
    // The byte FF cannot occur in UTF-8, and E2 82 is a three-byte character cut short. Each turns
    // into one replacement character, and the final newline is dropped. The path keeps its raw
    // bytes, since a changed byte would name another file.
    std::ofstream(root / "20" / "comm") << "pl\xFFy\xE2\x82\n";
    fs::create_symlink("/opt/pl\xFFy", root / "20" / "exe");

    const ProcProcessInformation procs(root.string());
    EXPECT_EQ(procs.commandName(20), "pl\uFFFDy\uFFFD");
    EXPECT_EQ(procs.executablePath(20), "/opt/pl\xFFy");

    SimulatedProcessInformation table;
    table.add({21, 1, "/opt/pl\xFFy", "pl\xFFy", std::nullopt});
    EXPECT_EQ(table.commandName(21), "pl\uFFFDy");
    fs::remove_all(root);
}

TEST(SimulatedProcessInformation, AnswersFromItsTableAndCanLackTheResponsibilityLookup) {
    SimulatedProcessInformation procs;
    procs.add({500, 1, "/Applications/Browser.app/Contents/MacOS/Browser", "Browser", std::nullopt});
    procs.add({501, 500, "/Applications/Browser.app/Contents/Frameworks/Renderer", "Renderer", 500});
    EXPECT_EQ(procs.parentPID(501), 500);
    EXPECT_EQ(procs.responsiblePID(501), 500);
    EXPECT_FALSE(procs.responsiblePID(500));
    // Process 501 does have a responsible process in the table, so the empty answer below comes
    // from the switch alone.
    procs.setResponsibilityLookupAvailable(false);
    EXPECT_FALSE(procs.hasResponsibilityLookup());
    EXPECT_FALSE(procs.responsiblePID(501));
    procs.remove(501);
    EXPECT_FALSE(procs.executablePath(501));
    EXPECT_EQ(procs.processIDs(), (std::vector<pid_t>{500}));
}

TEST(ProcessActivities, RecordsWhatWasBegunAndEndedOnTheUptimeClock) {
    // The clock starts at 50.0. The first activity begins there and the second at 50.5; the first
    // ends at 51.5, and the repeated end comes at 52.5, which must not move the recorded time.
    tavrix::dispatch::ManualDispatch manual(50.0);
    ProcessActivities activities;
    const uint64_t options = 0xff00efffffULL;
    const auto start = activities.beginActivity(options, "Tavrix main pipeline start");
    manual.advance(0.5);
    const auto processing = activities.beginActivity(options, "Tavrix real-time audio processing");
    EXPECT_NE(start, processing);
    manual.advance(1.0);
    activities.endActivity(start);
    manual.advance(1.0);
    activities.endActivity(start); // twice: nothing
    activities.endActivity({9999}); // never begun: nothing

    const auto active = activities.activeActivities();
    // Asserted, not merely expected, because the next line indexes the list.
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].reason, "Tavrix real-time audio processing");
    const auto history = activities.history();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].options, options);
    EXPECT_DOUBLE_EQ(history[0].beganAt, 50.0);
    EXPECT_EQ(history[0].endedAt, 51.5);
    EXPECT_DOUBLE_EQ(history[1].beganAt, 50.5);
    activities.clearHistory();
    EXPECT_EQ(activities.history().size(), 1u); // the active one stays
}
