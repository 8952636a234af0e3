#include "ProgramHarness.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tavrix::testing {
namespace {

/// The interleaved samples of a float32 WAV file, with its channel count and rate.
struct WavFile {
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    std::vector<float> samples;
};

std::optional<WavFile> readFloatWav(const fs::path& path) {
    const std::string bytes = ProgramHarness::readFile(path);
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return std::nullopt;
    WavFile wav;
    uint16_t format = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        const std::string id = bytes.substr(at, 4);
        const char* body = bytes.data() + at + 8;
        if (at + 8 + size > bytes.size()) return std::nullopt;
        if (id == "fmt ") {
            std::memcpy(&format, body, 2);
            std::memcpy(&wav.channels, body + 2, 2);
            std::memcpy(&wav.sampleRate, body + 4, 4);
            std::memcpy(&bits, body + 14, 2);
        } else if (id == "data") {
            if (format != 3 || bits != 32) return std::nullopt;
            wav.samples.resize(size / 4);
            std::memcpy(wav.samples.data(), body, wav.samples.size() * 4);
        }
        at += 8 + size + (size & 1);
    }
    if (wav.channels == 0) return std::nullopt;
    return wav;
}

/// The largest magnitude of the left channel over frames [first, first + count).
float peak(const WavFile& wav, size_t first, size_t count) {
    float p = 0;
    for (size_t f = first; f < first + count && (f + 1) * wav.channels <= wav.samples.size(); ++f)
        p = std::max(p, std::fabs(wav.samples[f * wav.channels]));
    return p;
}

constexpr std::string_view toneMachine = R"({
  "defaultOutput": "Desk",
  "devices": [{"uid": "Desk", "name": "Desk Speakers", "output": [{"channels": 2}],
               "controls": [{"scope": "output", "element": 0, "volume": 1.0, "mute": false}]}],
  "processes": [{"pid": 501, "bundleID": "com.example.tone", "path": "/Applications/Tone.app/Contents/MacOS/Tone",
                 "playing": true, "signal": {"kind": "tone", "frequency": 1000, "amplitude": 0.25}}]
})";

constexpr std::string_view boostAt1kHz = R"({"activePresetID":"user_boost","presets":[{"id":"user_boost",
  "name":"Boost","isBuiltIn":false,"preset":{"preamp":0,"bands":[{"id":"6E0F3A52-1F7B-4C1E-9A53-3E5B0B7F2A10",
  "name":"Peak","type":"Peaking","freq":1000,"q":1,"gain":6,"enabled":true}],"limiterEnabled":false,
  "crossfeed":"off","balance":0}}],"autoDeviceProfiles":false})";

class Recording : public ProgramHarness {
public:
    /// Runs the program on the tone machine with the given presets until the engine has played
    /// for a while, then quits it; the recording of the desk speakers.
    std::optional<WavFile> recordDesk(std::string_view presets) {
        const fs::path machine = home / "machine.json";
        std::ofstream(machine) << toneMachine;
        std::ofstream(presetsPath()) << presets;
        writeMixer(R"({"configVersion":2,"rules":{},"onboardingCompleted":true})");
        const fs::path folder = home / "recorded";
        const pid_t pid = launch({"--background"}, {"TAVRIX_MACHINE=" + machine.string(),
                                                    "TAVRIX_MACHINE_RECORD=" + folder.string()});
        EXPECT_TRUE(waitUntil([&] { return logHas("Main Tap started on 'Desk Speakers'"); }, 20s)) << log();
        std::this_thread::sleep_for(1500ms);
        ::kill(pid, SIGTERM);
        EXPECT_EQ(waitForExit(pid, 20s), 0);
        return readFloatWav(folder / "Desk.wav");
    }
};

TEST_F(Recording, ATonePlayedThroughABoostOfSixDecibelsAtItsFrequencyIsRecordedSixDecibelsLouder) {
    const auto wav = recordDesk(boostAt1kHz);
    ASSERT_TRUE(wav);
    ASSERT_EQ(wav->channels, 2);
    const size_t frames = wav->samples.size() / 2;
    const size_t window = wav->sampleRate / 10;
    ASSERT_GT(frames, 10 * window);
    // The machine plays the tone at a peak of 0.25 on a speaker at full volume; the last tenth of
    // a second of the recording went through the band.
    const float wet = peak(*wav, frames - window, window);
    EXPECT_NEAR(20 * std::log10(wet / 0.25), 6.0, 0.3);
}

} // namespace
} // namespace tavrix::testing
