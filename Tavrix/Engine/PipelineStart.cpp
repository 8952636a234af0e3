/*
 * Supplies the steps a pipeline start goes through: checking the output, choosing a rate, making
 * and recording taps, creating the I/O procedure, and priming the processor. The steps keep no
 * state of their own. Results come back as values or go into the caller's StartedTaps and
 * LivePipelineHandles, and the guard destroys those handles unless commit has taken them. Priming
 * reads a locked state box and turns one snapshot into equalizer settings and a slot mix, through
 * overloads that hide the difference between main and route state.
 */
#include "Tavrix/Engine/PipelineStart.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Devices/AudioObjectProperties.hpp"
#include "Tavrix/Devices/DeviceFacts.hpp"
#include "Tavrix/Devices/HogMode.hpp"
#include "Tavrix/Devices/NominalSampleRate.hpp"
#include "Tavrix/Engine/AggregateFormatAudit.hpp"
#include "Tavrix/Engine/PipelineIOProc.hpp"
#include "TavrixShared/Model/CrossfeedMode.hpp"

#include <algorithm>
#include <utility>

namespace tavrix {

namespace ca = coreaudio;

namespace {

bool applyEqualizer(DSPProcessor& dsp, const AuthoritativeMainDSPState& s, bool isBluetoothOutput, double sampleRate) {
    // The main state carries a preset, an automatic setting and a headphone flag, so the crossfeed
    // mode is worked out here. The route state arrives with its mode already resolved.
    const CrossfeedMode crossfeed = effectiveMode(s.preset.effectiveCrossfeed(), s.autoHeadphoneCrossfeed, s.isHeadphones);
    return dsp.updateEQParameters(s.preset, s.eqBypass, s.soloBandID, s.captureSpectrum, isBluetoothOutput, crossfeed,
                                  sampleRate, s.loudnessAmount, s.quickEQOffset, s.defaultBassMagicCutoffHz,
                                  s.softwareMasterGain, s.softwareMasterMuted, s.dspEpoch);
}

bool applyEqualizer(DSPProcessor& dsp, const AuthoritativeRouteDSPState& s, bool isBluetoothOutput, double sampleRate) {
    // The literal false stands where the main overload passes captureSpectrum, so a route never
    // asks for spectrum capture.
    return dsp.updateEQParameters(s.preset, s.eqBypass, s.soloBandID, false, isBluetoothOutput, s.effectiveCrossfeed,
                                  sampleRate, s.loudnessAmount, s.quickEQOffset, s.defaultBassMagicCutoffHz,
                                  s.softwareMasterGain, s.softwareMasterMuted, s.dspEpoch);
}

AppSlotMix slotMixOf(const AuthoritativeMainDSPState& s, const std::vector<std::string>& tapAppKeys,
                     const std::vector<int>& bufferCounts) {
    AppMixerRuleInputs inputs;
    inputs.mixerEnabled = s.mixerEnabled;
    // The returned pointer aims into s.rules, so inputs must not outlive s. A key without a rule
    // gives null.
    inputs.findRule = [&s](const std::string& key) -> const AppMixerRule* {
        auto it = s.rules.find(key);
        return it == s.rules.end() ? nullptr : &it->second;
    };
    inputs.soloAppKey = s.soloAppKey;
    inputs.focusAppKey = s.focusAppKey;
    inputs.duckingActive = s.duckingActive;
    inputs.duckingExemptKeys = s.duckingExemptKeys;
    inputs.duckingLinearGain = s.duckingLinearGain;
    return makeAppSlotMix(inputs, tapAppKeys, bufferCounts, SlotBufferCounts::byIndex);
}

AppSlotMix slotMixOf(const AuthoritativeRouteDSPState& s, const std::vector<std::string>& tapAppKeys,
                     const std::vector<int>& bufferCounts) {
    return makeRouteSlotMix(s, tapAppKeys, bufferCounts);
}

// Each attempt takes a fresh snapshot and derives both updates from it, so equalizer and mixer
// describe the same moment. They carry separate epochs, so one can be accepted while the other is
// turned down; a further attempt then sends both again.
template <class State>
void primeFromBox(LockedDSPStateBox<State>& stateBox, DSPProcessor& dsp, bool isBluetoothOutput, double sampleRate,
                  const std::vector<std::string>& tapAppKeys, const std::vector<int>& bufferCounts,
                  double startupFadeMs) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const State s = stateBox.snapshot();
        const bool eqApplied = applyEqualizer(dsp, s, isBluetoothOutput, sampleRate);
        const AppSlotMix mix = slotMixOf(s, tapAppKeys, bufferCounts);
        const bool mixerApplied = dsp.updateMixerShadow(s.mixerEpoch, [&](MixerShadow& p) {
            writeSlotMix(p, mix, s.captureMixerPeaks, s.warmDuckingEnabled, true);
        });
        // After a third refusal the loop simply ends, and the processor keeps the newer state it
        // already holds.
        if (eqApplied && mixerApplied) break;
    }
    dsp.updateMixerParameters(sampleRate, startupFadeMs);
}

} // namespace

