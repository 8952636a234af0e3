#pragma once
// The vocabulary of the audio hardware layer: object ids, property addresses, selectors,
// transport and format codes, and status codes. Values are four-character codes where the
// engine's log lines print one, so `fourCharCodeText` of a selector reads as that code.

#include <cstdint>
#include <string>

namespace tavrix::coreaudio {

using AudioObjectID = std::uint32_t;
using FourCC = std::uint32_t;
using OSStatus = std::int32_t;

/// No object.
inline constexpr AudioObjectID noObject = 0;
/// The system object: device list, defaults, process list, service restarts.
inline constexpr AudioObjectID systemObject = 1;

/// The four bytes of `s`, the first one most significant.
constexpr FourCC fourCC(const char (&s)[5]) {
    return (FourCC(std::uint8_t(s[0])) << 24) | (FourCC(std::uint8_t(s[1])) << 16) |
           (FourCC(std::uint8_t(s[2])) << 8) | FourCC(std::uint8_t(s[3]));
}

/// The four characters when every byte is printable ASCII, else "0x%08X".
std::string fourCharCodeText(FourCC code);

using Selector = FourCC;
using Scope = FourCC;
using Element = std::uint32_t;

namespace scope {
inline constexpr Scope global = fourCC("glob");
inline constexpr Scope output = fourCC("outp");
inline constexpr Scope input = fourCC("inpt");
} // namespace scope

/// Element 0 is the main element; 1 and up are channels.
inline constexpr Element mainElement = 0;

struct PropertyAddress {
    Selector selector = 0;
    Scope scope = scope::global;
    Element element = mainElement;
    bool operator==(const PropertyAddress&) const = default;
};

namespace selector {
// System object.
inline constexpr Selector devices = fourCC("dev#");
inline constexpr Selector defaultOutputDevice = fourCC("dOut");
inline constexpr Selector defaultInputDevice = fourCC("dIn ");
inline constexpr Selector defaultSystemOutputDevice = fourCC("dSys");
inline constexpr Selector serviceRestarted = fourCC("srst"); // listened to only
inline constexpr Selector processObjects = fourCC("prs#");
inline constexpr Selector translatePIDToProcess = fourCC("id2p"); // qualifier: Int32 pid
// Any object.
inline constexpr Selector name = fourCC("lnam");
// Devices.
inline constexpr Selector deviceUID = fourCC("uid ");
inline constexpr Selector transportType = fourCC("tran");
inline constexpr Selector dataSource = fourCC("ssrc");
inline constexpr Selector deviceIsAlive = fourCC("livn");
inline constexpr Selector deviceIsRunning = fourCC("goin");
inline constexpr Selector deviceIsRunningSomewhere = fourCC("gone");
inline constexpr Selector streamConfiguration = fourCC("slay");
inline constexpr Selector streams = fourCC("stm#");
inline constexpr Selector streamFormat = fourCC("sfmt"); // on a stream, or a device in a scope
inline constexpr Selector nominalSampleRate = fourCC("nsrt");
inline constexpr Selector bufferFrameSize = fourCC("fsiz");
inline constexpr Selector bufferFrameSizeRange = fourCC("fsz#");
inline constexpr Selector hogMode = fourCC("oink");
inline constexpr Selector preferredChannelsForStereo = fourCC("dch2");
inline constexpr Selector aggregateComposition = fourCC("acom");
inline constexpr Selector activeSubDevices = fourCC("agrp");
inline constexpr Selector mute = fourCC("mute");
inline constexpr Selector volumeScalar = fourCC("volm");
inline constexpr Selector virtualMainVolume = fourCC("vmvc");
inline constexpr Selector ioThreadWorkgroup = fourCC("oswg");
inline constexpr Selector processorOverload = fourCC("over"); // listened to only
// Processes.
inline constexpr Selector processPID = fourCC("ppid");
inline constexpr Selector processBundleID = fourCC("pbid");
inline constexpr Selector processIsRunning = fourCC("pir?");
inline constexpr Selector processIsRunningOutput = fourCC("piro");
inline constexpr Selector processIsRunningInput = fourCC("piri");
inline constexpr Selector processDevices = fourCC("pdv#"); // output or input scope
// Taps.
inline constexpr Selector tapUID = fourCC("tuid");
inline constexpr Selector tapFormat = fourCC("tfmt");
inline constexpr Selector tapDescription = fourCC("tdsc");
} // namespace selector

namespace transport {
inline constexpr FourCC builtIn = fourCC("bltn");
inline constexpr FourCC aggregate = fourCC("grup");
inline constexpr FourCC virtualDevice = fourCC("virt");
inline constexpr FourCC bluetooth = fourCC("blue");
inline constexpr FourCC bluetoothLE = fourCC("blea");
inline constexpr FourCC airPlay = fourCC("airp");
inline constexpr FourCC displayPort = fourCC("dprt");
inline constexpr FourCC hdmi = fourCC("hdmi");
inline constexpr FourCC thunderbolt = fourCC("thun");
inline constexpr FourCC usb = fourCC("usb ");
inline constexpr FourCC continuityWired = fourCC("ccwd");
inline constexpr FourCC continuityWireless = fourCC("ccwl");
} // namespace transport

namespace dataSource {
inline constexpr FourCC headphones = fourCC("hdpn");
inline constexpr FourCC speakers = fourCC("ispk");
} // namespace dataSource

namespace format {
inline constexpr FourCC linearPCM = fourCC("lpcm");
inline constexpr std::uint32_t flagFloat = 0x1;
inline constexpr std::uint32_t flagBigEndian = 0x2;
inline constexpr std::uint32_t flagSignedInteger = 0x4;
inline constexpr std::uint32_t flagPacked = 0x8;
inline constexpr std::uint32_t flagAlignedHigh = 0x10;
inline constexpr std::uint32_t flagNonInterleaved = 0x20;
} // namespace format

/// Drift-compensation qualities of an aggregate's sub-device or tap entry.
namespace driftQuality {
inline constexpr std::uint32_t medium = 64;
inline constexpr std::uint32_t high = 96;
} // namespace driftQuality

namespace status {
inline constexpr OSStatus ok = 0;
/// The recording permission was refused.
inline constexpr OSStatus permissionDenied = -66748;
inline constexpr OSStatus unspecified = OSStatus(fourCC("what"));
inline constexpr OSStatus notRunning = OSStatus(fourCC("stop"));
// Our own codes for the failures callers only pass through.
inline constexpr OSStatus badObject = OSStatus(fourCC("obj?"));
inline constexpr OSStatus unknownProperty = OSStatus(fourCC("prp?"));
inline constexpr OSStatus badValue = OSStatus(fourCC("val?"));
inline constexpr OSStatus notSettable = OSStatus(fourCC("rdon"));
inline constexpr OSStatus badDevice = OSStatus(fourCC("dev?"));
inline constexpr OSStatus unsupportedFormat = OSStatus(fourCC("fmt?"));
inline constexpr OSStatus illegalOperation = OSStatus(fourCC("nop!"));
} // namespace status

} // namespace tavrix::coreaudio
