/*
 * Checks how a CoreAudio stream description is turned into a sample format, and which byte width
 * and label each format reports. The descriptions are built by pcm and run through
 * classifyStreamSampleFormat as a table, where many rows differ from a neighbour in one field, so
 * a failing row points to the rule that broke.
 */
#include "Tavrix/DSP/StreamSampleFormat.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

using SD = StreamDescription;
constexpr std::uint32_t kFloat = coreaudio::format::flagFloat;
constexpr std::uint32_t kBig = coreaudio::format::flagBigEndian;
constexpr std::uint32_t kSigned = coreaudio::format::flagSignedInteger;
constexpr std::uint32_t kHigh = coreaudio::format::flagAlignedHigh;
constexpr std::uint32_t kPlanar = coreaudio::format::flagNonInterleaved;

// Rate and format ID are fixed to 48 kHz linear PCM. A test that needs another ID changes the
// returned copy.
SD pcm(std::uint32_t flags, std::uint32_t bits, std::uint32_t bytesPerFrame, std::uint32_t channels) {
    SD d;
    d.sampleRate = 48000;
    d.formatID = coreaudio::format::linearPCM;
    d.formatFlags = flags;
    d.bitsPerChannel = bits;
    d.bytesPerFrame = bytesPerFrame;
    d.channelsPerFrame = channels;
    return d;
}

struct Case {
    const char* what;
    SD description;
    StreamSampleFormat expected;
};

} // namespace

TEST(StreamSampleFormat, StreamDescriptionsClassifyByFlagsWidthAndContainer) {
    // Flags and sizes equal those of the float 32 row, so the format ID alone has to rule it out.
    SD aac = pcm(kFloat, 32, 8, 2);
    aac.formatID = 0x61616320; // 'aac '
    // For 24-bit samples the container is worked out from the frame size. Interleaved, 6 bytes / 2
    // channels = 3 is packed and 8 / 2 = 4 is a 32-bit word, where the high flag picks int32 over
    // the low variant. Planar, a frame holds one channel, so 4 bytes mean 4 even with 6 channels,
    // and 6 bytes fit nothing. At 16 bits the signed flag decides, even with the float flag set.
    const Case cases[] = {
        {"float 32", pcm(kFloat, 32, 8, 2), StreamSampleFormat::float32},
        {"float 64", pcm(kFloat, 64, 16, 2), StreamSampleFormat::float64},
        {"float 16 without the signed flag", pcm(kFloat, 16, 4, 2), StreamSampleFormat::unsupported},
        {"float 16 claiming signed integers", pcm(kFloat | kSigned, 16, 4, 2), StreamSampleFormat::int16},
        {"not linear PCM", aac, StreamSampleFormat::unsupported},
        {"big-endian float", pcm(kFloat | kBig, 32, 8, 2), StreamSampleFormat::unsupported},
        {"big-endian integer", pcm(kSigned | kBig, 16, 4, 2), StreamSampleFormat::unsupported},
        {"unsigned integer", pcm(0, 16, 4, 2), StreamSampleFormat::unsupported},
        {"int 16", pcm(kSigned, 16, 4, 2), StreamSampleFormat::int16},
        {"int 32", pcm(kSigned, 32, 8, 2), StreamSampleFormat::int32},
        {"int 8", pcm(kSigned, 8, 2, 2), StreamSampleFormat::unsupported},
        {"24 in 3 bytes, interleaved", pcm(kSigned, 24, 6, 2), StreamSampleFormat::int24},
        {"24 with no frame size", pcm(kSigned, 24, 0, 2), StreamSampleFormat::int24},
        {"24 in 4 bytes, aligned high", pcm(kSigned | kHigh, 24, 8, 2), StreamSampleFormat::int32},
        {"24 in 4 bytes, low", pcm(kSigned, 24, 8, 2), StreamSampleFormat::int24In32Low},
        {"24 with a frame size that fits neither", pcm(kSigned, 24, 5, 2), StreamSampleFormat::unsupported},
        {"24 interleaved with no channels counts one", pcm(kSigned, 24, 3, 0), StreamSampleFormat::int24},
        {"24 planar in 3 bytes", pcm(kSigned | kPlanar, 24, 3, 2), StreamSampleFormat::int24},
        {"24 planar in 4 bytes, aligned high", pcm(kSigned | kPlanar | kHigh, 24, 4, 2), StreamSampleFormat::int32},
        {"24 planar in 4 bytes, low", pcm(kSigned | kPlanar, 24, 4, 6), StreamSampleFormat::int24In32Low},
        {"24 planar sized as interleaved", pcm(kSigned | kPlanar, 24, 6, 2), StreamSampleFormat::unsupported},
    };
    for (const Case& c : cases) EXPECT_EQ(classifyStreamSampleFormat(c.description), c.expected) << c.what;
}

TEST(StreamSampleFormat, EachCaseHasItsWidthAndLabel) {
    // An unsupported format still has a width of 4, so code that multiplies by it gets a nonzero
    // stride.
    const std::tuple<StreamSampleFormat, int, std::string_view> rows[] = {
        {StreamSampleFormat::float32, 4, "f32"},     {StreamSampleFormat::float64, 8, "f64"},
        {StreamSampleFormat::int16, 2, "i16"},       {StreamSampleFormat::int24, 3, "i24"},
        {StreamSampleFormat::int24In32Low, 4, "i24l"}, {StreamSampleFormat::int32, 4, "i32"},
        {StreamSampleFormat::unsupported, 4, "unsupported"},
    };
    for (const auto& [format, bytes, text] : rows) {
        EXPECT_EQ(bytesPerSample(format), bytes) << text;
        EXPECT_EQ(label(format), text);
    }
}
