/*
 * Checks how rules, solo, focus and ducking inputs become per-slot values in the processor's mixer
 * shadow, and how the outcome of a queued main start is applied to the engine. The mixer tests
 * write tap keys straight into the held state, so no pipeline has to run, and then refresh with an
 * explicit epoch. Gains, tones, buffer counts and the ducked mask share one slot order, that of
 * the tap keys. The start tests either hand the engine an outcome with a token of their choice or
 * let the machine produce one.
 */
#include "MainPipelineWorld.hpp"
#include "Tavrix/DSP/SlotToneSpec.hpp"
#include "Tavrix/Engine/PipelineStart.hpp"
#include "TestSupport/EngineTestAccess.hpp"
#include "TestSupport/PushedEngineInputs.hpp"
#include "TestSupport/DSPProcessorTestAccess.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrix::test {
namespace {

const std::string a = "com.example.a", b = "com.example.b", rest = "__system__";

AppMixerRule ruleFor(const std::string& key, double volume = 1.0) {
    AppMixerRule r = AppMixerRule::defaultRule(key, key);
    r.volume = volume;
    return r;
}

/// The engine's mixer inputs over slots (a, b, rest) with the given rules.
struct MixerInputs {
    // Has to be declared before e, which is bound to the engine reached through it; members are
    // initialized in the order of their declaration.
    MainPipelineWorld w;
    ProcessTapEngine& e = *w.engine;
    explicit MixerInputs(std::map<std::string, AppMixerRule> rules) {
        withRules(e, std::move(rules));
        heldState(e).mainPipeline.tapAppKeys = {a, b, rest};
        // The odd count sits in the middle, so a test can tell that counts are carried over by
        // slot.
        heldState(e).mainPipeline.tapBufferCounts = {1, 2, 1};
    }
    // The epoch must not be lower than that of an earlier call, or the refresh writes nothing.
    void refresh(std::uint64_t epoch) { EngineTestAccess::refreshMainMixerState(e, epoch); }
};

TEST(MainMixerState, SoloKeepsOnlyTheSoloedGainAndSuspendsDucking) {
    MixerInputs m({{a, ruleFor(a, 0.5)}});
    withMixerInputs(m.e, [](MixerPushInputs& in) {
        in.soloAppKey = a;
        // Ducking is on to show that solo wins over it: the other slots are silenced, not lowered,
        // and the ducked mask stays 0.
        in.isAutoDuckingActive = true;
    });
    m.refresh(1);
    const auto& d = *m.e.state().dsp;
    EXPECT_EQ(d.mixerShadow().slotCount, 3);
    EXPECT_FLOAT_EQ(d.mixerShadow().slotGains[0], ruleFor(a, 0.5).effectiveLinearGain());
    EXPECT_EQ(d.mixerShadow().slotGains[1], 0.0f);
    EXPECT_EQ(d.mixerShadow().slotGains[2], 0.0f);
    EXPECT_EQ(d.mixerShadow().slotDuckedMask, 0u);
    EXPECT_EQ(d.mixerShadow().slotBufferCounts[1], 2);
}

TEST(MainMixerState, FocusDucksTheOthersByTheDepthAndExemptionsCountOnlyWhileDuckingIsOn) {
    MixerInputs m({});
    withMixerInputs(m.e, [](MixerPushInputs& in) {
        in.focusAppKey = a;
        in.duckingDepthDB = 12;
        in.duckingExemptKeys = {b};
    });
    m.refresh(1);
    const auto& d = *m.e.state().dsp;
    EXPECT_EQ(d.mixerShadow().slotGains[0], 1.0f);
    // A depth of 12 dB is a gain of 10^(-12/20), about 0.2512. In the mask bit 0 is the focused
    // slot a and stays clear, while bits 1 and 2 mark b and the rest tap, giving 0b110.
    EXPECT_NEAR(d.mixerShadow().slotGains[1], 0.2512, 1e-4) << "exempt, but ducking is off";
    EXPECT_EQ(d.mixerShadow().slotDuckedMask, 0b110u);

    withMixerInputs(m.e, [](MixerPushInputs& in) { in.isAutoDuckingActive = true; });
    m.refresh(2);
    // With ducking on, the exemption takes effect: b returns to full gain and bit 1 clears,
    // leaving 0b100.
    EXPECT_EQ(d.mixerShadow().slotGains[1], 1.0f);
    EXPECT_EQ(d.mixerShadow().slotDuckedMask, 0b100u) << "the rest tap is ducked too";

    // Switching the mixer off overrides focus and ducking together, although both inputs are still
    // set.
    withMixerEnabled(m.e, false);
    m.refresh(3);
    EXPECT_EQ(d.mixerShadow().slotDuckedMask, 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d.mixerShadow().slotGains[i], 1.0f);
}

TEST(MainMixerState, ToneTrimsAreSanitizedAndDesignedAtTheToneRate) {
    AppMixerRule trimmed = ruleFor(a);
    // One value per kind of repair: 0.04 becomes 0, -13 is held at -12, and the NaN becomes 0 so
    // that it cannot spread into the tone filter.
    trimmed.toneTrim = AppToneTrim{0.04, -13, std::numeric_limits<double>::quiet_NaN()};
    AppMixerRule cut = ruleFor(b);
    cut.toneTrim = AppToneTrim{-6, 0, 0};
    MixerInputs m({{a, trimmed}, {b, cut}});
    m.refresh(1);
    const auto& d = *m.e.state().dsp;
    EXPECT_EQ(d.mixerShadow().slotToneTrims[0], (AppToneTrim{0, -12, 0}));
    // The expected spec is made at the shadow's own tone rate, because the same trim designed for
    // another rate would be a different filter.
    EXPECT_EQ(d.mixerShadow().slotTones[1], makeSlotToneSpec(-6, 0, 0, d.mixerShadow().toneSampleRate));
    EXPECT_TRUE(d.mixerShadow().slotTones[1].active);
    EXPECT_FALSE(d.mixerShadow().slotTones[1].hasBoost) << "a pure cut";
    EXPECT_EQ(d.mixerShadow().slotTones[2], SlotToneSpec::neutral) << "no rule";

    withMixerEnabled(m.e, false);
    m.refresh(2);
    EXPECT_EQ(d.mixerShadow().slotToneTrims[0], AppToneTrim::flat());
    EXPECT_EQ(d.mixerShadow().slotTones[1], SlotToneSpec::neutral);
}

TEST(MainMixerState, AnOlderEpochWritesNothingAndTheSameEpochIsAppliedAgain) {
    MixerInputs m({});
    m.refresh(6);
    withSoloApp(m.e, a);
    // Soloing a would silence slot 1, so a gain still at 1 shows that epoch 5 was turned away
    // after 6. Repeating epoch 6 then applies the solo, which means that just strictly older
    // epochs are refused.
    m.refresh(5);
    EXPECT_EQ(m.e.state().dsp->mixerShadow().slotGains[1], 1.0f);
    EXPECT_EQ(m.e.state().dsp->lastAppliedMixerEpoch(), 6u);
    m.refresh(6);
    EXPECT_EQ(m.e.state().dsp->mixerShadow().slotGains[1], 0.0f);
}

TEST(MainMixerState, SlotsFollowTheKeysUpToTwentyFourAndCountsOnlyWhenTheyLineUp) {
    MixerInputs m({});
    withMixerInputs(m.e, [](MixerPushInputs& in) { in.isAutoDuckingActive = true; });
    heldState(m.e).mainPipeline.tapAppKeys.clear();
    for (int i = 0; i < 30; ++i)
        heldState(m.e).mainPipeline.tapAppKeys.push_back("com.example.app" + std::to_string(i));
    heldState(m.e).mainPipeline.tapBufferCounts.assign(30, 2);
    m.refresh(1);
    EXPECT_EQ(m.e.state().dsp->mixerShadow().slotCount, 24);
    // Thirty keys are cut to 24 slots, and 0xFFFFFF has 24 bits set, one for each slot. Index 23
    // is the last of them.
    EXPECT_EQ(m.e.state().dsp->mixerShadow().slotDuckedMask, 0xFFFFFFu);
    EXPECT_EQ(m.e.state().dsp->mixerShadow().slotBufferCounts[23], 2);

    // Two counts against thirty keys cannot be matched to slots, so slot 0 falls back to 1 even
    // though the list holds a 2 for it.
    heldState(m.e).mainPipeline.tapBufferCounts = {2, 2};
    m.refresh(2);
    EXPECT_EQ(m.e.state().dsp->mixerShadow().slotBufferCounts[0], 1) << "counts of another length are not used";

    // With no keys left a single slot remains and takes the rest rule. Ducking is still on, so its
    // gain is the rule's gain times about 0.2512 for 12 dB.
    heldState(m.e).mainPipeline.tapAppKeys.clear();
    withRules(m.e, {{rest, ruleFor(rest, 0.5)}});
    m.refresh(3);
    EXPECT_EQ(m.e.state().dsp->mixerShadow().slotCount, 1);
    EXPECT_FLOAT_EQ(m.e.state().dsp->mixerShadow().slotGains[0],
                    ruleFor(rest, 0.5).effectiveLinearGain() * float(EQDSPConstants::duckingLinearGain(12)));
    EXPECT_EQ(m.e.state().dsp->mixerShadow().slotGains[1], 1.0f) << "slots beyond the live ones are neutral";
}

TEST(MainMixerState, PrimingRefusedThreeTimesStillSetsTheToneRateAndTheStartupFade) {
    MainPipelineWorld w;
    auto& d = *w.engine->state().dsp;
    // Epoch 100 on both shadows makes the priming's own epoch look outdated, so its ordinary
    // writes are refused.
    d.updateMixerShadow(100, [](MixerShadow&) {});
    d.updateDSPShadow(100, [](DSPParamSlot&) {});
    AppMixerRule quiet = ruleFor(a, 0.5);
    // The box a start reads, holding the rules the controller pushed.
    LockedMainDSPStateBox box;
    box.update(DSPStateChange::both, [&](auto& s) { s.rules = {{a, quiet}}; });
    primePipelineDSP(box, d, false, 44100, {a, rest}, {1, 1}, replacementStartupFadeMs);
    EXPECT_EQ(d.mixerShadow().slotGains[0], 1.0f) << "stale mixer state is not written";
    // Tone rate and startup fade get through in spite of the refusal. Otherwise the processor
    // would start the new pipeline with the values of the one before.
    EXPECT_EQ(d.mixerShadow().toneSampleRate, 44100);
    EXPECT_EQ(d.dspShadow().startupFadeMs, replacementStartupFadeMs);

    // With the applied epoch forgotten, the same kind of priming is accepted, which shows that the
    // epoch alone held the gains back.
    tavrix::test::DSPProcessorTestAccess::forgetAppliedMixerEpoch(d);
    const std::uint64_t snap = d.mixerShadow().snapGainsEpoch;
    primePipelineDSP(box, d, false, 48000, {a, rest}, {1, 1}, coldStartupFadeMs);
    EXPECT_FLOAT_EQ(d.mixerShadow().slotGains[0], quiet.effectiveLinearGain());
    EXPECT_GT(d.mixerShadow().snapGainsEpoch, snap) << "a new pipeline starts at its gains";
}

/// Switched on, the main start still queued.
void switchOnStarting(MainPipelineWorld& w) {
    withApps(*w.engine, w.players());
    MainEqualizerSettings equalizer;
    equalizer.preset = EQPreset::flat();
    // Queues the start without running it, so a caller can change the state or hand over an
    // outcome first.
    w.engine->setEnabled(true, equalizer);
    ASSERT_EQ(w.engine->mainPhase(), MainPhase::starting);
}

TEST(MainStartOutcome, AStaleOutcomeChangesNothing) {
    MainPipelineWorld w;
    auto& e = *w.engine;
    switchOnStarting(w);
    const std::uint64_t token = e.state().mainPipeline.opToken;
    MainStartSuccess s;
    s.aggID = 77;
    // The token before the current one stands for an operation that has been superseded. If its
    // outcome were accepted, aggregate 77 would be recorded and the start still in progress would
    // be lost.
    EngineTestAccess::handleMainStartOutcome(e, {MainStartOutcome::Success{s}}, token - 1);
    EXPECT_EQ(e.state().mainPipeline.aggID, noObject);
    EXPECT_EQ(e.mainPhase(), MainPhase::starting);
    w.switchOff();
}

TEST(MainStartOutcome, AnUnknownOwnProcessObjectIsRetriedFifteenTimesThenReported) {
    MainPipelineWorld w;
    // Both lookups for the own process object have to fail, the translation of the PID and the
    // list of process objects.
    w.hw->injectFailure(failureOf(HardwareCall::getPropertyData, selector::translatePIDToProcess));
    w.hw->injectFailure(failureOf(HardwareCall::getPropertyData, selector::processObjects));
    w.switchOn();
    EXPECT_EQ(w.engine->state().selfExcludeRetryCount, 1);
    // The first attempt is counted at switch-on and 14 more follow within 1.45 s, which fits
    // retries about 0.1 s apart. The step to 1.55 s then takes the engine past its last retry and
    // into the error.
    w.manual->advance(1.45);
    EXPECT_EQ(w.engine->state().selfExcludeRetryCount, 15);
    EXPECT_EQ(w.lastStateAs<EngineState::Error>(), nullptr);
    w.manual->advance(0.1);
    ASSERT_NE(w.lastStateAs<EngineState::Error>(), nullptr);
    EXPECT_EQ(w.lastStateAs<EngineState::Error>()->message, "PID object error");
    EXPECT_TRUE(w.leaks().noPipeline());
}

TEST(MainStartOutcome, ASuccessWithinHalfAHertzUpdatesTheRateWithoutReportingIt) {
    MainPipelineWorld w;
    switchOnStarting(w);
    // 0.4 Hz from the 48000 the start will find, so within the tolerance: the state and the
    // telemetry take the exact rate, but no new rate is reported.
    heldState(*w.engine).mainPipeline.sampleRate = 48000.4;
    // Cleared so that the empty list at the end speaks for this start alone.
    w.reportedRates.clear();
    w.manual->runUntilIdle();
    EXPECT_EQ(w.engine->state().mainPipeline.sampleRate, 48000);
    EXPECT_EQ(w.telemetry->sampleRate(), 48000);
    EXPECT_TRUE(w.reportedRates.empty());
}

TEST(MainStartOutcome, TheStartedLineCarriesTheAdaptiveBluetoothAndAutoStartTextsInOrder) {
    MainPipelineWorld w;
    auto& e = *w.engine;
    switchOnStarting(w);
    const std::uint64_t token = e.state().mainPipeline.opToken;
    // The adaptive figure in the line comes from the pipeline's state and not from the outcome, so
    // it is set separately.
    heldState(e).mainPipeline.adaptiveBufferOverride = 1024;
    MainStartSuccess s;
    s.outName = "Headset";
    s.tapMode = "dev";
    s.tapIDs = {11};
    s.tapAppKeys = {rest};
    s.totalTapCount = 1;
    s.sampleRate = 48000;
    s.actualBufferFrames = 1024;
    s.tapSRText = "48000";
    s.tapLayoutText = "f32/interleaved/2ch@48000Hz";
    s.outputFormatSummary = "lpcm";
    s.isBluetoothOutput = true;
    s.supportsAutoStartStandby = true;
    s.timingProfile = "tap=0.0 agg=0.0 aud=0.0 io=0.0 start=0.0ms";
    // Handing over a made-up outcome with the current token keeps the machine's names and timings
    // out of the line, so its text can be compared whole.
    EngineTestAccess::handleMainStartOutcome(e, {MainStartOutcome::Success{s}}, token);
    EXPECT_EQ(w.logCount("Main Tap started on 'Headset' mode=dev taps=1 drift=0/1 wg=none outSR=48000 tapSR=48000 "
                         "tap=[f32/interleaved/2ch@48000Hz] out=[lpcm] buf=1024 (adaptive=1024) bt=1(-0.8dBFS) "
                         "autoStart=1 [tap=0.0 agg=0.0 aud=0.0 io=0.0 start=0.0ms]"),
              1);
    w.switchOff();
}

} // namespace
} // namespace tavrix::test
