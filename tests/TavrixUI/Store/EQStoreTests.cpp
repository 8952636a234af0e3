/*
 * Checks the starting values of EQStore, the caches it derives from its fields, and the publishing
 * machinery that tells subscribers of a change. Store fields are mostly changed through
 * givenCoreChange, which hands the test a snapshot to edit and applies it, so a callback sets only
 * the fields it cares about. Field subscribers are told of each changed field, while coalesced
 * ones are told once per batch. The last tests cover small models with notifiers of their own and
 * the id of a band edit target.
 */
#include "TavrixUI/Store/EQStore.hpp"

#include "TavrixShared/Support/Json.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrix;
using tavrix::test::givenCoreChange;

namespace {

// The range of -6 and threshold of -20 make the band dynamic, so type and enabled are the only
// things that decide whether it counts as live.
EQBand dynamicBand(FilterType type, bool enabled = true) {
    EQBand b;
    b.id = UUID::random();
    b.type = type;
    b.freq = 1000;
    b.q = 1;
    b.gain = 3;
    b.enabled = enabled;
    b.dynamicRangeDB = -6;
    b.dynamicThresholdDB = -20;
    return b;
}

EQPreset presetOf(std::vector<EQBand> bands) {
    EQPreset p = EQPreset::defaultPreset();
    p.bands = std::move(bands);
    return p;
}

} // namespace

TEST(EQStore, AFreshStoreHoldsTheInitialValues) {
    EQStore store;
    EXPECT_EQ(store.engineState(), EngineState(EngineState::Off{}));
    EXPECT_FALSE(store.cachedEngineActive());
    EXPECT_TRUE(store.cachedIsOn());
    EXPECT_TRUE(store.cachedSpectrumEnabled());
    EXPECT_EQ(store.activePresetID(), "builtin_speakers");
    EXPECT_EQ(store.currentSampleRate(), 48000);
    EXPECT_EQ(store.masterVolume(), 1.0f);
    EXPECT_EQ(store.duckingDepthDB(), 12);
    EXPECT_EQ(store.popoverMode(), PopoverLayoutMode::expanded);
    EXPECT_EQ(store.launchAtLoginStatus(), LoginItemStatus::disabled);
    EXPECT_EQ(store.popoverMetrics().screenVisibleHeight(), 920);
    EXPECT_EQ(store.preset(), EQPreset::defaultPreset());
    EXPECT_EQ(store.slotBPreset(), EQPreset::flat());
    EXPECT_EQ(store.presets(), NamedPreset::builtInFactoryPresets());
    // This has to stop the test on failure, because front() on an empty vector in the next line is
    // undefined.
    ASSERT_FALSE(store.preset().bands.empty());
    EXPECT_EQ(store.selectedBandID(), store.preset().bands.front().id);
    EXPECT_EQ(store.clientSeqState().protectionWindowSeconds(), 0.55);
    EXPECT_TRUE(store.hotKeyRegistrationErrors().empty());
    ASSERT_EQ(store.hotKeyBindings().size(), 5u);
    for (const auto& [action, binding] : store.hotKeyBindings()) {
        EXPECT_TRUE(binding.enabled);
        EXPECT_EQ(binding, defaultBinding(action));
    }
    EXPECT_EQ(store.notifier().noticeCount(), 0u) << "creating the store publishes nothing";
}

// The cached flag is derived from the engine state, so it has to follow each new state in both
// directions.
TEST(EQStore, TheEngineCacheCountsOnlyActiveAndTheSuspectedSilentTapAsRunning) {
    EQStore store;
    // The running states come first: the first row turns the flag on from its initial false, and
    // the error row has to turn it off again.
    const std::pair<EngineState, bool> cases[] = {
        {EngineState::PermissionSuspectedSilentTap{"Speakers"}, true},
        {EngineState::Active{"Speakers", 48000, 0}, true},
        {EngineState::Error{"boom"}, false},
        {EngineState::Standby{"Speakers"}, false},
        {EngineState::Sleeping{"Speakers"}, false},
        {EngineState::Off{}, false},
    };
    for (const auto& [state, running] : cases) {
        test::givenCoreChange(store, [&](CoreStateSnapshot& core) { core.engineState = state; });
        EXPECT_EQ(store.cachedEngineActive(), running) << json::dump(json::encodeValue(state));
    }
}

