/*
 * Checks LiveTelemetryModel, which holds two frames: the latest one, passed to listeners on each
 * distinct commit, and the published one, which moves and raises a notice only when a commit asks
 * for it. Much of the file is about the listener pass: who is called, in which order and with
 * which frame when listeners come, go or commit in the middle of it. Registering a listener calls
 * it at once, so most expected counts and lists include that first call. The last tests reach the
 * model through its GraphTelemetryFeed base and cover the simpler MixerMeterModel.
 */
#include "TavrixUI/Store/LiveTelemetryModel.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

using namespace tavrix;

namespace {

// Only the three peaks are set, so two calls with the same value give equal frames; the duplicate
// checks below depend on that.
LiveTelemetryFrame loud(double peakDB) {
    LiveTelemetryFrame f;
    f.peakDB = f.peakLeftDB = f.peakRightDB = peakDB;
    return f;
}

} // namespace

// The call at registration hands over the current frame but is no commit, so the commit count
// stays at 0.
TEST(LiveTelemetryModel, ANewListenerIsCalledOnceAtOnceWithTheSilentFrame) {
    LiveTelemetryModel model;
    std::vector<LiveTelemetryFrame> seen;
    model.addFrameListener([&](const LiveTelemetryFrame& f) { seen.push_back(f); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], LiveTelemetryFrame::silent());
    EXPECT_EQ(seen[0].dynamicBandDeltasDB.size(), 32u);
    EXPECT_EQ(seen[0].spectrumBins.size(), 96u);
    EXPECT_EQ(seen[0].peakDB, -60);
    EXPECT_EQ(model.commitCount(), 0u);
    EXPECT_TRUE(model.isSilentState);
}

TEST(LiveTelemetryModel, ListenersSeeEveryDistinctFrameWhileThePublishedFrameMovesOnlyWhenAsked) {
    LiveTelemetryModel model;
    int calls = 0;
    model.addFrameListener([&](const LiveTelemetryFrame&) { ++calls; });
    // Drops the call made at registration, so that only commits are counted from here on.
    calls = 0;
    const uint64_t noticesBefore = model.notifier.noticeCount();

    EXPECT_TRUE(model.commit(loud(-10), false));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(model.commitCount(), 1u);
    EXPECT_EQ(model.frame(), LiveTelemetryFrame::silent());
    EXPECT_EQ(model.notifier.noticeCount(), noticesBefore);

    // The same frame again without publish: nothing.
    EXPECT_FALSE(model.commit(loud(-10), false));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(model.commitCount(), 1u);

    // Equal to the latest, but the published one is older: published, no listener, no count.
    EXPECT_TRUE(model.commit(loud(-10), true));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(model.commitCount(), 1u);
    EXPECT_EQ(model.frame(), loud(-10));
    EXPECT_EQ(model.notifier.noticeCount(), noticesBefore + 1);

    // By now the latest and the published frame both equal this one, so even a publishing commit
    // has nothing to do.
    EXPECT_FALSE(model.commit(loud(-10), true));

    // A new frame with publish: listeners first, then the published frame.
    LiveTelemetryFrame publishedDuringCall = LiveTelemetryFrame::silent();
    // The listener reads the published frame from inside the pass. It must still see -10 while -20
    // is being delivered; publishing before the pass would show -20.
    model.addFrameListener([&](const LiveTelemetryFrame&) { publishedDuringCall = model.frame(); });
    EXPECT_TRUE(model.commit(loud(-20), true));
    EXPECT_EQ(publishedDuringCall, loud(-10));
    EXPECT_EQ(model.frame(), loud(-20));
    EXPECT_EQ(model.commitCount(), 2u);
}

