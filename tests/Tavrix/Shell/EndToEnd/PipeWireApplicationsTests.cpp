// Applications as the desktop knows them, through the real program on a private PipeWire: two
// players the fixture's desktop entries name, one by its program's name, the other only by its
// stream's application id; the rules saved for them change their own sound and no other's.

#include "ProgramHarness.hpp"
#include "TavrixShared/Model/AppMixerRule.hpp"
#include "TestSupport/PipeWireDaemon.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tavrix::testing {
namespace {

constexpr double toneLevel = 0.25;
constexpr double leftFrequency = 1000, rightFrequency = 250;
constexpr double silent = -60;

const fs::path fixtureData = fs::path(testpaths::sourceDir) / "tests/Tavrix/Shell/EndToEnd/DesktopEntries";

// A flat preset on the main output; the headphones' own preset lifts 1 kHz by 6 dB.
constexpr std::string_view presets = R"({"activePresetID":"user_flat","presets":[
  {"id":"user_flat","name":"Flat","isBuiltIn":false,"preset":{"preamp":0,"bands":[],"limiterEnabled":false,
   "crossfeed":"off","balance":0}},
  {"id":"user_boost","name":"Boost","isBuiltIn":false,"preset":{"preamp":0,"bands":[{"id":"6E0F3A52-1F7B-4C1E-9A53-3E5B0B7F2A10",
   "name":"Peak","type":"Peaking","freq":1000,"q":1,"gain":6,"enabled":true}],"limiterEnabled":false,"crossfeed":"off",
   "balance":0}}],"autoDeviceProfiles":true,"devicePresetMap":{"Headphones":"user_boost"}})";

/// The slider position whose gain halves the amplitude, on the curve the mixer's rule applies.
double halfAmplitudeSlider() {
    double low = 0, high = 1;
    for (int i = 0; i < 60; ++i) {
        AppMixerRule rule;
        rule.volume = (low + high) / 2;
        (rule.effectiveLinearGain() < 0.5 ? low : high) = rule.volume;
    }
    return (low + high) / 2;
}

void writeToneWAV(const fs::path& path, double frequency, double seconds) {
    const std::uint32_t rate = 48000, frames = std::uint32_t(seconds * rate), bytes = frames * 8;
    std::string wav = "RIFF";
    const auto put = [&](std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) wav += char((v >> (8 * i)) & 0xff);
    };
    put(36 + bytes, 4);
    wav += "WAVEfmt ";
    put(16, 4), put(3, 2), put(2, 2), put(rate, 4), put(rate * 8, 4), put(8, 2), put(32, 2); // float32 stereo
    wav += "data";
    put(bytes, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float v = float(toneLevel * std::sin(2 * M_PI * frequency * i / rate));
        std::uint32_t word = 0;
        std::memcpy(&word, &v, 4);
        put(word, 4), put(word, 4);
    }
    std::ofstream(path, std::ios::binary) << wav;
}

class DesktopApplications : public ProgramHarness {
public:
    void SetUp() override {
        ProgramHarness::SetUp();
        ASSERT_TRUE(pw.ready()) << pw.error();
        fs::create_directories(home / "bin");
        // The left player is the entry's program: the desktop's player under the entry's name.
        fs::create_symlink("/usr/bin/pw-cat", home / "bin/tavrix-left-tone");
        writeToneWAV(home / "left.wav", leftFrequency, 60);
        writeToneWAV(home / "right.wav", rightFrequency, 60);
        std::ofstream(presetsPath()) << presets;
    }
    void TearDown() override {
        for (pid_t player : players) stopPlayer(player);
        ProgramHarness::TearDown();
    }

    pid_t launchWithRules(const std::string& rules) {
        writeMixer(R"({"configVersion":2,"onboardingCompleted":true,"rules":)" + rules + "}");
        std::vector<std::string> environment = pw.environment();
        environment.insert(environment.end(), {"TAVRIX_AUDIO=pipewire", "XDG_DATA_DIRS=" + fixtureData.string(),
                                               "XDG_DATA_HOME=" + (home / ".local/share").string()});
        const pid_t core = launch({"--background"}, environment);
        // Without a stream the program idles; it starts processing with the first.
        EXPECT_TRUE(waitUntil([&] { return logHas(players.empty() ? "No active audio streams on 'Speakers'"
                                                                  : "Main Tap started on 'Speakers'"); },
                              20s))
            << log();
        EXPECT_FALSE(logHas("Warn: failed to decode mixer.json")) << log();
        return core;
    }