// set() returns whether the value changed, and an equal value causes no notice. Derived caches
// such as cachedIsOn have to be up to date once the write returns.
TEST(EQStore, PublishingComparesFirstAndTheObserversRunOnEveryWrite) {
    int notices = 0;
    const PublishedField* last = nullptr;
    const auto count = [&](const PublishedField& f) {
        ++notices;
        last = &f;
    };
    ChangeNotifier notifier;
    Published<bool> flag{notifier, true};
    notifier.subscribe(count);
    EXPECT_FALSE(flag.set(true));
    EXPECT_EQ(notices, 0);
    EXPECT_TRUE(flag.set(false));
    EXPECT_EQ(notices, 1);
    // Subscribers receive the field itself, so its address tells which one changed.
    EXPECT_EQ(last, &flag);

    EQStore store;
    store.notifier().subscribe(count);
    notices = 0;
    // A fresh store is already on, so this write changes nothing and must stay quiet.
    store.setEnabled(true);
    EXPECT_EQ(notices, 0);
    store.setEnabled(false);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(last, &store.isOn);
    EXPECT_FALSE(store.cachedIsOn());
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.spectrumEnabled = false; });
    EXPECT_FALSE(store.cachedSpectrumEnabled());
}

// A view redraws from several fields at once, so it must not be told while a snapshot is only
// partly written.
TEST(EQStore, ASnapshotTellsAViewOnceWithEveryFieldWrittenAndEachFieldSubscriberOfItsField) {
    EQStore store;
    int fieldNotices = 0;
    store.notifier().subscribe([&](const PublishedField&) { ++fieldNotices; });
    struct Seen {
        size_t bands;
        bool canUndo;
        float volume;
    };
    std::vector<Seen> seen;
    // The callback reads the store at the moment it is called. A call in the middle of the apply
    // would record a mix of old and new values, and would add a second entry.
    store.notifier().subscribeCoalesced(
        [&] { seen.push_back({store.preset().bands.size(), store.canUndo(), store.masterVolume()}); });

    givenCoreChange(store, [](CoreStateSnapshot& s) {
        s.preset = presetOf({dynamicBand(FilterType::peaking), dynamicBand(FilterType::lowshelf)});
        s.canUndo = true;
        s.masterVolume = 0.25f;
    });
    // Three fields are set by hand, but the new bands also have new ids and so move the selection.
    // That is why this is a lower bound.
    EXPECT_GE(fieldNotices, 3);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].bands, 2u);
    EXPECT_TRUE(seen[0].canUndo);
    EXPECT_EQ(seen[0].volume, 0.25f);

    // An unchanged snapshot tells nobody; a change outside a snapshot is told at once.
    givenCoreChange(store, [](CoreStateSnapshot&) {});
    EXPECT_EQ(seen.size(), 1u);
    store.setEnabled(false);
    EXPECT_EQ(seen.size(), 2u);
}

// Batches nest: changes inside are collected, and coalesced subscribers hear of them once, when
// the outermost batch ends.
TEST(EQStore, OnlyTheOutermostBatchTellsAndASubscriberGoneMeanwhileIsNotTold) {
    ChangeNotifier notifier;
    Published<int> value{notifier, 0};
    int kept = 0, gone = 0;
    notifier.subscribeCoalesced([&] { ++kept; });
    const auto token = notifier.subscribeCoalesced([&] { ++gone; });
    {
        ChangeNotifier::Batch outer(notifier);
        {
            ChangeNotifier::Batch inner(notifier);
            value.set(1);
            value.set(2);
        }
        // The inner batch has ended with two changes behind it, but the outer one still holds the
        // notice back.
        EXPECT_EQ(kept, 0);
        // The subscriber leaves while a notice is waiting for it; the end of the batch must not
        // call it any more.
        notifier.unsubscribe(token);
        // Ending the batch by hand delivers the notice now. The destructor at the closing brace
        // then has nothing left to deliver, so the count stays at 2.
        outer.end();
        EXPECT_EQ(kept, 1);
        value.set(3);
        EXPECT_EQ(kept, 2) << "after its end the batch holds nothing back";
    }
    EXPECT_EQ(kept, 2) << "an ended batch ends once";
    EXPECT_EQ(gone, 0);
}

