// A program that owns a muted process tap on the private daemon its parent test started: it
// takes every application's stream off the speakers into an aggregate that plays silence there,
// says "ready" and waits to be killed.
#include "Platform/CoreAudio/Dictionary.hpp"
#include "Platform/PipeWire/PipeWireHardware.hpp"

#include <cstdio>
#include <unistd.h>

namespace ca = tavrix::coreaudio;

namespace {

ca::OSStatus silence(ca::AudioObjectID, const ca::AudioTimeStamp*, const ca::AudioBufferList*, const ca::AudioTimeStamp*,
                     ca::AudioBufferList* out, const ca::AudioTimeStamp*, void*) {
    for (std::uint32_t b = 0; b < out->numberBuffers; ++b)
        for (std::uint32_t i = 0; i < out->buffers[b].dataByteSize / sizeof(float); ++i)
            static_cast<float*>(out->buffers[b].data)[i] = 0;
    return ca::status::ok;
}

} // namespace

int main() {
    auto hw = tavrix::pipewire::makePipeWireHardware();
    if (!hw) return 2;
    ca::TapDescription d = ca::TapDescription::stereoGlobalExcluding({});
    d.muteBehavior = ca::TapMuteBehavior::mutedWhenTapped;
    ca::AudioObjectID tap = ca::noObject, aggregate = ca::noObject;
    if (hw->createProcessTap(d, tap) != ca::status::ok) return 3;
    ca::Dictionary desc{{"name", "owner"}, {"uid", "owner." + d.uuid}, {"master", "Speakers"}, {"clock", "Speakers"},
                        {"subdevices", ca::Dictionary::array({ca::Dictionary{{"uid", "Speakers"}}})},
                        {"taps", ca::Dictionary::array({ca::Dictionary{{"uid", d.uuid}}})}};
    ca::IOProcID proc = 0;
    if (hw->createAggregateDevice(desc, aggregate) != ca::status::ok ||
        hw->createIOProcID(aggregate, silence, nullptr, proc) != ca::status::ok ||
        hw->startDevice(aggregate, proc) != ca::status::ok)
        return 4;
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) pause();
}
