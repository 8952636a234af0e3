// The capture-permission probe: the platform cannot be asked, so a private global tap is made
// and destroyed at once and the creation's status is the answer.
#include "Tavrix/Engine/ProcessTapEngine.hpp"

#include "Tavrix/DSP/DSPProcessor.hpp"
#include "Tavrix/Devices/DeviceFacts.hpp"

namespace tavrix {

namespace ca = coreaudio;
using ProbeStatus = AudioPermissionProbeStatus;

AudioPermissionProbeStatus classifyProbeTapCreation(ca::OSStatus status, ca::AudioObjectID tap,
                                                    bool outputAlive) {
    if (status == ca::status::ok && tap != ca::noObject) return ProbeStatus::granted;
    if (status == ca::status::permissionDenied) return ProbeStatus::needsAttention;
    if (status == ca::status::unspecified) {
        if (outputAlive) return ProbeStatus::needsAttention;
        const auto defaultOutput = systemObjectUInt32(ca::selector::defaultOutputDevice);
        return defaultOutput && deviceIsAlive(*defaultOutput) ? ProbeStatus::needsAttention : ProbeStatus::failed;
    }
    return ProbeStatus::failed;
}

void ProcessTapEngine::probeSystemAudioPermission(bool resetSuspectedSilentTap, ProbeCompletion completion) {
    SilentTapDetector& d = silentTapDetector;
    using State = SilentTapDetector::State;
    if (resetSuspectedSilentTap && d.state == State::permissionSuspectedSilentTap) {
        d.clearEvidence(false);
        if (desiredOn_) evaluateOutputDevice();
    }

    const bool suspected = d.state == State::permissionSuspectedSilentTap;
    const bool mainDelivered = mainPipeline.aggID != ca::noObject && !mainIsStarting() &&
                               !mainIsAutoStartStandby() &&
                               dsp->nonZeroInputCallbacks() != 0;
    const bool liveEvidence = mainDelivered || d.hasVerifiedLiveAudioSinceLaunch;
    if (liveEvidence && d.sessionVerifiedNonZeroSignal && !suspected && !hadTCCErrorOrSuspectedBeforeDisable) {
        completion(ProbeStatus::granted, std::nullopt);
        return;
    }

    const bool outputAlive =
        mainPipeline.targetDeviceID != ca::noObject && deviceIsAlive(mainPipeline.targetDeviceID);
    permissionProbeQueue.async([cache = &selfProcessObjectIDCache, outputAlive, suspected,
                                completion = std::move(completion)]() mutable {
        ca::AudioObjectID tap = ca::noObject;
        const ca::OSStatus status = ca::audioHardware().createProcessTap(makeProbeTapDescription(cache), tap);
        if (tap != ca::noObject) (void)ca::audioHardware().destroyProcessTap(tap);

        ProbeStatus answer = classifyProbeTapCreation(status, tap, outputAlive);
        std::optional<std::int32_t> code;
        // Taps are made and run without the permission and then deliver only silence, so a
        // made tap cannot overrule a standing suspicion; live audio or the pulse check ends it.
        if (answer == ProbeStatus::granted && suspected) answer = ProbeStatus::needsAttention;
        else if (answer != ProbeStatus::granted) code = status;
        dispatch::Queue::main().async(
            [completion = std::move(completion), answer, code] { completion(answer, code); });
    });
}

} // namespace tavrix