// The cache is true only while nothing is soloed and the preset has an enabled dynamic band of a
// type whose gain can move.
TEST(EQStore, ASoloOrAPresetWithoutALiveDynamicGainBandClearsTheDynamicBandCache) {
    EQStore store;
    givenCoreChange(store,
                    [&](CoreStateSnapshot& s) { s.preset = presetOf({dynamicBand(FilterType::peaking)}); });
    EXPECT_TRUE(store.cachedHasAnyDynamicBand());
    // The soloed band is the dynamic one itself, and the cache still turns false: any solo is
    // enough.
    givenCoreChange(store, [&](CoreStateSnapshot& s) { s.soloBandID = store.preset().bands.front().id; });
    EXPECT_FALSE(store.cachedHasAnyDynamicBand());
    givenCoreChange(store, [](CoreStateSnapshot& s) { s.soloBandID = std::nullopt; });
    EXPECT_TRUE(store.cachedHasAnyDynamicBand());

    // These filter types have no gain to move, so the dynamic settings on them do not count.
    for (FilterType type : {FilterType::highpass, FilterType::lowpass, FilterType::notch, FilterType::bandpass,
                            FilterType::allpass}) {
        givenCoreChange(store, [&](CoreStateSnapshot& s) { s.preset = presetOf({dynamicBand(type)}); });
        EXPECT_FALSE(store.cachedHasAnyDynamicBand()) << json::toRaw(type);
    }
    // A low shelf does have a gain, so here it is the disabled state alone that keeps the cache
    // false.
    givenCoreChange(store, [&](CoreStateSnapshot& s) {
        s.preset = presetOf({dynamicBand(FilterType::lowshelf, false)});
    });
    EXPECT_FALSE(store.cachedHasAnyDynamicBand());
}

TEST(PopoverLayoutMetrics, TheVisibleHeightIsFiniteAtLeast420AndMovesOnlyByMoreThanAPoint) {
    PopoverLayoutMetrics metrics;
    // The steps build on each other from an initial 920. 300 is raised to 420; NaN falls back to
    // 920; 920.6 is only 0.6 away and is ignored; infinity also falls back to 920, which is
    // already stored, so no notice follows; 1000 is 80 away and is taken.
    const struct {
        double input;
        double stored;
        bool notice;
    } steps[] = {
        {300, 420, true},
        {std::numeric_limits<double>::quiet_NaN(), 920, true},
        {920.6, 920, false},
        {std::numeric_limits<double>::infinity(), 920, false},
        {1000, 1000, true},
    };
    for (const auto& s : steps) {
        const uint64_t before = metrics.notifier.noticeCount();
        metrics.updateVisibleHeight(s.input);
        EXPECT_EQ(metrics.screenVisibleHeight(), s.stored) << s.input;
        EXPECT_EQ(metrics.notifier.noticeCount() - before, s.notice ? 1u : 0u) << s.input;
    }
}

// Clearing an already empty state is silent, so it can be called freely without causing redraws.
TEST(BandInteractionState, ClearingPublishesOnlyTheFieldsThatWereSet) {
    BandInteractionState state;
    state.clear();
    EXPECT_EQ(state.notifier.noticeCount(), 0u);
    state.draggingBandID.set(UUID::random());
    // Taken after the set above, so that the notice of the set itself is not counted as one from
    // clear().
    const uint64_t before = state.notifier.noticeCount();
    state.clear();
    EXPECT_EQ(state.notifier.noticeCount() - before, 1u);
    EXPECT_FALSE(state.draggingBandID());

    CrosshairHUDState crosshair;
    crosshair.clear();
    EXPECT_EQ(crosshair.notifier.noticeCount(), 0u);
    crosshair.db.set(-3.0);
    crosshair.clear();
    EXPECT_FALSE(crosshair.db());
}

TEST(BandEditTarget, TheSameBandWithAnotherFieldIsAnotherTargetWithAnotherID) {
    // A fixed id instead of a random one lets the expected strings be written out: the band's id,
    // an underscore and the name of the field kind.
    const UUID band = UUID::fromLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    const BandEditTarget gain{band, NumericFieldKind::gain};
    const BandEditTarget q{band, NumericFieldKind::q};
    EXPECT_NE(gain, q);
    EXPECT_EQ(gain.id(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F_gain");
    EXPECT_EQ(q.id(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F_q");
    EXPECT_EQ((BandEditTarget{band, NumericFieldKind::dynamicThreshold}).id(),
              "E621E1F8-C36C-495A-93FC-0C247A3E6E5F_dynamicThreshold");
}
