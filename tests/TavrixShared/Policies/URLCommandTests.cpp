#include "TavrixShared/Policies/URLCommandPolicy.hpp"
#include "TavrixShared/Policies/URLCommandRateLimiter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace tavrix;

namespace tavrix {
// Readable failures: case index and payload.
void PrintTo(const URLCommandDecision& d, std::ostream* os) {
    // command() and rejection() return null when the decision is of the other kind, so these
    // checks also choose the form that is printed.
    if (const auto* c = d.command()) *os << "allow(" << static_cast<int>(c->kind) << ", \"" << c->query << "\")";
    if (const auto* r = d.rejection()) *os << "reject(" << static_cast<int>(r->kind) << ", \"" << r->payload << "\")";
}
} // namespace tavrix

namespace {

using C = URLCommand::Case;
using R = URLCommandRejection::Case;

URLCommandDecision allow(C c) { return URLCommandDecision::allow(URLCommand::of(c)); }
// Separate from allow(), because a preset carries text taken from the link.
URLCommandDecision preset(std::string q) { return URLCommandDecision::allow(URLCommand::selectPreset(std::move(q))); }
URLCommandDecision reject(R r, std::string payload = {}) {
    return URLCommandDecision::reject(URLCommandRejection::of(r, std::move(payload)));
}

URLCommandDecision evaluate(std::string_view url, bool automation) {
    return URLCommandPolicy::evaluate(ParsedURL::parse(url), automation);
}

} // namespace

TEST(URLCommandPolicy, EveryCommandWordWithAndWithoutAutomation) {
    struct Row {
        const char* word;
        C command;
        bool needsAutomation;
    };
    const Row rows[] = {
        {"preset", C::selectPreset, true},          {"open-mixer", C::openMixer, false},
        {"open-eq", C::openEQ, false},              {"mic-lock", C::micLock, true},
        {"toggle-eq", C::toggleEQ, true},           {"eq-on", C::eqOn, true},
        {"eq-off", C::eqOff, true},                 {"toggle-loudness", C::toggleLoudness, true},
        {"toggle-ab", C::toggleAB, true},           {"toggle-focus", C::toggleFocus, true},
        {"toggle-mixer", C::toggleMixer, true},     {"toggle-eq-window", C::toggleEQWindow, true},
        {"open-diagnostics", C::openDiagnostics, true}, {"diagnostics", C::openDiagnostics, true},
        {"open-hotkeys", C::openHotKeys, true},     {"hotkeys", C::openHotKeys, true},
        {"open-settings", C::openSettings, false},  {"settings", C::openSettings, false},
    };
    // Aliases such as hotkeys and open-hotkeys lead to the same command, so the table is keyed by
    // word and not by command.
    for (const auto& r : rows) {
        const std::string url = std::string("tavrix://") + r.word;
        const auto expected = r.command == C::selectPreset ? preset("") : allow(r.command);
        EXPECT_EQ(evaluate(url, true), expected) << url;
        // The payload is the word from the link: "diagnostics" is reported as such and not as
        // "open-diagnostics".
        EXPECT_EQ(evaluate(url, false), r.needsAutomation ? reject(R::automationDisabled, r.word) : expected) << url;
        // Running without automation is not the same as isSafeUIOnly(): openSettings needs no
        // automation, yet the answer for it is false.
        EXPECT_EQ(URLCommand::of(r.command).isSafeUIOnly(), r.command == C::openMixer || r.command == C::openEQ);
    }
}

