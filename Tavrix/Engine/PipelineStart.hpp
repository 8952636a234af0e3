#pragma once
// The steps the main pipeline's build and a route's build share: releasing taps and priming a
// new processor from its pipeline's box. Lifecycle queue (the prime also on the main thread
// while the I/O procedure is stopped).

#include "Platform/CoreAudio/AudioTypes.hpp"
#include "Tavrix/DSP/LockedDSPStateBox.hpp"
#include "Tavrix/Engine/AppSlotMix.hpp"

#include <string>
#include <vector>

namespace tavrix {

class DSPProcessor;

/// Destroys every non-zero tap, in order.
void destroyProcessTaps(const std::vector<coreaudio::AudioObjectID>& tapIDs);

/// The route's slots from the per-application results of its state: a key without a gain takes
/// `defaultGain`, without a trim the flat one, without a ducked flag none. Slot i's count is
/// `bufferCounts[i]` when it is there and at least 2.
AppSlotMix makeRouteSlotMix(const AuthoritativeRouteDSPState& state, const std::vector<std::string>& tapAppKeys,
                            const std::vector<int>& bufferCounts);

/// Loads the box's equalizer and mixer state into a new pipeline's processor, re-reading the
/// box when the processor already holds a newer epoch (three attempts), then sets the tone
/// rate and the startup fade.
void primePipelineDSP(LockedMainDSPStateBox& stateBox, DSPProcessor& dsp, bool isBluetoothOutput, double sampleRate,
                      const std::vector<std::string>& tapAppKeys, const std::vector<int>& bufferCounts,
                      double startupFadeMs);
void primePipelineDSP(LockedRouteDSPStateBox& stateBox, DSPProcessor& dsp, bool isBluetoothOutput, double sampleRate,
                      const std::vector<std::string>& tapAppKeys, const std::vector<int>& bufferCounts,
                      double startupFadeMs);

} // namespace tavrix
