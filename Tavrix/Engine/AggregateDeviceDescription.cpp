/*
 * Turns an output target and its taps into a working aggregate device. Creation comes first, since
 * rate and buffer size are set on the new object; the size is negotiated last, from the clock
 * device's size, the optional override and the aggregate's own range. Only the creation status
 * decides success, and the caller gets the buffer size the device settled on.
 */
#include "Tavrix/Engine/AggregateDeviceDescription.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/CoreAudio/Dictionary.hpp"
#include "Platform/CoreAudio/TapDescription.hpp"
#include "Tavrix/Devices/BufferFrameSize.hpp"
#include "Tavrix/Devices/NominalSampleRate.hpp"

#include <algorithm>

namespace tavrix {

namespace ca = coreaudio;

ca::Dictionary makeAggregateDeviceDescription(std::string_view name, std::string_view uidPrefix,
                                              const OutputAggregateTarget& target,
                                              const std::vector<SubTapSpec>& subTaps, bool tapAutoStart) {
    ca::Dictionary taps = ca::Dictionary::array();
    // Entries keep the order of `subTaps`. The quality entry is added only for taps with drift
    // compensation on.
    for (const auto& tap : subTaps) {
        ca::Dictionary entry{{"uid", tap.uid}, {"drift", tap.needsDriftCompensation}};
        if (tap.needsDriftCompensation) entry["drift quality"] = ca::driftQuality::medium;
        taps.push_back(std::move(entry));
    }
    ca::Dictionary subDevices = ca::Dictionary::array();
    for (const auto& sub : target.subDevices)
        subDevices.push_back(sub);

    ca::Dictionary d = ca::Dictionary::object();
    d["name"] = std::string(name);
    // The fresh UUID keeps two devices built with the same prefix from sharing a UID.
    d["uid"] = std::string(uidPrefix) + "." + ca::newUUIDString();
    d["master"] = target.clockDeviceUID;
    d["clock"] = target.clockDeviceUID;
    d["private"] = true;
    d["stacked"] = target.isStackedMultiOutput;
    d["tapautostart"] = tapAutoStart;
    d["subdevices"] = std::move(subDevices);
    d["taps"] = std::move(taps);
    return d;
}

std::uint32_t aggregateBufferFrameRequest(const OutputAggregateTarget& target,
                                          std::optional<std::uint32_t> bufferOverride) {
    const auto clockCurrent =
        audioObjectUInt32(target.clockDeviceID, ca::selector::bufferFrameSize, ca::scope::global);
    // A clock device at 256 frames gives 512, one at 2048 gives 1024, and one at 768 stays at 768,
    // before the device's range is applied.
    const std::uint32_t desired = clockCurrent ? std::clamp<std::uint32_t>(*clockCurrent, 512, 1024) : 512;
    const std::uint32_t clockFrames = clampBufferFrameSize(target.clockDeviceID, desired);
    // The override can only raise the size: with 1024 from the clock device, an override of 512
    // changes nothing. It is applied after the clock device's range, so the result may exceed that
    // range; the caller clamps it to the aggregate's.
    return bufferOverride ? std::max(clockFrames, *bufferOverride) : clockFrames;
}

AggregateDeviceCreation createAggregateDevice(std::string_view name, std::string_view uidPrefix,
                                              const OutputAggregateTarget& target,
                                              const std::vector<SubTapSpec>& subTaps,
                                              std::optional<std::uint32_t> bufferOverride, double sampleRate,
                                              bool tapAutoStart) {
    AggregateDeviceCreation result;
    ca::AudioObjectID aggregate = ca::noObject;
    result.status = ca::audioHardware().createAggregateDevice(
        makeAggregateDeviceDescription(name, uidPrefix, target, subTaps, tapAutoStart), aggregate);
    // The result still holds no object and 0 frames here, whether creation failed or gave no
    // device.
    if (result.status != ca::status::ok || aggregate == ca::noObject) return result;

    setNominalSampleRate(aggregate, sampleRate);

    const std::uint32_t aggregateFrames =
        clampBufferFrameSize(aggregate, aggregateBufferFrameRequest(target, bufferOverride));
    std::uint32_t reported =
        audioObjectUInt32(aggregate, ca::selector::bufferFrameSize, ca::scope::global).value_or(0);
    // An unreadable size counts as 0 and so leads to a write. The size is then read again, because
    // the device may not take the requested one.
    if (reported != aggregateFrames) {
        setAudioObjectUInt32(aggregate, ca::selector::bufferFrameSize, ca::scope::global, aggregateFrames);
        reported = audioObjectUInt32(aggregate, ca::selector::bufferFrameSize, ca::scope::global).value_or(0);
    }
    result.aggregateID = aggregate;
    // The requested size stands in when the device's size cannot be read even after the write.
    result.actualBufferFrames = reported != 0 ? reported : aggregateFrames;
    return result;
}

} // namespace tavrix
