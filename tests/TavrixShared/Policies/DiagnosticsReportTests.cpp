/*
 * Pins the text, JSON and memory figures that DiagnosticsReport produces. fixedPlaceholder()
 * supplies a report whose machine-dependent fields are overwritten, tests change a few fields of
 * that copy, and render() with linesOf() turns the result into lines to compare. The text tests
 * depend on line positions, so a new report line shifts the numbers in the case table and in the
 * redaction test. The JSON test sends reports through encoding and back, while the last test reads
 * live figures from the process and so checks loose bounds.
 */
#include "TavrixShared/Policies/DiagnosticsReport.hpp"

#include "TavrixShared/Support/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <sys/utsname.h>

namespace tavrix {
namespace {

// placeholder() returns the same object on each call, so the copy is what lets a test change
// fields freely. Architecture and system version are read from the host, and fixed values are
// needed for text that can be compared literally.
DiagnosticsReport fixedPlaceholder() {
    DiagnosticsReport r = DiagnosticsReport::placeholder();
    r.appVersion = "1.4.0";
    r.architecture = "x86_64";
    r.macOSVersion = "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64";
    return r;
}

// getline drops the newline and yields no extra element after a final one, so "a\nb\n" gives two
// entries, while an empty line in the middle is kept as "". The line numbers used below rely on
// both.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Passes empty lists of device and app names, and true for the last argument, which keeps names in
// the text. The redaction test calls formattedTextReport() directly to vary these.
std::string render(const DiagnosticsReport& r, std::vector<std::string> log = {}) {
    return r.formattedTextReport(log, {}, {}, true);
}

TEST(DiagnosticsReport, theEmptySnapshotRendersExactly) {
    const std::string expected =
        "=== Tavrix Audio Diagnostics Report ===\n"
        "App Version      : 1.4.0\n"
        "Architecture     : x86_64\n"
        "OS               : Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64\n"
        "Output Device    : Output [CoreAudio]\n"
        "Sample Rate      : 48.0 kHz\n"
        "Buffer Size      : 0 (standby / idle)\n"
        "Est. Latency     : 0.00 ms (bypass/standby)\n"
        "Engine Status    : Standby\n"
        "RT Workgroup     : standby (HAL IO workgroup)\n"
        "Active Modules   : EQ=On, Mixer=On, Loudness=Off, Ducking=Off, MicLock=Off\n"
        "Active Preset    : MacBook Balanced\n"
        "App Solo         : None\n"
        "Excluded Apps    : 0\n"
        "SW Master Volume : Hardware\n"
        "Active Taps      : 0 (Main: 0, Routes: 0 / 0 taps)\n"
        "Tap Mode         : standby\n"
        "Drift Comp.      : 0/0 (no active taps)\n"
        "Input Format     : \u2014 (offset=0)\n"
        "Output Format    : \u2014 (channels=2, stereoPair=1\u20132)\n"
        "Surround/Spatial : Auto-Bypass (>2ch)\n"
        "Exclusive/Hog    : Free\n"
        "Focus Bubble     : Off\n"
        "TCC Signal Check : nonZero=0, exactZero=0, silentTapSuspected=No\n"
        "Wake / Power     : state=awake, lastWake=\u2014, appNapGuard=released, displayAsleep=no, "
        "darkWakeDeferred=no\n"
        "Overload Counter : 0\n"
        "Limiter GR       : 0.00 dB\n"
        "Clipping Flag    : No\n"
        "Memory Footprint : Core 0.0 MB phys_footprint (0.0 MB RSS)\n"
        "\n"
        "--- Recent Log (last 0 lines, redacted) ---\n"
        "(no log entries)\n";
    // Comparing the whole string also fixes the order of the lines and the final newline, which
    // comparisons of single lines do not cover.
    EXPECT_EQ(render(fixedPlaceholder()), expected);
}

TEST(DiagnosticsReport, placeholderDescribesThisMachine) {
    // Bound by reference so that the address comparison further down tests the object itself; a
    // copy would have its own address and fail.
    const DiagnosticsReport& p = DiagnosticsReport::placeholder();
    utsname u{};
    // An assertion, because the comparisons after it would read zeroed fields if uname failed.
    ASSERT_EQ(::uname(&u), 0);
    EXPECT_EQ(p.architecture, u.machine);
    // Searched for instead of compared, since a distribution name may stand before the kernel
    // part, as in the fixed system version used above.
    EXPECT_NE(p.macOSVersion.find(std::string(u.sysname) + " " + u.release), std::string::npos)
        << p.macOSVersion;
    EXPECT_EQ(&p, &DiagnosticsReport::placeholder());
    EXPECT_EQ(p.engine, EngineDiagnosticsSnapshot::empty());
}

// Each case changes a fresh report and checks one line of the text, so an effect on a second line
// needs its own case, as "taps and drift" and "drift" show.
TEST(DiagnosticsReport, derivedPiecesFollowTheFigures) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; a capturing
        // lambda would not convert to it.
        void (*change)(DiagnosticsReport&);
        size_t line;
        const char* expected;
    };
    // The limiter cases meet at -0.05 dB: exactly that value counts as no reduction and prints
    // 0.00, -0.051 is past the threshold and rounds to -0.05, and -3.456 rounds to -3.46. NaN
    // prints 0.00 instead of "nan".
    const Case cases[] = {
        {"buffer with override",
         [](DiagnosticsReport& r) {
             // The override is shown next to a real frame count. With the count left at 0, the
             // next case expects the standby text although the same override is set.
             r.engine.actualBufferFrames = 512;
             r.engine.adaptiveBufferOverride = 1024;
         },
         7, "Buffer Size      : 512 frames (adaptive override: 1024)"},
        {"idle buffer ignores the override",
         [](DiagnosticsReport& r) { r.engine.adaptiveBufferOverride = 1024; }, 7,
         "Buffer Size      : 0 (standby / idle)"},
        {"running latency",
         [](DiagnosticsReport& r) {
             r.engine.isMainPipelineRunning = true;
             // Printed to two decimals as 12.35. The 1.8 ms of lookahead is named in the suffix
             // but not added again: a sum would give 14.145.
             r.engine.totalLatencyMs = 12.345;
             r.engine.lookaheadLatencyMs = 1.8;
         },
         8, "Est. Latency     : 12.35 ms (buffer + 1.8 ms lookahead)"},
        {"gain reduction at the threshold", [](DiagnosticsReport& r) { r.engine.limiterGRdB = -0.05; }, 27,
         "Limiter GR       : 0.00 dB"},
        {"gain reduction past it", [](DiagnosticsReport& r) { r.engine.limiterGRdB = -0.051; }, 27,
         "Limiter GR       : -0.05 dB"},
        {"deep gain reduction", [](DiagnosticsReport& r) { r.engine.limiterGRdB = -3.456; }, 27,
         "Limiter GR       : -3.46 dB"},
        {"unknown gain reduction", [](DiagnosticsReport& r) { r.engine.limiterGRdB = std::nan(""); }, 27,
         "Limiter GR       : 0.00 dB"},
        {"ducking active at the configured depth",
         [](DiagnosticsReport& r) {
             // Enabled and active together give "Active" with the depth; enabled alone gives
             // "Armed", as a later case checks.
             r.autoDuckingEnabled = r.autoDuckingActive = true;
             // The stored depth is positive and the text adds the minus sign. 18 prints without
             // decimals, while 9.5 in the next case keeps its digit.
             r.duckingDepthDB = 18;
             // A disabled mixer reads "Paused", whereas a disabled EQ reads "Off" in the next
             // case.
             r.mixerEnabled = false;
             r.loudnessEnabled = true;
             r.loudnessBoostText = "+4 dB";
             // Adds the Crossfeed entry at the end of the line; the empty snapshot has no such
             // entry at all.
             r.autoCrossfeedPaused = true;
             r.micLockSummary = "Locked (2/2 verified)";
         },
         11,
         "Active Modules   : EQ=On, Mixer=Paused, Loudness=+4 dB, Ducking=Active (-18 dB), MicLock=Locked "
         "(2/2 verified), Crossfeed=Auto-Off(Speakers)"},
        {"fractional depth",
         [](DiagnosticsReport& r) {
             r.autoDuckingEnabled = r.autoDuckingActive = true;
             r.duckingDepthDB = 9.5;
             r.eqEnabled = false;
         },
         11, "Active Modules   : EQ=Off, Mixer=On, Loudness=Off, Ducking=Active (-9.5 dB), MicLock=Off"},
        {"armed", [](DiagnosticsReport& r) { r.autoDuckingEnabled = true; }, 11,
         "Active Modules   : EQ=On, Mixer=On, Loudness=Off, Ducking=Armed, MicLock=Off"},
        {"taps and drift",
         [](DiagnosticsReport& r) {
             // 5 is 3 main taps plus 2 route taps, and those 2 belong to 1 route. Routes and route
             // taps are printed side by side, so different numbers reveal a swap.
             r.engine.totalActiveTaps = 5;
             r.engine.activeMainTapCount = 3;
             r.engine.activeRouteCount = 1;
             r.engine.activeRouteTapCount = 2;
             r.engine.driftCompensatedTaps = 2;
         },
         16, "Active Taps      : 5 (Main: 3, Routes: 1 / 2 taps)"},
        {"drift",
         [](DiagnosticsReport& r) {
             // A nonzero total turns the ratio into "2/5 taps" and removes the note about no
             // active taps.
             r.engine.totalActiveTaps = 5;
             r.engine.driftCompensatedTaps = 2;
         },
         18, "Drift Comp.      : 2/5 taps"},
        {"hog mode", [](DiagnosticsReport& r) { r.engine.hogModeOwnerPID = -4; }, 22,
         "Exclusive/Hog    : Owned by PID -4 (Auto-Yielded)"},
        {"wake figures",
         [](DiagnosticsReport& r) {
             // 812.25 is exact in binary and lies halfway between two one-decimal values, so the
             // expected 812.2 shows rounding to the even digit. The 41.25 MB footprint further
             // down becomes 41.2 in the same way.
             r.engine.lastWakeToStartMs = 812.25;
             r.engine.isActivityAssertionActive = r.engine.isDisplayAsleep = r.engine.isAwaitingFullWake =
                 true;
             r.engine.powerStateSummary = "sleeping";
         },
         25,
         "Wake / Power     : state=sleeping, lastWake=812.2 ms, appNapGuard=active, displayAsleep=yes, "
         "darkWakeDeferred=yes"},
        {"signal check and clipping",
         [](DiagnosticsReport& r) {
             // The largest unsigned 64-bit value; a conversion to a signed type on the way to the
             // text would print -1.
             r.engine.nonZeroInputCallbacks = 18446744073709551615u;
             r.engine.isSilentTapPermissionSuspected = true;
         },
         24, "TCC Signal Check : nonZero=18446744073709551615, exactZero=0, silentTapSuspected=YES"},
        {"overloads",
         [](DiagnosticsReport& r) {
             r.engine.totalOverloadCount = 7;
             r.engine.overloadMaxBufferWarning = true;
         },
         26, "Overload Counter : 7 [WARNING: max 1024-frame buffer reached]"},
        {"memory with the UI",
         [](DiagnosticsReport& r) {
             r.physFootprintMB = 41.25;
             r.rssMB = 80.04;
             // withUIHelperFootprintMB() returns a changed report, hence the assignment. Without
             // it the helper part would be missing from the line.
             r = r.withUIHelperFootprintMB(22.5);
         },
         29,
         "Memory Footprint : Core 41.2 MB phys_footprint (80.0 MB RSS) | UI Helper: 22.5 MB (auto-exits on "
         "idle)"},
        {"memory after the UI footprint is cleared",
         [](DiagnosticsReport& r) {
             // Passing nullopt takes the figure away again, so the line returns to its form
             // without a helper part instead of showing 0.0 MB.
             r = r.withUIHelperFootprintMB(22.5).withUIHelperFootprintMB(std::nullopt);
         },
         29, "Memory Footprint : Core 0.0 MB phys_footprint (0.0 MB RSS)"},
        {"graph drawing from the UI",
         [](DiagnosticsReport& r) { r = r.withUIGraphDrawing("spectrum fill direct"); }, 30,
         "Graph Drawing    : spectrum fill direct"},
        {"solo", [](DiagnosticsReport& r) { r.soloAppName = "Music"; }, 13, "App Solo         : Music"},
        {"sample rate", [](DiagnosticsReport& r) { r.engine.sampleRate = 44100; }, 6,
         "Sample Rate      : 44.1 kHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiagnosticsReport r = fixedPlaceholder();
        c.change(r);
        const auto lines = linesOf(render(r));
        // Guards the index below. A failed ASSERT leaves the whole test, so later cases do not
        // run, whereas a failed EXPECT lets the loop go on.
        ASSERT_GE(lines.size(), c.line);
        EXPECT_EQ(lines[c.line - 1], c.expected);
    }
}

// The same report, log and name lists are rendered twice with just the last argument flipped, so
// the difference in the device line comes from that argument.
TEST(DiagnosticsReport, logLinesAndNamesAreRedactedWithTheReport) {
    DiagnosticsReport r = fixedPlaceholder();
    r.deviceName = "Living Room";
    // Three entries for three outcomes: a timestamp whose colons must not be taken for a hardware
    // address, an address that is replaced, and a listed app name that becomes <active-app>.
    const std::vector<std::string> log = {"[2026-03-01T14:05:09Z] a", "mac 3c:22:fb:01:02:03",
                                          "Music started"};

    const std::string withNames = r.formattedTextReport(log, {"Living Room"}, {"Music"}, true);
    const std::string withoutNames = r.formattedTextReport(log, {"Living Room"}, {"Music"}, false);
    EXPECT_EQ(linesOf(withNames)[4], "Output Device    : Living Room [CoreAudio]");
    EXPECT_EQ(linesOf(withoutNames)[4], "Output Device    : <Redacted Device> [CoreAudio]");

    const auto lines = linesOf(withoutNames);
    // 34 is 29 report lines, a blank line, the log heading and 3 entries.
    ASSERT_EQ(lines.size(), 34u);
    EXPECT_EQ(lines[29], "");
    EXPECT_EQ(lines[30], "--- Recent Log (last 3 lines, redacted) ---");
    EXPECT_EQ(lines[31], "[2026-03-01T14:05:09Z] a");
    EXPECT_EQ(lines[32], "mac <redacted-mac>");
    EXPECT_EQ(lines[33], "<active-app> started");
    // Splitting into lines cannot tell whether a final newline exists, so the end of the raw
    // string is checked too: exactly one.
    EXPECT_TRUE(withoutNames.ends_with("started\n") && !withoutNames.ends_with("\n\n"));
}

TEST(DiagnosticsReport, jsonLeavesAbsentOptionalsOutAndRoundTrips) {
    const DiagnosticsReport r = fixedPlaceholder();
    const auto text = json::encode(r);
    ASSERT_TRUE(text.ok());
    // The search text includes both quotes, so a key matches as a whole and not as part of a
    // longer one.
    for (const char* key : {"soloAppName", "uiHelperFootprintMB", "uiGraphDrawing", "adaptiveBufferOverride",
                            "lastWakeToStartMs", "hogModeOwnerPID"})
        EXPECT_EQ(text.value().find(std::string("\"") + key + "\""), std::string::npos) << key;
    const auto back = json::parse<DiagnosticsReport>(text.value());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), r);

    DiagnosticsReport full = r.withUIHelperFootprintMB(3.5).withUIGraphDrawing("spectrum fill direct");
    full.soloAppName = "Music";
    // Differs from the default of 12, so that the default expected further down cannot be a
    // leftover of this value.
    full.duckingDepthDB = 18;
    const auto fullBack = json::parse<DiagnosticsReport>(json::encode(full).value());
    ASSERT_TRUE(fullBack.ok());
    EXPECT_EQ(fullBack.value(), full);

    // A sender that predates the depth gets the default; other keys stay required.
    json::Value withoutDepth = json::parseText(json::encode(full).value()).value();
    // erase returns how many keys were removed; 1 confirms that the encoder had written the depth.
    ASSERT_EQ(withoutDepth.erase("duckingDepthDB"), 1u);
    EXPECT_EQ(json::decode<DiagnosticsReport>(withoutDepth).value().duckingDepthDB, 12);
    // Copied from the value without a depth, which has just decoded, so the failure can be put
    // down to appVersion alone.
    json::Value withoutVersion = withoutDepth;
    withoutVersion.erase("appVersion");
    EXPECT_FALSE(json::decode<DiagnosticsReport>(withoutVersion).ok());
}

// Live figures differ from run to run, so these are plausibility bounds. The footprint may exceed
// the resident size, here by up to 1024 MB, because the two need not count the same pages.
TEST(DiagnosticsReport, memoryFiguresOfThisProcess) {
    const auto m = DiagnosticsReport::currentProcessMemoryMB();
    EXPECT_GT(m.rssMB, 0.5);
    EXPECT_GT(m.physFootprintMB, 0.1);
    EXPECT_LE(m.physFootprintMB, m.rssMB + 1024);
}

} // namespace
} // namespace tavrix
