// The real program on a private PipeWire: applications played by pw-play, heard on the sinks'
// monitors, the program quit, killed, and the daemon and the processing sink taken away under it.

#include "ProgramHarness.hpp"
#include "TestSupport/PipeWireDaemon.hpp"

#include <nlohmann/json.hpp>

namespace tavrix::testing {
namespace {

constexpr std::string_view boostAt1kHz = R"({"activePresetID":"user_boost","presets":[{"id":"user_boost",
  "name":"Boost","isBuiltIn":false,"preset":{"preamp":0,"bands":[{"id":"6E0F3A52-1F7B-4C1E-9A53-3E5B0B7F2A10",
  "name":"Peak","type":"Peaking","freq":1000,"q":1,"gain":6,"enabled":true}],"limiterEnabled":false,
  "crossfeed":"off","balance":0}}],"autoDeviceProfiles":false})";

constexpr double toneLevel = 0.25;
constexpr double tolerance = 0.3; // dB

using Clock = std::chrono::steady_clock;

/// Levels in dB against the tones as played, left channel, on one sink's monitor.
struct Heard {
    double at1kHz = 0;
    double at100Hz = 0;
};

class DesktopProgram : public ProgramHarness {
public:
    explicit DesktopProgram(test::PipeWireDaemonOptions options = {}) : options_(options) {}

    void SetUp() override {
        ProgramHarness::SetUp();
        pw.emplace(options_);
        ASSERT_TRUE(pw->ready()) << pw->error();
    }
    void TearDown() override {
        ProgramHarness::TearDown();
        pw.reset();
    }

    /// The program on the private PipeWire with the +6 dB band at 1 kHz, once its log has `line`.
    pid_t launchProcessing(const std::string& line = "Main Tap started on 'Speakers'") {
        std::ofstream(presetsPath()) << boostAt1kHz;
        writeMixer(R"({"configVersion":2,"rules":{},"onboardingCompleted":true})");
        std::vector<std::string> environment = pw->environment();
        environment.push_back("TAVRIX_AUDIO=pipewire");
        const pid_t pid = launch({"--background"}, environment);
        EXPECT_TRUE(waitUntil([&] { return logHas(line); }, 20s)) << log();
        return pid;
    }

    /// Two applications, a 1 kHz and a 100 Hz tone, playing to the default sink.
    void playTones(double seconds = 60) {
        pw->playTone(1000, toneLevel, seconds, "tone-1k");
        pw->playTone(100, toneLevel, seconds, "tone-100");
        ASSERT_TRUE(pw->waitForRunningStream("tone-1k", 10));
        ASSERT_TRUE(pw->waitForRunningStream("tone-100", 10));
    }

    /// The tones playing and the program processing them, the 1 kHz one heard 6 dB louder.
    pid_t processTones() {
        playTones();
        const pid_t core = launchProcessing();
        EXPECT_NEAR(listenUntil("Speakers", {6.0, 0.0}, Clock::now() + 5s).at1kHz, 6.0, tolerance) << log();
        return core;
    }

    Heard listen(const std::string& sink, double seconds = 1.0, uint32_t channels = 2) {
        const std::vector<float> frames = pw->recordMonitor(sink, seconds, channels);
        // The recorder's first frames may predate its link.
        const size_t skip = size_t(pw->rate() / 5);
        return {test::decibels(test::toneAmplitude(frames, channels, 0, pw->rate(), 1000, skip) / toneLevel),
                test::decibels(test::toneAmplitude(frames, channels, 0, pw->rate(), 100, skip) / toneLevel)};
    }

    /// The processed tones on `sink` from three seconds after `event` on: the first window
    /// records from 2.5 s (its first fifth skipped), and another begins at the latest at 4 s.
    Heard listenAfterThreeSeconds(const std::string& sink, Clock::time_point event) {
        std::this_thread::sleep_until(event + 2500ms);
        return listenUntil(sink, {6.0, 0.0}, event + 4s);
    }

    /// What `sink` plays once both tones are within the tolerance of `expected`, else what the
    /// last window that began before `deadline` heard. A loaded machine drops a cycle now and
    /// then, and a window that caught one (or the streams' move) is heard again, not taken as
    /// the level.
    Heard listenUntil(const std::string& sink, Heard expected, Clock::time_point deadline, uint32_t channels = 2) {
        for (;;) {
            const Heard heard = listen(sink, 0.6, channels);
            const bool settled = std::abs(heard.at1kHz - expected.at1kHz) <= tolerance &&
                                 std::abs(heard.at100Hz - expected.at100Hz) <= tolerance;
            if (settled || Clock::now() >= deadline) return heard;
        }
    }

    std::optional<test::PipeWireDaemon> pw;

private:
    test::PipeWireDaemonOptions options_;
};

TEST_F(DesktopProgram, ABandOfSixDecibelsAtOneKilohertzPlaysThatToneSixDecibelsLouderOnceAndLeavesTheOtherAlone) {
    playTones();
    const pid_t core = launchProcessing();
    // Twice (the direct path beside the processed one) would add the two: +9.5 dB and +6 dB.
    const Heard processed = listenUntil("Speakers", {6.0, 0.0}, Clock::now() + 5s);
    EXPECT_NEAR(processed.at1kHz, 6.0, tolerance) << log();
    EXPECT_NEAR(processed.at100Hz, 0.0, tolerance);

    ASSERT_EQ(::kill(core, SIGTERM), 0);
    EXPECT_EQ(waitForExit(core, 20s), 0);
    // The recorder links within a tenth of a second and its first fifth is skipped: what is
    // measured began within a second.
    std::this_thread::sleep_for(700ms);
    const Heard direct = listen("Speakers", 0.6);
    EXPECT_NEAR(direct.at1kHz, 0.0, tolerance) << "after a quit each application plays to its own sink at its level";
    EXPECT_NEAR(direct.at100Hz, 0.0, tolerance);
}

