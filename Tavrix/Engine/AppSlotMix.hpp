#pragma once
// The per-application mixer rules (gain with volume, mute, solo, focus and ducking resolved;
// the ducked flag; the tone trim) as functions of one inputs record, and the slot arrays they
// make for a pipeline's application slots. The main refresh reads the engine's copies, the
// start-time priming a copy of the state box; both write the processor the same way.
// Pure, except `writeSlotMix`, which must run inside the processor's mixer-shadow update.

#include "TavrixShared/Model/AppMixerRule.hpp"
#include "TavrixShared/Model/EQDSPConstants.hpp"
#include "TavrixShared/Model/ToneTrim.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrix {

struct MixerShadow;

struct AppMixerRuleInputs {
    bool mixerEnabled = true;
    /// The rule stored for a key, or none.
    std::function<const AppMixerRule*(const std::string&)> findRule;
    std::optional<std::string> soloAppKey;
    std::optional<std::string> focusAppKey;
    bool duckingActive = false;
    std::set<std::string> duckingExemptKeys;
    /// The ducking depth as a linear factor, computed in double precision.
    float duckingLinearGain = 0.25118864f;
};

/// Unity with the mixer off; solo silences every other key and suspends ducking.
float appMixerGain(const AppMixerRuleInputs& inputs, const std::string& key);
/// Focus ducks every other key even without automatic ducking; the exemptions count only
/// while automatic ducking is on.
bool isAppDucked(const AppMixerRuleInputs& inputs, const std::string& key);
/// The rule's sanitized trim, (0, 0, 0) for a rule without one, flat without a rule or with
/// the mixer off.
AppToneTrim appToneTrim(const AppMixerRuleInputs& inputs, const std::string& key);

struct AppSlotMix {
    static constexpr std::size_t maxSlots = EQDSPConstants::maxMixerSlots;
    /// 1...24.
    int slotCount = 1;
    std::array<float, maxSlots> gains{};
    std::array<int, maxSlots> bufferCounts{};
    std::array<AppToneTrim, maxSlots> toneTrims{};
    /// Bit i: slot i is ducked; no bit at or above the slot count.
    std::uint32_t duckedMask = 0;
};

/// How a slot's buffer count is taken from the counts given.
enum class SlotBufferCounts {
    /// Only when there is exactly one count per key; otherwise every slot takes 1.
    onlyWhenAligned,
    /// Slot i takes counts[i] whenever it exists.
    byIndex,
};

/// One slot per key in order (keys beyond the 24th are not mixed); with no key, one slot for
/// the rest tap's key. A count below 2 is 1.
AppSlotMix makeAppSlotMix(const AppMixerRuleInputs& inputs, const std::vector<std::string>& keys,
                          const std::vector<int>& bufferCounts, SlotBufferCounts countRule);

/// Inside DSPProcessor::updateMixerShadow: the live slots with their tones designed at the
/// processor's tone rate, the rest neutral; `snap` raises the snap epoch.
void writeSlotMix(MixerShadow& shadow, const AppSlotMix& mix, bool captureMixerPeaks, bool warmDuckingEnabled,
                  bool snap);

} // namespace tavrix
