/*
 * Resolves the mixer rules into a gain, tone trim, buffer count and ducked bit per slot, then
 * copies them into the processor's shadow. `makeAppSlotMix` calls the three rule functions for
 * each slot with the same inputs, so a slot's gain and its ducked bit agree. `writeSlotMix` comes
 * second and designs the tones at the rate already in the shadow, so that rate has to be current
 * before it runs.
 */
#include "Tavrix/Engine/AppSlotMix.hpp"

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/DSP/SlotToneSpec.hpp"
#include "TavrixShared/Model/AudioAppInfo.hpp"

#include <algorithm>

namespace tavrix {

float appMixerGain(const AppMixerRuleInputs& inputs, const std::string& key) {
    if (!inputs.mixerEnabled) return 1.0f;
    const AppMixerRule* rule = inputs.findRule ? inputs.findRule(key) : nullptr;
    const float gain = rule ? rule->effectiveLinearGain() : 1.0f;
    // Solo is decided before ducking, so the soloed key keeps its own rule's gain and is not
    // lowered. Without solo, a ducked key with a rule gain of 0.5 ends at about 0.126 at the
    // default depth.
    if (inputs.soloAppKey) return key == *inputs.soloAppKey ? gain : 0.0f;
    if (isAppDucked(inputs, key)) return gain * inputs.duckingLinearGain;
    return gain;
}

bool isAppDucked(const AppMixerRuleInputs& inputs, const std::string& key) {
    if (!inputs.mixerEnabled || inputs.soloAppKey) return false;
    const bool exempt = inputs.duckingExemptKeys.count(key) > 0;
    if (inputs.focusAppKey) {
        // The focused key returns before the exemptions count, so it stays unducked during
        // automatic ducking even when it is not exempt.
        if (key == *inputs.focusAppKey) return false;
        return !inputs.duckingActive || !exempt;
    }
    return inputs.duckingActive && !exempt;
}

AppToneTrim appToneTrim(const AppMixerRuleInputs& inputs, const std::string& key) {
    if (!inputs.mixerEnabled) return AppToneTrim::flat();
    const AppMixerRule* rule = inputs.findRule ? inputs.findRule(key) : nullptr;
    if (!rule) return AppToneTrim::flat();
    return rule->toneTrim ? rule->toneTrim->sanitized() : AppToneTrim{0, 0, 0};
}

AppSlotMix makeAppSlotMix(const AppMixerRuleInputs& inputs, const std::vector<std::string>& keys,
                          const std::vector<int>& bufferCounts, SlotBufferCounts countRule) {
    static const std::vector<std::string> restOnly{std::string(AudioAppInfo::systemGroupKey)};
    const std::vector<std::string>& slotKeys = keys.empty() ? restOnly : keys;
    // For three keys and two counts, `onlyWhenAligned` gives every slot 1, while `byIndex` uses
    // both counts and falls back to 1 for the third slot.
    const bool countsUsable = countRule == SlotBufferCounts::byIndex || keys.empty() ||
                              bufferCounts.size() == keys.size();

    AppSlotMix mix;
    mix.slotCount = int(std::min(slotKeys.size(), AppSlotMix::maxSlots));
    for (int i = 0; i < mix.slotCount; ++i) {
        const std::string& key = slotKeys[std::size_t(i)];
        mix.gains[i] = appMixerGain(inputs, key);
        mix.toneTrims[i] = appToneTrim(inputs, key);
        const bool hasCount = countsUsable && std::size_t(i) < bufferCounts.size();
        mix.bufferCounts[i] = hasCount && bufferCounts[std::size_t(i)] >= 2 ? bufferCounts[std::size_t(i)] : 1;
        if (isAppDucked(inputs, key)) mix.duckedMask |= 1u << i;
    }
    return mix;
}

void writeSlotMix(MixerShadow& shadow, const AppSlotMix& mix, bool captureMixerPeaks, bool warmDuckingEnabled,
                  bool snap) {
    shadow.slotCount = mix.slotCount;
    shadow.captureMixerPeaks = captureMixerPeaks;
    shadow.warmDuckingEnabled = warmDuckingEnabled;
    // Covers every slot, not just the live ones, so a smaller slot count leaves no gain or tone of
    // an earlier mix behind.
    for (std::size_t i = 0; i < AppSlotMix::maxSlots; ++i) {
        if (int(i) < mix.slotCount) {
            const AppToneTrim trim = mix.toneTrims[i].sanitized();
            shadow.slotGains[i] = mix.gains[i];
            shadow.slotBufferCounts[i] = mix.bufferCounts[i];
            shadow.slotToneTrims[i] = trim;
            shadow.slotTones[i] = makeSlotToneSpec(trim.bassDB, trim.midDB, trim.trebleDB, shadow.toneSampleRate);
        } else {
            shadow.slotGains[i] = 1.0f;
            shadow.slotBufferCounts[i] = 1;
            shadow.slotToneTrims[i] = AppToneTrim::flat();
            shadow.slotTones[i] = SlotToneSpec::neutral;
        }
    }
    shadow.slotDuckedMask = mix.duckedMask;
    if (snap) ++shadow.snapGainsEpoch;
}

} // namespace tavrix