    /// The left tone from the entry's program; the right one from the player itself, which only
    /// its stream's application id names.
    pid_t playLeft() {
        return play({(home / "bin/tavrix-left-tone").string(), "--playback", "-P", "{ application.name = \"left\" }",
                     (home / "left.wav").string()});
    }
    pid_t playRight() {
        return play({"/usr/bin/pw-play", "-P",
                     "{ application.name = \"right\" application.id = \"org.example.RightTone\" }",
                     (home / "right.wav").string()});
    }
    void stopPlayer(pid_t pid) {
        std::erase(players, pid);
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }

    /// Both tones' levels in dB against the tones as played, left channel, once they hold still:
    /// two recordings in a row that agree within a fifth of a decibel, within ten seconds.
    std::pair<double, double> settledLevels(const std::string& sink) {
        std::pair<double, double> last{1e9, 1e9};
        for (int attempt = 0; attempt < 10; ++attempt) {
            const std::vector<float> frames = pw.recordMonitor(sink, 0.8);
            const size_t skip = size_t(pw.rate() / 5);
            const auto level = [&](double frequency) {
                return std::max(-120.0, test::decibels(test::toneAmplitude(frames, 2, 0, pw.rate(), frequency, skip) /
                                                       toneLevel));
            };
            const std::pair<double, double> now{level(leftFrequency), level(rightFrequency)};
            if (std::fabs(now.first - last.first) < 0.2 && std::fabs(now.second - last.second) < 0.2) return now;
            last = now;
        }
        return last;
    }

    test::PipeWireDaemon pw;
    std::vector<pid_t> players;

private:
    pid_t play(std::vector<std::string> argv) {
        std::vector<std::string> env = pw.environment();
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        std::vector<char*> cargv, cenv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        for (auto& e : env) cenv.push_back(e.data());
        cenv.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(::posix_spawn(&pid, cargv[0], nullptr, nullptr, cargv.data(), cenv.data()), 0) << argv[0];
        if (pid > 0) players.push_back(pid);
        EXPECT_TRUE(pw.waitForRunningStream(argv.back().ends_with("left.wav") ? "left" : "right", 10));
        return pid;
    }
};

/// A saved rule of the mixer's: its volume and mute, and any further fields.
std::string rule(const std::string& key, double volume, bool muted, const std::string& more = {}) {
    return "\"" + key + "\":{\"appKey\":\"" + key + "\",\"displayName\":\"" + key + "\",\"volume\":" +
           std::to_string(volume) + ",\"isMuted\":" + (muted ? "true" : "false") + more + "}";
}

TEST_F(DesktopApplications, ARuleSavedForAnEntrysApplicationAppliesEachTimeItPlays) {
    launchWithRules("{" + rule("org.example.LeftTone", halfAmplitudeSlider(), false) + "}");
    for (int play = 0; play < 2; ++play) {
        const pid_t left = playLeft();
        EXPECT_NEAR(settledLevels("Speakers").first, -6.02, 0.3) << "play " << play << "\n" << log();
        stopPlayer(left);
    }
}

struct RuleCase {
    const char* name;
    std::string rules;
    /// Left and right levels on the speakers' and the headphones' monitors.
    std::pair<double, double> speakers, headphones;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class DesktopApplicationRules : public DesktopApplications, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(DesktopApplicationRules, ChangeOnlyTheirApplicationsSound) {
    playLeft();
    playRight();
    launchWithRules(GetParam().rules);
    const auto expect = [&](const std::string& sink, std::pair<double, double> want) {
        const auto [l, r] = settledLevels(sink);
        for (const auto& [heard, wanted, which] : {std::tuple{l, want.first, "left"}, {r, want.second, "right"}}) {
            if (wanted <= silent) EXPECT_LT(heard, silent) << which << " on " << sink << "\n" << log();
            else EXPECT_NEAR(heard, wanted, 0.3) << which << " on " << sink << "\n" << log();
        }
    };
    expect("Speakers", GetParam().speakers);
    expect("Headphones", GetParam().headphones);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DesktopApplicationRules,
    ::testing::Values(RuleCase{"none", "{}", {0, 0}, {silent, silent}},
                      // Half the amplitude: 6 dB quieter.
                      RuleCase{"leftAtHalf", "{" + rule("org.example.LeftTone", halfAmplitudeSlider(), false) + "}",
                               {-6.02, 0}, {silent, silent}},
                      RuleCase{"leftMuted", "{" + rule("org.example.LeftTone", 1, true) + "}", {silent, 0},
                               {silent, silent}},
                      RuleCase{"rightMuted", "{" + rule("org.example.RightTone", 1, true) + "}", {0, silent},
                               {silent, silent}},
                      // There with that output's preset: the boost at 1 kHz.
                      RuleCase{"leftOnHeadphones",
                               "{" + rule("org.example.LeftTone", 1, false, ",\"outputDeviceUID\":\"Headphones\"") + "}",
                               {silent, 0},
                               {6.0, silent}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tavrix::testing
