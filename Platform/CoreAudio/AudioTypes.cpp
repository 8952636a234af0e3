/*
 * Turns the audio layer's plain values into one another: codes to text, sample encodings to stream
 * descriptions and back, property values to byte sizes, dictionary entries to numbers or strings.
 * makeStreamDescription and encodingOf form a pair and have to agree on flags, bit depth and frame
 * size, with bytesPerSample supplying the widths. The tap factories at the end fill in a
 * TapDescription and give it a UUID from newUUIDString, whose per-thread generator is the one
 * piece of state kept between calls.
 */
#include "Platform/CoreAudio/AudioTypes.hpp"
#include "Platform/CoreAudio/Dictionary.hpp"
#include "Platform/CoreAudio/PropertyValue.hpp"
#include "Platform/CoreAudio/StreamFormat.hpp"
#include "Platform/CoreAudio/TapDescription.hpp"

#include <cctype>
#include <cstdio>
#include <random>

namespace tavrix::coreaudio {

// A space counts as printable, so the code of "dIn " keeps its trailing space. One byte outside
// 0x20 to 0x7E switches the whole result to hex: status -66748, passed as a FourCC, reads
// 0xFFFEFB44.
std::string fourCharCodeText(FourCC code) {
    char c[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    bool printable = true;
    for (char ch : c) printable = printable && std::uint8_t(ch) >= 0x20 && std::uint8_t(ch) <= 0x7E;
    if (printable) return std::string(c, 4);
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", unsigned(code));
    return buf;
}

// The default takes int24In32Low as well, since its 24 bits sit in a 32-bit container, and nonPCM.
// An encoding of another width needs its own case here, or its frames would be sized at 4 bytes a
// sample.
std::uint32_t bytesPerSample(SampleEncoding e) {
    switch (e) {
    case SampleEncoding::float64: return 8;
    case SampleEncoding::int16: return 2;
    case SampleEncoding::int24Packed: return 3;
    default: return 4;
    }
}

StreamDescription makeStreamDescription(SampleEncoding e, double rate, std::uint32_t channels, bool nonInterleaved) {
    StreamDescription d;
    d.sampleRate = rate;
    d.formatID = format::linearPCM;
    d.framesPerPacket = 1;
    d.channelsPerFrame = channels;
    std::uint32_t bytes = bytesPerSample(e);
    switch (e) {
    case SampleEncoding::float32: d.formatFlags = format::flagFloat | format::flagPacked; d.bitsPerChannel = 32; break;
    case SampleEncoding::float64: d.formatFlags = format::flagFloat | format::flagPacked; d.bitsPerChannel = 64; break;
    case SampleEncoding::int16: d.formatFlags = format::flagSignedInteger | format::flagPacked; d.bitsPerChannel = 16; break;
    case SampleEncoding::int24Packed:
        d.formatFlags = format::flagSignedInteger | format::flagPacked;
        d.bitsPerChannel = 24;
        break;
    // The packed flag is left out because 24 valid bits do not fill the 4-byte container;
    // encodingOf tells this layout from int24Packed by the frame size.
    case SampleEncoding::int24In32Low: d.formatFlags = format::flagSignedInteger; d.bitsPerChannel = 24; break;
    case SampleEncoding::int32: d.formatFlags = format::flagSignedInteger | format::flagPacked; d.bitsPerChannel = 32; break;
    case SampleEncoding::float32BigEndian:
        d.formatFlags = format::flagFloat | format::flagPacked | format::flagBigEndian;
        d.bitsPerChannel = 32;
        break;
    case SampleEncoding::nonPCM:
        d.formatID = fourCC("ac-3");
        d.formatFlags = 0;
        d.bitsPerChannel = 0;
        break;
    }
    if (nonInterleaved) d.formatFlags |= format::flagNonInterleaved;
    // An interleaved frame holds one sample of each channel, a non-interleaved one a single sample
    // per buffer. Two channels of int24Packed give 3 * 2 = 6 bytes, or 3 when non-interleaved.
    // Zero channels are sized as one, while channelsPerFrame stays 0.
    d.bytesPerFrame = nonInterleaved ? bytes : bytes * (channels == 0 ? 1 : channels);
    d.bytesPerPacket = d.bytesPerFrame;
    return d;
}

// The inverse of makeStreamDescription for native-endian linear PCM; big-endian and non-PCM
// formats give false. `out` is written only when the result is true: the returns assign it first,
// then yield true through the comma operator.
bool encodingOf(const StreamDescription& d, SampleEncoding& out) {
    if (d.formatID != format::linearPCM || (d.formatFlags & format::flagBigEndian)) return false;
    const std::uint32_t ch = d.isNonInterleaved() ? 1 : (d.channelsPerFrame == 0 ? 1 : d.channelsPerFrame);
    if (d.formatFlags & format::flagFloat) {
        if (d.bitsPerChannel == 32) return out = SampleEncoding::float32, true;
        if (d.bitsPerChannel == 64) return out = SampleEncoding::float64, true;
    }
    if (!(d.formatFlags & format::flagSignedInteger)) return false;
    if (d.bitsPerChannel == 16) return out = SampleEncoding::int16, true;
    if (d.bitsPerChannel == 32) return out = SampleEncoding::int32, true;
    if (d.bitsPerChannel != 24) return false;
    // The flags do not settle how 24 bits are stored, so the frame size does: with two interleaved
    // channels, 6 bytes mean packed and 8 mean a 32-bit container. An unset size of 0 is taken as
    // packed.
    if (d.bytesPerFrame == 0 || d.bytesPerFrame == 3 * ch) return out = SampleEncoding::int24Packed, true;
    if (d.bytesPerFrame == 4 * ch) {
        // High-aligned 24-bit samples already have their sign and scale in the top bits, so they
        // can be read as int32; low-aligned ones need an encoding of their own.
        out = (d.formatFlags & format::flagAlignedHigh) ? SampleEncoding::int32 : SampleEncoding::int24In32Low;
        return true;
    }
    return false;
}

std::optional<std::int32_t> pidQualifier(const PropertyValue* q) {
    if (q && std::holds_alternative<std::int32_t>(*q)) return std::get<std::int32_t>(*q);
    // An unsigned qualifier is accepted too and keeps its bits, so 0xFFFFFFFF becomes -1.
    if (q && std::holds_alternative<std::uint32_t>(*q)) return std::int32_t(std::get<std::uint32_t>(*q));
    return std::nullopt;
}

// Sizes are those of the hardware layer's C structures, not of the C++ types held here. Strings,
// dictionaries, tap descriptions and workgroups count as one 8-byte reference whatever their
// length; a list of three objects is 12 bytes.
std::uint32_t dataSizeOf(const PropertyValue& v) {
    struct Visitor {
        std::uint32_t operator()(std::monostate) const { return 0; }
        std::uint32_t operator()(std::uint32_t) const { return 4; }
        std::uint32_t operator()(std::int32_t) const { return 4; }
        std::uint32_t operator()(float) const { return 4; }
        std::uint32_t operator()(double) const { return 8; }
        std::uint32_t operator()(const ObjectList& l) const { return std::uint32_t(4 * l.size()); }
        std::uint32_t operator()(const StreamDescription&) const { return 40; }
        // A count word, padding, then 16 bytes a buffer (channels, size, data pointer).
        std::uint32_t operator()(const StreamConfiguration& c) const {
            return std::uint32_t(8 + 16 * c.bufferChannels.size());
        }
        std::uint32_t operator()(const ValueRange&) const { return 16; }
        std::uint32_t operator()(const ChannelPair&) const { return 8; }
        std::uint32_t operator()(const std::string&) const { return 8; }
        std::uint32_t operator()(const Dictionary&) const { return 8; }
        std::uint32_t operator()(const TapDescription&) const { return 8; }
        std::uint32_t operator()(const WorkgroupRef&) const { return 8; }
    };
    return std::visit(Visitor{}, v);
}

std::optional<double> numberValue(const Dictionary& d, const std::string& key) {
    if (!d.is_object()) return std::nullopt;
    auto it = d.find(key);
    if (it == d.end()) return std::nullopt;
    // The JSON library does not count a boolean as a number, so without this test true and false
    // would give none.
    if (it->is_boolean()) return it->get<bool>() ? 1.0 : 0.0;
    if (it->is_number()) return it->get<double>();
    return std::nullopt;
}

std::optional<std::string> stringValue(const Dictionary& d, const std::string& key) {
    if (!d.is_object()) return std::nullopt;
    auto it = d.find(key);
    if (it == d.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::string newUUIDString() {
    // One generator per thread, so concurrent callers need no lock.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    std::uint64_t hi = rng(), lo = rng();
    // Marks a random (version 4) UUID: the third group begins with 4, and the next line makes the
    // fourth begin with 8, 9, A or B.
    hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%04X-%012llX", unsigned(hi >> 32), unsigned((hi >> 16) & 0xFFFF),
                  unsigned(hi & 0xFFFF), unsigned(lo >> 48), (unsigned long long)(lo & 0xFFFFFFFFFFFFull));
    return buf;
}

bool isUUIDString(const std::string& t) {
    if (t.size() != 36) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast matters because isxdigit is undefined for negative values, which a plain char
        // above 0x7F can be. Either letter case passes, and version digits are not checked.
        if (dash ? t[i] != '-' : !std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
    }
    return true;
}

TapDescription TapDescription::processesOnDevice(std::vector<AudioObjectID> processes, std::string deviceUID,
                                                 std::uint32_t stream) {
    TapDescription d;
    d.form = TapForm::processesOnDeviceStream;
    d.processes = std::move(processes);
    d.deviceUID = std::move(deviceUID);
    d.stream = stream;
    d.uuid = newUUIDString();
    return d;
}

TapDescription TapDescription::stereoMixdown(std::vector<AudioObjectID> processes) {
    TapDescription d;
    d.form = TapForm::stereoMixdownOfProcesses;
    d.processes = std::move(processes);
    d.mixdown = true;
    d.uuid = newUUIDString();
    return d;
}

TapDescription TapDescription::excludingOnDevice(std::vector<AudioObjectID> excluded, std::string deviceUID,
                                                 std::uint32_t stream) {
    // The same fields carry the opposite meaning here: `processes` now lists whom to leave out,
    // and `form` alone tells the two apart.
    TapDescription d = processesOnDevice(std::move(excluded), std::move(deviceUID), stream);
    d.form = TapForm::excludingProcessesOnDeviceStream;
    return d;
}

TapDescription TapDescription::stereoGlobalExcluding(std::vector<AudioObjectID> excluded) {
    // Keeps the mixdown flag and the UUID that stereoMixdown set; as above, only the form turns
    // the list into exclusions.
    TapDescription d = stereoMixdown(std::move(excluded));
    d.form = TapForm::globalExcludingProcesses;
    return d;
}

} // namespace tavrix::coreaudio
