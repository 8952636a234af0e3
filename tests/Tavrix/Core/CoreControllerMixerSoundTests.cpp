#include "ControllerWorld.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tavrix::test {
namespace {

const std::string player = "com.example.player"; // 440 Hz
const std::string voice = "com.example.voice";   // 220 Hz

/// The level in dB full scale of one frequency in the left channel of the last `seconds`
/// captured, by the Goertzel recurrence.
double levelDB(const DeviceCapture& c, double frequency, double seconds) {
    const auto n = std::uint64_t(seconds * c.sampleRate);
    EXPECT_GE(c.frames(), n);
    const std::uint64_t first = c.frames() - std::min(n, c.frames());
    const double w = 2 * std::numbers::pi * frequency / c.sampleRate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::uint64_t i = first; i < c.frames(); ++i) {
        const double s0 = c.at(i, 0) + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    const double amplitude = 2 * std::sqrt(std::max(power, 0.0)) / double(c.frames() - first);
    return 20 * std::log10(amplitude + 1e-12);
}

struct SoundWorld : StartedControllerWorld {
    SoundWorld() {
        command(UICommand::ToggleWarmDucking{});
        controller->pushMixerState(false);
        manual->runUntilIdle();
    }
    /// Plays half a second and measures its last 0.3 s.
    std::pair<double, double> levels() {
        // Giving each application its own slot after a mixer push is the engine's own
        // reconciliation; its full rebuild makes the same split.
        engine->evaluateOutputDevice();
        manual->runUntilIdle();
        hw->clearCaptures();
        run(0.5);
        const DeviceCapture c = hw->capture("Speakers");
        return {levelDB(c, 440, 0.3), levelDB(c, 220, 0.3)};
    }
};

TEST(CoreControllerMixerSound, MuteSoloAndFocusAreHeardOnTheOutput) {
    SoundWorld w;
    auto& c = *w.controller;
    ASSERT_TRUE(c.state().isOn);
    ASSERT_NE(c.state().engine->state().mainPipeline.aggID, noObject);
    const auto [playerLevel, voiceLevel] = w.levels();
    ASSERT_GT(playerLevel, -30.0) << "both play through the processing";
    ASSERT_GT(voiceLevel, -30.0);

    w.command(UICommand::ToggleAppMute{player, "Player"});
    auto [mutedPlayer, voiceAlone] = w.levels();
    EXPECT_LT(mutedPlayer, playerLevel - 60);
    EXPECT_NEAR(voiceAlone, voiceLevel, 0.5);
    w.command(UICommand::ToggleAppMute{player, "Player"});

    w.command(UICommand::ToggleAppSolo{voice});
    auto [unsoloedPlayer, soloedVoice] = w.levels();
    EXPECT_LT(unsoloedPlayer, playerLevel - 60);
    EXPECT_NEAR(soloedVoice, voiceLevel, 0.5);
    w.command(UICommand::ClearAppSolo{});

    w.command(UICommand::ToggleAppFocus{voice});
    auto [duckedPlayer, focusedVoice] = w.levels();
    EXPECT_NEAR(duckedPlayer - playerLevel, -12.0, 0.5);
    EXPECT_NEAR(focusedVoice, voiceLevel, 0.5);
}

} // namespace
} // namespace tavrix::test
