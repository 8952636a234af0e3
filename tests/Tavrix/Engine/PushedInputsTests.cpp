/*
 * Fills the mixer and the equalizer inputs, pushes them, then has the helpers rebuild a push from
 * what the engine holds and send it again. The engine's state is read only after that second push,
 * so a field the helpers don't carry over shows up as a changed value. A new input needs a line in
 * both halves of its test.
 */
#include "EngineWorld.hpp"
#include "TestSupport/PushedEngineInputs.hpp"

#include <gtest/gtest.h>

namespace tavrix::test {
namespace {

// The engine tests change one input at a time by pushing the held ones again; an input the
// builders forget would be reset behind the test's back.

TEST(PushedInputs, TheHeldMixerInputsPushedAgainChangeNoCopy) {
    EngineWorld w;
    ProcessTapEngine& e = *w.engine;
    // Values should differ from the defaults: an input left at its default would look right even
    // if the helper dropped it.
    AudioAppInfo player;
    player.appKey = "com.example.player";
    player.isRunningOutput = true;
    AppMixerRule quiet = AppMixerRule::defaultRule("com.example.player", "Player");
    quiet.volume = 0.5;
    MixerPushInputs in;
    in.audioApps = {player};
    in.mixerRules = {{"com.example.player", quiet}};
    in.excludedAppKeys = {"com.example.excluded"};
    in.mixerEnabled = false;
    in.liveAllAppMeters = true;
    in.popoverVisible = true;
    in.isPopoverOpen = true;
    // Pushed as a momentary bypass but held as the equalizer's eqBypass, so the rebuild has to
    // gather the mixer's inputs from two places.
    in.isMomentaryBypassed = true;
    in.soloAppKey = "com.example.solo";
    in.focusAppKey = "com.example.focus";
    in.isAutoDuckingActive = true;
    in.duckingExemptKeys = {"com.example.exempt"};
    in.warmDuckingEnabled = false;
    // Above the limit on purpose: 30 is held as 24, and pushing 24 again must leave it at 24.
    in.duckingDepthDB = 30;
    in.isEditorOpen = true;
    pushMixerInputs(e, in);

    // The edit is empty, so anything that changes is due to the rebuild itself.
    withMixerInputs(e, [](MixerPushInputs&) {});
    const ProcessTapEngineState& s = e.state();
    ASSERT_EQ(s.inputs.mixer.apps.size(), 1u);
    EXPECT_EQ(s.inputs.mixer.apps[0].appKey, "com.example.player");
    ASSERT_EQ(s.inputs.mixer.rules.count("com.example.player"), 1u);
    EXPECT_EQ(s.inputs.mixer.rules.at("com.example.player").volume, 0.5);
    EXPECT_EQ(s.inputs.mixer.excludedAppKeys, std::set<std::string>{"com.example.excluded"});
    EXPECT_FALSE(s.inputs.mixer.mixerEnabled);
    EXPECT_TRUE(s.inputs.mixer.liveAllAppMeters);
    EXPECT_TRUE(s.inputs.mixer.popoverVisible);
    EXPECT_TRUE(s.inputs.mixer.captureMixerPeaks);
    EXPECT_TRUE(s.inputs.equalizer.eqBypass) << "a momentary bypass is held as the bypass";
    EXPECT_EQ(s.inputs.mixer.soloAppKey, "com.example.solo");
    EXPECT_EQ(s.inputs.mixer.focusAppKey, "com.example.focus");
    EXPECT_TRUE(s.inputs.mixer.duckingActive);
    EXPECT_EQ(s.inputs.mixer.duckingExemptKeys, std::set<std::string>{"com.example.exempt"});
    EXPECT_FALSE(s.inputs.mixer.warmDuckingEnabled);
    EXPECT_EQ(s.inputs.mixer.duckingDepthDB, 24) << "held as clamped";
    // Some inputs are held under other names, here isEditorOpen and above isAutoDuckingActive, so
    // matching by name alone would miss them.
    EXPECT_TRUE(s.inputs.mixer.monitorInEQEditor);
}

TEST(PushedInputs, TheHeldEqualizerInputsPushedAgainChangeNoCopy) {
    EngineWorld w;
    ProcessTapEngine& e = *w.engine;
    DSPPushInputs in;
    in.preset = EQPreset::studioWarmth();
    // Three different values with mixed signs, so exchanged bands would be noticed.
    in.quickEQOffset = {3, -2, 1};
    in.eqBypass = true;
    // Taken from the preset so that it names a band that exists; the check below builds the preset
    // anew and relies on its band IDs being the same each time.
    in.soloBandID = in.preset.bands.at(0).id;
    in.captureSpectrum = true;
    in.loudnessAmount = 0.4;
    in.autoHeadphoneCrossfeed = false;
    pushDSPInputs(e, in);

    withDSPInputs(e, [](DSPPushInputs&) {});
    const ProcessTapEngineState& s = e.state();
    EXPECT_EQ(s.inputs.equalizer.preset, EQPreset::studioWarmth());
    EXPECT_EQ(s.inputs.equalizer.quickEQOffset.bassDB, 3);
    EXPECT_EQ(s.inputs.equalizer.quickEQOffset.midDB, -2);
    EXPECT_EQ(s.inputs.equalizer.quickEQOffset.trebleDB, 1);
    EXPECT_TRUE(s.inputs.equalizer.eqBypass);
    EXPECT_EQ(s.inputs.equalizer.soloBandID, EQPreset::studioWarmth().bands.at(0).id);
    EXPECT_TRUE(s.inputs.equalizer.captureSpectrum);
    EXPECT_EQ(s.inputs.equalizer.loudnessAmount, 0.4);
    EXPECT_FALSE(s.inputs.equalizer.autoHeadphoneCrossfeed);
}

} // namespace
} // namespace tavrix::test