void destroyProcessTaps(const std::vector<ca::AudioObjectID>& tapIDs) {
    for (ca::AudioObjectID tap : tapIDs)
        if (tap != ca::noObject) (void)ca::audioHardware().destroyProcessTap(tap);
}

StartOutput checkStartOutput(ca::AudioObjectID device, const std::string& deviceUID, bool askSubDevices) {
    StartOutput out;
    // Liveness comes first, so a dead device is reported as offline and its owner is never
    // queried.
    if (device == ca::noObject || !deviceIsAlive(device)) {
        out.refusal = StartOutput::Refusal::offline;
        return out;
    }
    const std::int32_t ownPID = ca::audioHardware().ownPID();
    // Fills in the refusal itself when it returns true, so callers just return out. A pid of zero
    // or below means nobody holds the device, and our own pid is no obstacle.
    const auto heldByOther = [&](ca::AudioObjectID d) {
        const std::int32_t pid = hogModeOwnerPID(d);
        if (pid <= 0 || pid == ownPID) return false;
        out.refusal = StartOutput::Refusal::heldExclusively;
        out.ownerPID = pid;
        return true;
    };
    if (heldByOther(device)) return out;
    std::optional<OutputAggregateTarget> target = resolveOutputAggregateTarget(device, deviceUID);
    if (!target) {
        out.refusal = StartOutput::Refusal::noActiveSubDevices;
        return out;
    }
    // The device itself was asked above, so it is skipped here. The target is moved into out after
    // this loop, which keeps it unset on every refusal.
    if (askSubDevices)
        for (ca::AudioObjectID sub : target->activeSubDeviceIDs)
            if (sub != ca::noObject && sub != device && heldByOther(sub)) return out;
    out.target = std::move(target);
    return out;
}

std::optional<double> startSampleRate(const OutputAggregateTarget& target, ca::AudioObjectID device) {
    if (std::optional<double> rate = nominalSampleRate(target.clockDeviceID)) return rate;
    return nominalSampleRate(device);
}

void PipelineStartGuard::release() {
    destroyPipelineHandles(handles_);
    // Clearing the handles keeps a second release, such as the destructor's after an explicit
    // call, from destroying the same objects twice.
    handles_ = {};
}

// The exchange leaves empty handles behind, so the destructor later finds nothing of the committed
// pipeline to destroy.
LivePipelineHandles PipelineStartGuard::commit() { return std::exchange(handles_, {}); }

CreatedTap createProcessTap(const ca::TapDescription& description) {
    auto& hw = ca::audioHardware();
    CreatedTap t;
    t.status = hw.createProcessTap(description, t.id);
    // Both the status and the id must be good. An id that comes with a failing status is still
    // destroyed, so it does not leak.
    if (t.status != ca::status::ok || t.id == ca::noObject) {
        if (t.id != ca::noObject) (void)hw.destroyProcessTap(t.id);
        t.id = ca::noObject;
        return t;
    }
    t.uid = audioObjectString(t.id, ca::selector::tapUID, ca::scope::global).value_or("");
    // The status stays ok on this path, so callers must test ok() and not the status alone.
    if (t.uid.empty()) {
        (void)hw.destroyProcessTap(t.id);
        t.id = ca::noObject;
    }
    return t;
}