TEST(URLCommandPolicy, RefusalsInEvaluationOrder) {
    struct Row {
        const char* url;
        bool automation;
        URLCommandDecision expected;
    };
    // A foreign scheme is refused even with a known word such as open-eq. The automation setting
    // comes after the checks on the word: mic-unlock, toggle-mode and volume-up keep their own
    // rejections with automation off instead of giving automationDisabled.
    const Row rows[] = {
        {"TAVRIX://OPEN-EQ", false, allow(C::openEQ)},
        {"tavrix:// Eq-On \t", true, allow(C::eqOn)},
        {"file:///open-eq", true, reject(R::invalidScheme, "file")},
        {"open-eq", true, reject(R::invalidScheme, "")},
        {"HTTPS://open-eq", true, reject(R::invalidScheme, "https")},
        {"abcdefghijklmnopqrstuvwxyz0123456789://x", true, reject(R::invalidScheme, "abcdefghijklmnopqrstuvwxyz012345")},
        {"tavrix://mic-unlock", true, reject(R::forbiddenMicUnlock, "mic-unlock")},
        {"tavrix://Toggle-Mic", true, reject(R::forbiddenMicUnlock, "toggle-mic")},
        {"tavrix://mic%2Dunlock", true, reject(R::forbiddenMicUnlock, "mic-unlock")},
        {"tavrix://mic-unlock", false, reject(R::forbiddenMicUnlock, "mic-unlock")},
        {"tavrix://set-theme", true, reject(R::debugOnlyCommand, "set-theme")},
        {"tavrix://close-windows", true, reject(R::debugOnlyCommand, "close-windows")},
        {"tavrix://toggle-mode", false, reject(R::debugOnlyCommand, "toggle-mode")},
        {"tavrix://volume-up", true, reject(R::unknownCommand, "volume-up")},
        {"tavrix://volume-up", false, reject(R::unknownCommand, "volume-up")},
        {"tavrix://toggle-eq-windows", true, reject(R::unknownCommand, "toggle-eq-windows")},
        {"tavrix://open", true, reject(R::unknownCommand, "open")},
        {"tavrix:eq-on", true, reject(R::unknownCommand, "")},
        {"tavrix://eq%0Aon", true, reject(R::unknownCommand, "eq on")},
        {"tavrix://eq-off/anything?x=1", true, allow(C::eqOff)},
        {"tavrix://eq-off#frag", true, allow(C::eqOff)},
    };
    // Words are percent-decoded, trimmed and lowercased before matching, so mic%2Dunlock is
    // treated as mic-unlock. Payloads are tidied as well: the newline in eq%0Aon becomes a space.
    for (const auto& r : rows) EXPECT_EQ(evaluate(r.url, r.automation), r.expected) << r.url;

    // Payloads have a length limit: this word of 100 letters is cut to 64, and the scheme of 36
    // characters in the table to 32.
    const std::string longWord(100, 'w');
    EXPECT_EQ(evaluate("tavrix://" + longWord, true), reject(R::unknownCommand, std::string(64, 'w')));
}

TEST(URLCommandPolicy, ThePresetQueryComesFromThePathElseTheFirstNameOrIdItemDecodedOnce) {
    struct Row {
        const char* url;
        const char* query;
    };
    // A path wins over the query. Without one, the first item called name or id counts, and case
    // matters, so Name=b is ignored. Empty path segments vanish: //Warm//Night/ becomes
    // Warm/Night.
    const Row rows[] = {
        {"tavrix://preset?id=a&name=b", "a"},
        {"tavrix://preset?name=b&id=a", "b"},
        {"tavrix://preset/x?name=b", "x"},
        {"tavrix://preset", ""},
        {"tavrix://preset?name", ""},
        {"tavrix://preset?x=1&Name=b", ""},
        {"tavrix://preset/Warm%20Night", "Warm Night"},
        {"tavrix://preset/Warm/Night", "Warm/Night"},
        {"tavrix://preset//Warm//Night/", "Warm/Night"},
        {"tavrix://preset/a%2Fb", "a/b"},
        {"tavrix://preset?name=100%41", "100A"},
        {"tavrix://preset?name=100%2541", "100%41"},
        {"tavrix://preset?name=a%", "a%"},
        {"tavrix://preset?name=%20Warm%20%20%20Night%0A", "Warm Night"},
    };
    // Decoding happens once: 100%2541 becomes 100%41, where a second pass would give 100A. An
    // incomplete escape such as a% stays as it is, and runs of blanks shrink to one.
    for (const auto& r : rows) EXPECT_EQ(evaluate(r.url, true), preset(r.query)) << r.url;

    // A preset query is cut to 80 characters, a higher limit than the 64 for a command word.
    EXPECT_EQ(evaluate("tavrix://preset?name=" + std::string(120, 'n'), true), preset(std::string(80, 'n')));
    // The payload is the command word; the requested preset, Night, is not part of it.
    EXPECT_EQ(evaluate("tavrix://preset/Night", false), reject(R::automationDisabled, "preset"));
}

