#pragma once
// What a simulated machine is made of: devices, processes, defaults and the recording permission.
// Built in code, read from a JSON description (README.md), or the default machine.

#include "Platform/CoreAudio/StreamFormat.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::coreaudio {

class PlayerStream;

/// What a process plays (or an input device hears). Every kind but `stream` is deterministic;
/// a stream plays what a client of the player socket sends, silence while nothing is there.
struct Signal {
    enum class Kind { silence, tone, noise, file, notANumber, positiveInfinity, negativeInfinity, stream };
    Kind kind = Kind::silence;
    double frequency = 440;
    double amplitude = 0.25;
    /// A WAV file (PCM 16/24/32-bit or float32), played in a loop.
    std::string path;
    std::uint64_t seed = 1;
    /// For `stream`; not described in JSON.
    std::shared_ptr<PlayerStream> stream;
    bool operator==(const Signal&) const = default;
};

struct StreamSpec {
    std::uint32_t channels = 2;
    SampleEncoding encoding = SampleEncoding::float32;
    bool nonInterleaved = false;
    /// Whether the stream accepts another linear-PCM format.
    bool formatSettable = true;
};

/// A volume and/or mute control on one element of one scope.
struct ControlSpec {
    Scope scope = scope::output;
    Element element = mainElement;
    std::optional<float> volume;
    bool volumeSettable = true;
    std::optional<bool> mute;
    bool muteSettable = true;
};

struct DeviceSpec {
    std::string uid;
    std::string name;
    FourCC transport = transport::usb;
    bool alive = true;
    double sampleRate = 48000;
    std::vector<double> availableRates{44100, 48000, 88200, 96000};
    bool rateSettable = true;
    std::uint32_t bufferFrames = 512;
    ValueRange bufferRange{16, 4096};
    std::vector<StreamSpec> outputStreams;
    std::vector<StreamSpec> inputStreams;
    std::optional<FourCC> dataSource;
    std::optional<ChannelPair> preferredStereo;
    std::int32_t hogPID = -1;
    std::vector<ControlSpec> controls;
    std::optional<float> virtualMainVolume;
    bool hasWorkgroup = true;
    /// What the device's inputs hear.
    Signal inputSignal;
    /// A Bluetooth output: the rate it switches to while its microphone twin is in use.
    double callSampleRate = 0;
    /// A Bluetooth microphone twin: the UID of the output whose rate it switches.
    std::string callPartnerUID;

    /// A device made of others (a multi-output device made by the user).
    bool isAggregate = false;
    /// Written into the composition as "stacked" unless absent.
    std::optional<bool> stacked = true;
    std::string masterUID;
    std::vector<std::string> subDevices;
    /// The active sub-devices by UID; all sub-devices when absent.
    std::optional<std::vector<std::string>> activeSubDevices;
};

enum class ActivationPolicy { regular, accessory, prohibited };

struct ProcessSpec {
    std::int32_t pid = 0;
    std::int32_t parentPID = 1;
    /// The process answerable for this one; 0 means itself.
    std::int32_t responsiblePID = 0;
    std::string executablePath;
    std::string bundleID;
    ActivationPolicy policy = ActivationPolicy::regular;
    /// Where it plays; empty follows the default output.
    std::string outputDeviceUID;
    /// Where it records; empty follows the default input.
    std::string inputDeviceUID;
    bool playing = false;
    bool recording = false;
    Signal signal;
};

enum class RecordingPermission {
    granted,
    /// Tap creation fails with status::permissionDenied.
    denied,
    /// Taps are made but deliver exact zeros.
    silentlyDenied,
};

struct MachineSpec {
    /// The running program's own process; 0 means the real process id moved above any kernel pid.
    std::int32_t ownPID = 0;
    std::string ownBundleID = "com.tavrix.app";
    std::string ownExecutablePath = "/Applications/Tavrix.app/Contents/MacOS/Tavrix";
    std::vector<DeviceSpec> devices;
    std::vector<ProcessSpec> processes;
    std::string defaultOutputUID;
    std::string defaultInputUID;
    /// Empty follows the default output.
    std::string defaultSystemOutputUID;
    RecordingPermission permission = RecordingPermission::granted;
    /// Process taps are made delivering one buffer per channel rather than one interleaved buffer.
    bool nonInterleavedTaps = false;
    /// Samples (frames times channels) each output device's capture keeps.
    std::uint64_t captureSampleLimit = 1u << 22;
};

/// Built-in speakers (default output), wired headphones, a Bluetooth headset with its microphone
/// twin, a 6-channel USB interface, built-in and USB microphones; a music player, a browser with a
/// helper process, a call application and system sounds, all playing.
MachineSpec defaultMachine();

/// Reads a JSON machine description; on failure returns none and sets `error` to a line naming
/// the offending key.
std::optional<MachineSpec> parseMachineDescription(const std::string& json, std::string& error);

/// Text forms of encodings in descriptions: "f32", "f64", "i16", "i24", "i24l", "i32", "f32be", "nonpcm".
std::optional<SampleEncoding> encodingFromText(const std::string& text);

} // namespace tavrix::coreaudio