// A pass works on the listeners it started with: removing one or adding one in the middle takes
// effect from the next pass.
TEST(LiveTelemetryModel, APassCallsTheListenersRegisteredWhenItBeganAndTokensRemoveThem) {
    LiveTelemetryModel model;
    int first = 0, second = 0, late = 0;
    UUID secondToken;
    model.addFrameListener([&](const LiveTelemetryFrame&) {
        ++first;
        // The first call is the one at registration, so the count reaches 2 during the first
        // commit, when secondToken has long been set.
        if (first == 2) {
            model.removeListener(secondToken);
            model.addFrameListener([&](const LiveTelemetryFrame&) { ++late; });
        }
    });
    secondToken = model.addFrameListener([&](const LiveTelemetryFrame&) { ++second; });
    ASSERT_EQ(first, 1);
    ASSERT_EQ(second, 1);

    model.commit(loud(-10), false);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 2) << "removed during the pass, still called in it";
    EXPECT_EQ(late, 1) << "only its registration call";

    model.commit(loud(-20), false);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(late, 2);

    // The token is already gone and the next one was never handed out; removing either must change
    // nothing for the remaining listeners.
    model.removeListener(secondToken);
    model.removeListener(UUID::random());
    model.commit(loud(-30), false);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(late, 3);
}

TEST(LiveTelemetryModel, AListenerThatCommitsAFrameLetsTheOuterPassCallTheRestItBeganWith) {
    LiveTelemetryModel model;
    // A pass with three listeners first, so that the one under test starts with room for three.
    const UUID extra = model.addFrameListener([](const LiveTelemetryFrame&) {});
    std::vector<double> seen[2], c, d;
    UUID tokens[2];
    bool swapped = false;
    // Whichever of the two the pass calls first swaps the other for two new listeners and
    // commits the next frame from inside the pass.
    const auto swapper = [&](int self) {
        return [&, self](const LiveTelemetryFrame& f) {
            seen[self].push_back(f.peakDB);
            // Acts on the -10 frame only, and once. Without the flag the other listener could swap
            // again, and the inner commit would add to the confusion of calls.
            if (f.peakDB != -10 || swapped) return;
            swapped = true;
            model.removeListener(tokens[1 - self]);
            model.addFrameListener([&](const LiveTelemetryFrame& g) { c.push_back(g.peakDB); });
            model.addFrameListener([&](const LiveTelemetryFrame& g) { d.push_back(g.peakDB); });
            // This runs a complete inner pass with -20 over the current listeners, which no longer
            // include the removed one, before the outer pass goes on.
            model.commit(loud(-20), false);
        };
    };
    tokens[0] = model.addFrameListener(swapper(0));
    tokens[1] = model.addFrameListener(swapper(1));
    model.commit(loud(-30), false);
    model.removeListener(extra);

    model.commit(loud(-10), false);
    // Tokens decide the order of calls, so either listener can come first. The one that did has
    // four entries, because it saw both -10 and the inner -20.
    const int first = seen[0].size() == 4 ? 0 : 1;
    EXPECT_EQ(seen[first], (std::vector<double>{-60, -30, -10, -20}));
    // Removed during the outer pass and still called in it, after the inner pass.
    EXPECT_EQ(seen[1 - first], (std::vector<double>{-60, -30, -20}));
    // Both were registered while -10 was the latest frame and then took part in the inner pass;
    // the outer pass does not call them, as it began without them.
    EXPECT_EQ(c, (std::vector<double>{-10, -20}));
    EXPECT_EQ(d, (std::vector<double>{-10, -20}));
    EXPECT_EQ(model.latestFrame(), loud(-20));
    EXPECT_EQ(model.commitCount(), 3u);
}