TEST(URLCommandRateLimiter, ASlidingWindowWithDropReports) {
    URLCommandRateLimiter limiter(2, 1.0, 0);
    using A = URLCommandRateLimiter::AcquisitionResult;
    struct Row {
        double now;
        A expected;
    };
    // The drop at 0.5 is reported at once as 1. Those at 0.75 and 1.375 come less than a second
    // after that report and are just counted, so the drop at 1.5 reports 3. Refused calls take no
    // slot: at 1.0 the call from 0.0 has expired and there is room again.
    const Row rows[] = {
        {0.0, {true, {}}},   {0.25, {true, {}}},  {0.5, {false, 1}},   {0.75, {false, {}}},
        {1.0, {true, {}}},   {1.25, {true, {}}},  {1.375, {false, {}}}, {1.5, {false, 3}},
    };
    // The times are multiples of 1/8 and exact in binary, so 1.0 falls exactly on the end of the
    // window that began at 0.0 and is admitted.
    for (const auto& r : rows) EXPECT_EQ(limiter.tryAcquire(r.now), r.expected) << r.now;
}

TEST(URLCommandRateLimiter, LimitsHaveFloors) {
    // A limit of 0 is raised to 1; otherwise no call could ever pass.
    URLCommandRateLimiter one(0, 1.0, 0);
    EXPECT_TRUE(one.tryAcquire(0).allowed);
    EXPECT_FALSE(one.tryAcquire(0.5).allowed);
    EXPECT_TRUE(one.tryAcquire(1.0).allowed);

    // NaN is included because ordered comparisons with it are false, so it can slip through a
    // minimum check that catches 0 and -1.
    for (double window : {0.0, -1.0, std::nan("")}) {
        URLCommandRateLimiter tenth(1, window, 0);
        EXPECT_EQ(tenth.windowSeconds(), 0.1);
        EXPECT_TRUE(tenth.tryAcquire(0).allowed);
        // 0.0625 and 0.125 lie on either side of the 0.1 second floor.
        EXPECT_FALSE(tenth.tryAcquire(0.0625).allowed);
        EXPECT_TRUE(tenth.tryAcquire(0.125).allowed);
    }
}

TEST(URLCommandRateLimiter, SharedBetweenThreadsItAdmitsExactlyTheLimit) {
    URLCommandRateLimiter limiter(8, 2.0, 0);
    // Atomic because four threads add to these counters at once.
    std::atomic<int> allowed = 0, reported = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                // The 2000 calls share one time, so no slot can expire in between: 8 are admitted
                // and 1992 dropped, whatever the order of the threads.
                const auto r = limiter.tryAcquire(1.0);
                allowed += r.allowed;
                reported += r.shouldLogDropCount.value_or(0);
            }
        });
    // Joining makes the totals final before they are read and keeps the threads from outliving the
    // limiter they refer to.
    for (auto& t : threads) t.join();
    EXPECT_EQ(allowed, 8);
    EXPECT_EQ(reported, 1); // the first drop; the rest wait for the next report
    // At 3.0, one window of 2.0 after the earlier calls, the slots are free again. An admitted
    // call carries no drop count, even with drops still unreported.
    EXPECT_EQ(limiter.tryAcquire(3.0), (URLCommandRateLimiter::AcquisitionResult{true, {}}));
}
