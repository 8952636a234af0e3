/*
 * Reads a tap's stream description into a comparable value, classifying its sample format on the
 * way, and renders the main fields as log text.
 */
#include "Tavrix/Devices/TapFormatDetails.hpp"

#include "Tavrix/Devices/AudioStreamFormatInfo.hpp"

namespace tavrix {

namespace ca = coreaudio;

std::string TapFormatDetails::summary() const {
    return std::string(label(sampleFormat)) + "/" + (isNonInterleaved ? "planar" : "interleaved") + "/" +
           std::to_string(channels) + "ch@" + wholeRateText(sampleRate) + "Hz";
}

std::optional<TapFormatDetails> readTapFormat(AudioObjectID tap) {
    auto d = audioObjectStreamDescription(tap, ca::selector::tapFormat, ca::scope::global);
    // Written as "not above 0" so that a rate that is not a number is rejected too, which a plain
    // `<= 0` test would let through.
    if (!d || !(d->sampleRate > 0)) return std::nullopt;
    TapFormatDetails t;
    t.sampleRate = d->sampleRate;
    t.channels = d->channelsPerFrame == 0 ? 1 : d->channelsPerFrame;
    t.isNonInterleaved = d->isNonInterleaved();
    t.formatID = d->formatID;
    t.formatFlags = d->formatFlags;
    t.bitsPerChannel = d->bitsPerChannel;
    t.bytesPerFrame = d->bytesPerFrame;
    t.sampleFormat = sampleFormatOf(*d);
    return t;
}

} // namespace tavrix