// The kept list a pass walks is made again on each registration and removal; after any of
// them a commit calls every registered listener once, in token order, and no removed one.
TEST(LiveTelemetryModel, AfterEveryRegistrationAndRemovalACommitCallsExactlyTheRegisteredListenersInTokenOrder) {
    LiveTelemetryModel model;
    std::vector<int> calls;
    // The map sorts by token, so walking it gives the order in which a commit is expected to call
    // the listeners.
    std::map<UUID, int> registered;
    // The fixed seed repeats the same sequence of steps on every run, so a failing step number can
    // be reproduced.
    std::mt19937 random(11);
    int next = 0;
    double peak = -50;
    for (int step = 0; step < 120; ++step) {
        // Removal is considered only with two or more listeners, so the modulo below never divides
        // by zero and a commit always has someone to call.
        const bool add = registered.size() < 2 || random() % 3 != 0;
        if (add) {
            const int id = next++;
            registered[model.addFrameListener([&calls, id](const LiveTelemetryFrame&) { calls.push_back(id); })] = id;
        } else if (random() % 5 == 0) {
            model.removeListener(UUID::random());
        } else {
            auto it = std::next(registered.begin(), long(random() % registered.size()));
            model.removeListener(it->first);
            registered.erase(it);
        }
        // Registering has just called the new listener, which put its id in the list; only the
        // calls of the commit may remain.
        calls.clear();
        // The peak climbs by 1 from -49 to -9 and then drops to -50. It differs from the previous
        // one each time, so the commit is never skipped as a duplicate.
        peak = peak > -10 ? -50 : peak + 1;
        ASSERT_TRUE(model.commit(loud(peak), false));
        std::vector<int> expected;
        for (const auto& [token, id] : registered) expected.push_back(id);
        ASSERT_EQ(calls, expected) << "step " << step;
    }
}

TEST(LiveTelemetryModel, ResettingASilentModelChangesNothingButKeepsItSilent) {
    LiveTelemetryModel model;
    model.isSilentState = false;
    // Nothing differs from the silent frame, so no commit is counted, but the silent flag must be
    // restored all the same.
    EXPECT_FALSE(model.resetToSilence(false, false));
    EXPECT_TRUE(model.isSilentState);
    EXPECT_EQ(model.commitCount(), 0u);

    // The cadence flag is part of the frame.
    EXPECT_TRUE(model.resetToSilence(true, false));
    EXPECT_TRUE(model.latestFrame().isBackgroundLowPower);
    EXPECT_FALSE(model.frame().isBackgroundLowPower);

    model.commit(loud(-10), true);
    model.isSilentState = false;
    EXPECT_TRUE(model.resetToSilence(false, true));
    EXPECT_EQ(model.frame(), LiveTelemetryFrame::silent());
}

TEST(LiveTelemetryModel, TheGraphLayersFollowItThroughTheFeed) {
    LiveTelemetryModel model;
    GraphTelemetryFeed& feed = model;
    std::vector<uint64_t> generations;
    // The listener gets 0 at registration and 7 from the commit. The 8 comes after its removal and
    // must not appear.
    const UUID token = feed.addFrameListener([&](const GraphTelemetryFrame& f) { generations.push_back(f.spectrumGeneration); });
    LiveTelemetryFrame f;
    f.spectrumGeneration = 7;
    model.commit(f, false);
    feed.removeFrameListener(token);
    f.spectrumGeneration = 8;
    model.commit(f, false);
    EXPECT_EQ(generations, (std::vector<uint64_t>{0, 7}));
}

// An update equal to the current frame returns false and raises no notice.
TEST(MixerMeterModel, PublishesOnlyFramesThatDiffer) {
    MixerMeterModel model;
    EXPECT_TRUE(model.wasAllZero);
    EXPECT_FALSE(model.resetToSilence());
    EXPECT_TRUE(model.wasAllZero);

    const uint64_t before = model.notifier.noticeCount();
    EXPECT_TRUE(model.update({{"com.a", 0.5f}}, 0.25f, 0.5f));
    EXPECT_EQ(model.notifier.noticeCount(), before + 1);
    EXPECT_FALSE(model.update({{"com.a", 0.5f}}, 0.25f, 0.5f));
    EXPECT_EQ(model.notifier.noticeCount(), before + 1);
    EXPECT_EQ(model.frame().appPeaks.at("com.a"), 0.5f);

    // The reset has to set this flag back to true as well as empty the frame.
    model.wasAllZero = false;
    EXPECT_TRUE(model.resetToSilence());
    EXPECT_TRUE(model.wasAllZero);
    EXPECT_EQ(model.frame(), MixerMeterFrame::empty());
}