// The three vectors grow together, one entry per call, so an index names the same tap in each. The
// UUID map can lack an entry when neither string parses.
void recordStartedTap(StartedTaps& taps, const CreatedTap& tap, const std::string& key,
                      const std::optional<TapFormatDetails>& format, const std::string& descriptionUUID) {
    taps.tapIDs.push_back(tap.id);
    if (auto parsed = UUID::parse(tap.uid)) taps.tapUUIDs[tap.id] = *parsed;
    else if (auto fromDescription = UUID::parse(descriptionUUID)) taps.tapUUIDs[tap.id] = *fromDescription;
    taps.tapAppKeys.push_back(key);
    // A planar stream has one buffer per channel: planar stereo records 2, interleaved stereo 1.
    // An unknown format, or a planar one reporting 0 channels, also records 1.
    const bool planar = format && format->isNonInterleaved;
    taps.tapBufferCounts.push_back(planar ? std::max(1, int(format->channels)) : 1);
}

int countDriftCompensatedTaps(const std::vector<SubTapSpec>& subTaps) {
    return int(std::count_if(subTaps.begin(), subTaps.end(),
                             [](const SubTapSpec& t) { return t.needsDriftCompensation; }));
}

double auditedPipelineRate(const AggregateFormatAudit& audit, ca::AudioObjectID aggregate, double openingRate) {
    const double rate = audit.outputFormat.sampleRate;
    // An audited rate of 0 counts as unknown. With 0 audited and 48000 nominal the result is
    // 48000; if the nominal rate cannot be read either, openingRate is returned.
    return rate > 0 ? rate : nominalSampleRate(aggregate).value_or(openingRate);
}

// Needs made.aggID set beforehand. The procedure gets dsp as a raw pointer, so the processor must
// outlive it.
CreatedIOProc createPipelineIOProc(LivePipelineHandles& made, DSPProcessor* dsp) {
    CreatedIOProc proc;
    proc.status = ca::audioHardware().createIOProcID(made.aggID, pipelineIOProc, dsp, made.ioProcID);
    proc.ok = proc.status == ca::status::ok && made.ioProcID != 0;
    return proc;
}

AppSlotMix makeRouteSlotMix(const AuthoritativeRouteDSPState& state, const std::vector<std::string>& tapAppKeys,
                            const std::vector<int>& bufferCounts) {
    AppSlotMix mix;
    // At least one slot exists even without taps; it then uses an empty key and normally ends up
    // with the defaults. Keys past maxSlots get no slot.
    mix.slotCount = int(std::clamp<std::size_t>(tapAppKeys.size(), 1, AppSlotMix::maxSlots));
    for (int i = 0; i < mix.slotCount; ++i) {
        const auto at = std::size_t(i);
        const std::string key = at < tapAppKeys.size() ? tapAppKeys[at] : std::string();
        const auto gain = state.gainByAppKey.find(key);
        mix.gains[at] = gain == state.gainByAppKey.end() ? state.defaultGain : gain->second;
        const auto trim = state.toneTrimByAppKey.find(key);
        mix.toneTrims[at] = trim == state.toneTrimByAppKey.end() ? AppToneTrim::flat() : trim->second;
        mix.bufferCounts[at] = at < bufferCounts.size() && bufferCounts[at] >= 2 ? bufferCounts[at] : 1;
        const auto ducked = state.isDuckedByAppKey.find(key);
        // Bit i stands for slot i: with slots 0 and 2 ducked the mask is 1 + 4 = 5. A key present
        // but false leaves its bit clear.
        if (ducked != state.isDuckedByAppKey.end() && ducked->second) mix.duckedMask |= 1u << i;
    }
    return mix;
}

void primePipelineDSP(LockedMainDSPStateBox& stateBox, DSPProcessor& dsp, bool isBluetoothOutput, double sampleRate,
                      const std::vector<std::string>& tapAppKeys, const std::vector<int>& bufferCounts,
                      double startupFadeMs) {
    primeFromBox(stateBox, dsp, isBluetoothOutput, sampleRate, tapAppKeys, bufferCounts, startupFadeMs);
}

void primePipelineDSP(LockedRouteDSPStateBox& stateBox, DSPProcessor& dsp, bool isBluetoothOutput, double sampleRate,
                      const std::vector<std::string>& tapAppKeys, const std::vector<int>& bufferCounts,
                      double startupFadeMs) {
    primeFromBox(stateBox, dsp, isBluetoothOutput, sampleRate, tapAppKeys, bufferCounts, startupFadeMs);
}

} // namespace tavrix