TEST_F(DesktopProgram, KilledOutrightTheProgramLeavesEveryApplicationPlayingDirectWithinASecond) {
    const pid_t core = processTones();
    ASSERT_FALSE(HasFailure());

    for (pid_t ui : uiChildren(core)) ::kill(ui, SIGKILL);
    ASSERT_EQ(::kill(core, SIGKILL), 0);
    waitForExit(core, 5s);
    std::this_thread::sleep_for(700ms);
    const Heard direct = listen("Speakers", 0.6);
    EXPECT_NEAR(direct.at1kHz, 0.0, tolerance);
    EXPECT_NEAR(direct.at100Hz, 0.0, tolerance);
}

TEST_F(DesktopProgram, TheProcessingSinkRemovedWhilePlayingProcessingGoesOnOnTheNewDefaultWithinThreeSeconds) {
    processTones();
    ASSERT_FALSE(HasFailure());

    const auto dump = nlohmann::json::parse(pw->run({"pw-dump", "--no-colors"}), nullptr, false);
    std::optional<int> speakers;
    for (const auto& o : dump)
        if (o.value("info", nlohmann::json::object()).value("props", nlohmann::json::object()).value("node.name", "") ==
            "Speakers")
            speakers = o.value("id", -1);
    ASSERT_TRUE(speakers);
    pw->run({"pw-cli", "destroy", std::to_string(*speakers)});
    ASSERT_TRUE(pw->waitForNodes({"Speakers"}, 5, false));
    const Heard processed = listenAfterThreeSeconds("Headphones", Clock::now());
    EXPECT_NEAR(processed.at1kHz, 6.0, tolerance) << log();
    EXPECT_NEAR(processed.at100Hz, 0.0, tolerance);
}

TEST_F(DesktopProgram, AfterTheDaemonRestartsProcessingResumesWithinThreeSeconds) {
    processTones();
    ASSERT_FALSE(HasFailure());

    ASSERT_TRUE(pw->restart()) << pw->error();
    // The players went with the daemon; the applications start again.
    const auto restarted = Clock::now();
    playTones();
    const Heard processed = listenAfterThreeSeconds("Speakers", restarted);
    EXPECT_NEAR(processed.at1kHz, 6.0, tolerance) << log();
    EXPECT_NEAR(processed.at100Hz, 0.0, tolerance);
}

// As at a login where the program starts a few seconds before the sound server.
TEST_F(DesktopProgram, StartedBeforeTheDaemonItWaitsAndProcessesWithinThreeSecondsOfTheDaemonsSinks) {
    pw->stop();
    const auto launched = Clock::now();
    const pid_t core = launchProcessing("PipeWire: no daemon answers; waiting for one");
    ASSERT_FALSE(HasFailure());
    std::this_thread::sleep_until(launched + 4s);
    EXPECT_FALSE(waitForExit(core, 0ms)) << "the program still runs";

    ASSERT_TRUE(pw->restart()) << pw->error();
    const auto sinks = Clock::now();
    playTones();
    const Heard processed = listenAfterThreeSeconds("Speakers", sinks);
    EXPECT_NEAR(processed.at1kHz, 6.0, tolerance) << log();
    EXPECT_NEAR(processed.at100Hz, 0.0, tolerance);
    EXPECT_FALSE(logHas("simulated machine")) << log();
}

TEST_F(DesktopProgram, StreamsThatAppearAndVanishAtOnceLeaveProcessingAsItWas) {
    playTones();
    const pid_t core = launchProcessing();
    for (int i = 0; i < 8; ++i) pw->playTone(440, 0.1, 0.01, "blip-" + std::to_string(i));
    std::this_thread::sleep_for(2s);
    EXPECT_FALSE(waitForExit(core, 0ms)) << "the program still runs";
    const Heard processed = listenUntil("Speakers", {6.0, 0.0}, Clock::now() + 5s);
    EXPECT_NEAR(processed.at1kHz, 6.0, tolerance) << log();
    EXPECT_NEAR(processed.at100Hz, 0.0, tolerance);
}

struct Graph {
    const char* name;
    double rate;
    uint32_t speakerChannels;
    /// What the 1 kHz tone gains, and the log line that says so.
    double gain;
    const char* line;
};

class DesktopGraph : public DesktopProgram, public ::testing::WithParamInterface<Graph> {
public:
    DesktopGraph() : DesktopProgram({GetParam().rate, 1024, GetParam().speakerChannels}) {}
};

TEST_P(DesktopGraph, TheBandPlaysOrTheLogSaysWhyNot) {
    playTones();
    launchProcessing(GetParam().line);
    const Heard heard = listenUntil("Speakers", {GetParam().gain, 0.0}, Clock::now() + 5s, GetParam().speakerChannels);
    EXPECT_NEAR(heard.at1kHz, GetParam().gain, tolerance) << log();
    EXPECT_NEAR(heard.at100Hz, 0.0, tolerance);
}

INSTANTIATE_TEST_SUITE_P(Graphs, DesktopGraph,
                         ::testing::Values(Graph{"at44100", 44100, 2, 6.0, "Main Tap started on 'Speakers'"},
                                           Graph{"at96000", 96000, 2, 6.0, "Main Tap started on 'Speakers'"},
                                           // A surround output is left alone, as on any machine.
                                           Graph{"eightChannels", 48000, 8, 0.0,
                                                 "Multichannel/Spatial output (8ch) on 'Speakers' -> Smart "
                                                 "Surround Auto-Bypass active"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tavrix::testing
