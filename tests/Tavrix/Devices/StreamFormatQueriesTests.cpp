/*
 * Gives simulated devices chosen stream formats and checks what the queries read back: a scope's
 * format and buffer layout, the virtual format of each stream, a tap's format and the labels shown
 * for devices. The format queries take just an object ID and no machine, because SimulatedMachine
 * installs its hardware for the whole process; it therefore has to stay alive while they run.
 * Formats are compared as whole values or through their summary text.
 */
#include "SimulatedMachine.hpp"
#include "Tavrix/Devices/AudioStreamFormatInfo.hpp"
#include "Tavrix/Devices/DeviceLabels.hpp"
#include "Tavrix/Devices/TapFormatDetails.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

TEST(StreamFormatQueries, AScopesFormatIsReadWithItsBufferLayoutAndSummarised) {
    DeviceSpec usb = outputDevice("usb", "Studio Box", transport::usb);
    usb.outputStreams = {StreamSpec{2, SampleEncoding::float32}};
    usb.inputStreams = {StreamSpec{2, SampleEncoding::int24Packed, true}, StreamSpec{2, SampleEncoding::int16}};
    usb.sampleRate = 44100;
    SimulatedMachine m(std::vector<DeviceSpec>{usb});

    auto out = readStreamFormatInfo(m.id("usb"), scope::output);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->sampleFormat, StreamSampleFormat::float32);
    EXPECT_EQ(out->summary(), "lpcm/f32/32b/interleaved/2ch(bufs=1,totCh=2,sr=44100,flags=0x9)");

    auto in = readStreamFormatInfo(m.id("usb"), scope::input);
    ASSERT_TRUE(in);
    // The planar stereo stream fills two one-channel buffers and the interleaved one a single
    // two-channel buffer, hence 1, 1, 2.
    EXPECT_EQ(in->bufferChannelCounts, (std::vector<std::uint32_t>{1, 1, 2}));
    EXPECT_EQ(in->sampleFormat, StreamSampleFormat::int24);
    // The encoding and "2ch" describe the first stream, while bufs=3 and totCh=4 count the whole
    // scope.
    EXPECT_EQ(in->summary(), "lpcm/i24/24b/planar/2ch(bufs=3,totCh=4,sr=44100,flags=0x2c)");

    // Without the device's own format the first stream's stands in.
    m.hw->injectFailure({HardwareCall::getPropertyData, status::unspecified, selector::streamFormat, "usb", 1});
    EXPECT_EQ(readStreamFormatInfo(m.id("usb"), scope::input), in);
    // There is one entry per stream and not per buffer: two here, against three buffers.
    EXPECT_EQ(streamVirtualFormats(m.id("usb"), scope::input).size(), 2u);
}

TEST(StreamFormatQueries, ApplyingFloatFormatSkipsLeadingBuffersFloatStreamsAndFixedStreams) {
    DeviceSpec usb = outputDevice("usb", "Studio Box", transport::usb);
    usb.outputStreams = {StreamSpec{2, SampleEncoding::int16}, StreamSpec{2, SampleEncoding::int24Packed, true},
                         StreamSpec{2, SampleEncoding::int32}};
    DeviceSpec fixed = outputDevice("fixed", "Fixed", transport::usb);
    fixed.outputStreams = {StreamSpec{2, SampleEncoding::int16, false, false}};
    DeviceSpec floaty = outputDevice("floaty", "Float", transport::usb);
    SimulatedMachine m(std::vector<DeviceSpec>{usb, fixed, floaty});

    // The first stream is buffer 0, the planar one buffers 1 and 2, the last buffer 3.
    EXPECT_TRUE(applyStreamVirtualFormat(m.id("usb"), scope::output, 1));
    // Read again from the hardware, so the checks see what was really set and not just the
    // returned success.
    const auto formats = streamVirtualFormats(m.id("usb"), scope::output);
    ASSERT_EQ(formats.size(), 3u);
    EXPECT_EQ(sampleFormatOf(formats[0]), StreamSampleFormat::int16);
    // The sample type changes to float while the stream stays planar; the layout is never
    // converted along with it.
    EXPECT_EQ(formats[1], makeStreamDescription(SampleEncoding::float32, 48000, 2, true));
    EXPECT_EQ(formats[2], makeStreamDescription(SampleEncoding::float32, 48000, 2, false));

    // A stream that refuses a change and one that is float already both give false, so false means
    // that nothing was changed and not that a call failed.
    EXPECT_FALSE(applyStreamVirtualFormat(m.id("fixed"), scope::output, 0));
    EXPECT_FALSE(applyStreamVirtualFormat(m.id("floaty"), scope::output, 0));
}

TEST(StreamFormatQueries, ATapsFormatReadsWithItsLayout) {
    SimulatedMachine m(std::vector<DeviceSpec>{outputDevice("usb", "Studio Box", transport::usb)});
    m.hw->setDefaultOutput("usb");
    AudioObjectID tap = 0;
    ASSERT_EQ(m.hw->createProcessTap(TapDescription::stereoGlobalExcluding({}), tap), status::ok);

    auto f = readTapFormat(tap);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->summary(), "f32/interleaved/2ch@48000Hz");
    // The layout is switched after the first read, so the next read has to ask the hardware again.
    m.hw->setTapNonInterleaved(tap, true);
    EXPECT_EQ(readTapFormat(tap)->summary(), "f32/planar/2ch@48000Hz");
    // A device is not a tap: its ID yields no format instead of a wrong one.
    EXPECT_EQ(readTapFormat(m.id("usb")), std::nullopt);
}

TEST(DeviceLabels, TransportLabelsAndFourCharacterCodes) {
    // An unknown code and 0 share the general label "CoreAudio".
    const std::pair<FourCC, const char*> labels[] = {
        {transport::bluetoothLE, "Bluetooth"}, {transport::continuityWireless, "Continuity"},
        {transport::usb, "USB"}, {transport::aggregate, "Aggregate"}, {fourCC("xyzw"), "CoreAudio"}, {0, "CoreAudio"},
    };
    for (auto [code, label] : labels) EXPECT_EQ(transportLabel(code), label);
    EXPECT_EQ(fourCharCodeString(fourCC("usb ")), "usb ");
    // Bytes such as 00 and FF cannot be printed as characters, so the code is written as eight hex
    // digits.
    EXPECT_EQ(fourCharCodeString(0x0001FFFF), "0x0001FFFF");

    EXPECT_EQ(safeDeviceLabel("  Studio Mic \n", transport::usb), "Studio Mic [USB]");
    EXPECT_EQ(safeDeviceLabel(" \t", transport::usb), "Audio Device [USB]");
    const std::string headset = safeDeviceLabel("Headset A4:83:E7:1C:2B:90", transport::bluetoothLE);
    // A hardware address inside a device name must not reach the label; looking for its first half
    // also catches a partly removed one.
    EXPECT_EQ(headset.find("A4:83:E7"), std::string::npos) << headset;
    EXPECT_TRUE(headset.ends_with(" [Bluetooth]")) << headset;
}
