#pragma once
// The processing object of one pipeline. Two sides share it and never share a lock:
//
// - the writer side (main thread, the engine's lifecycle queue) keeps the parameters as the two
//   slots it publishes (DSPParamSlot, MixerParamSlot) under writerLock and publishes each by one
//   assignment through a lock-free mailbox;
// - the render side (the pipeline's audio I/O thread only) takes the published slots at the
//   start of each cycle, renders with the slots it took, and owns everything in DSPRenderState:
//   every filter state, work buffer, ramp and counter.
//
// Every block the render touches is allocated here, at creation, for chunks of 4,096 frames;
// the render never allocates, locks or frees. Writer fields (the shadows, writer*,
// bandUUIDToKey, nextBandKey, retainedSoftStandbyWakeSource) only with writerLock held; the
// render state only on the audio thread (or while no render runs); the atomic words from
// anywhere, with the orders their comments give.

#include "Platform/Dispatch/DataOrSource.hpp"
#include "Platform/RealtimeAnnotations.hpp"
#include "Tavrix/DSP/ChunkBuffer.hpp"
#include "Tavrix/DSP/DSPParamSlot.hpp"
#include "Tavrix/DSP/DSPRenderState.hpp"
#include "Tavrix/DSP/DSPSharedWords.hpp"
#include "Tavrix/DSP/DSPTelemetry.hpp"
#include "Tavrix/DSP/DynamicBandSpec.hpp"
#include "Tavrix/DSP/LookaheadLimiter.hpp"
#include "Tavrix/DSP/OutputRouteTarget.hpp"
#include "Tavrix/DSP/OutputWriters.hpp"
#include "Tavrix/DSP/ParamMailbox.hpp"
#include "Tavrix/DSP/PassthroughInputPeak.hpp"
#include "Tavrix/DSP/PsychoacousticBassProcessor.hpp"
#include "Tavrix/DSP/SVFCoeffs.hpp"
#include "Tavrix/DSP/SlotToneSpec.hpp"
#include "Tavrix/DSP/StereoFrame.hpp"
#include "Tavrix/DSP/StreamSampleFormat.hpp"
#include "TavrixShared/Model/CrossfeedMode.hpp"
#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixShared/Model/ToneTrim.hpp"
#include "TavrixShared/Support/UUID.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace tavrix {

class SharedTelemetryRegion;
struct RenderCycle;
namespace test {
struct DSPProcessorTestAccess;
}

class DSPProcessor final {
public:
    static constexpr int maxBands = DSPCapacity::bandsPerSlot;
    static constexpr int bandFilterSlots = DSPCapacity::bandFilterSlots;
    static constexpr int maxAppSlots = DSPCapacity::appSlots;
    static constexpr int maxOutputTargets = DSPCapacity::outputTargets;
    static constexpr int chunkFrames = DSPCapacity::chunkFrames;
    static constexpr int crossfeedRingFrames = DSPCapacity::crossfeedRingFrames;
    static constexpr std::uint64_t ditherSeed = DSPRenderState::ditherSeed;
    /// The shortest rebuild fade-out wait, whatever the buffer size.
    static constexpr double minimumAcknowledgementTimeoutMs = 24;

    /// With a region (the main pipeline) the meters and spectrum go to the UI; without one
    /// (routes) to a private region of the processor's own. Either is reset for 48 kHz. A given
    /// region is not owned and must outlive the processor. Allocation failure ends the process.
    explicit DSPProcessor(SharedTelemetryRegion* sharedTelemetry = nullptr);
    ~DSPProcessor();
    DSPProcessor(const DSPProcessor&) = delete;
    DSPProcessor& operator=(const DSPProcessor&) = delete;

    // Writer side.

    /// Takes the pipeline's sample formats, the index of its first tap buffer (negative as 0),
    /// the stacked multi-output flag and up to 16 output targets (the rest dropped; none lets
    /// the render derive targets from the buffers), then publishes the mixer slot. Takes
    /// writerLock; called each time the engine has created the pipeline's I/O procedure.
    void configureFormat(StreamSampleFormat inputFormat, StreamSampleFormat outputFormat, int inputBufferOffset,
                         bool isStackedMultiOutput, std::span<const OutputRouteTarget> outputTargets = {});

    /// The mixer writers' pattern, under writerLock: a snapshot epoch below
    /// writerLastAppliedMixerEpoch is dropped (false, nothing written or published); otherwise
    /// it becomes the last applied one (none skips the test), `assign(MixerShadow&)` fills the
    /// mixer shadow, the slot invariants are restored (1...24 slots, at least one buffer each,
    /// unused slots neutral) and the mixer slot is published.
    template <class Assign> bool updateMixerShadow(std::optional<std::uint64_t> mixerEpoch, Assign&& assign) {
        std::lock_guard hold(writerLock);
        if (mixerEpoch) {
            if (*mixerEpoch < writerLastAppliedMixerEpoch) return false;
            writerLastAppliedMixerEpoch = *mixerEpoch;
        }
        assign(mixerShadow_);
        normalizeMixerShadow();
        publishMixerSlot();
        return true;
    }

    /// The same for the DSP slot against writerLastAppliedDSPEpoch, `assign(DSPParamSlot&)`
    /// and its invariants (0...32 bands, the unused ones without key, identity and inactive).
    template <class Assign> bool updateDSPShadow(std::optional<std::uint64_t> dspEpoch, Assign&& assign) {
        std::lock_guard hold(writerLock);
        if (dspEpoch) {
            if (*dspEpoch < writerLastAppliedDSPEpoch) return false;
            writerLastAppliedDSPEpoch = *dspEpoch;
        }
        assign(dspShadow_);
        normalizeDSPShadow();
        publishDSPSlot();
        return true;
    }

    /// The parameters the writer last published, for inspection while no writer runs.
    const DSPParamSlot& dspShadow() const noexcept { return dspShadow_; }
    const MixerShadow& mixerShadow() const noexcept { return mixerShadow_; }

    /// The slots the render took last (their defaults before the first take): the parameters
    /// it renders with. Audio thread, or for inspection while no render runs.
    const DSPParamSlot& takenDSP() const noexcept TAVRIX_NONBLOCKING { return dspMailbox.readerSlot(); }
    const MixerParamSlot& takenMixer() const noexcept TAVRIX_NONBLOCKING { return mixerMailbox.readerSlot(); }
    /// The render's own state, for inspection while no render runs.
    const DSPRenderState& renderState() const noexcept { return rt_; }

    // For inspection while no writer runs.
    std::uint64_t lastAppliedDSPEpoch() const noexcept { return writerLastAppliedDSPEpoch; }
    std::uint64_t lastAppliedMixerEpoch() const noexcept { return writerLastAppliedMixerEpoch; }
    /// The stable key each band id was given.
    const std::unordered_map<UUID, std::uint64_t>& bandKeyTable() const noexcept { return bandUUIDToKey; }
    const std::shared_ptr<dispatch::DataOrSource>& softStandbyWakeSource() const noexcept {
        return retainedSoftStandbyWakeSource;
    }

    // The render's counters, sampled from any thread (relaxed: they order nothing).
    std::uint64_t silentFrames() const noexcept {
        return words_.atomicSilentFrames.load(std::memory_order_relaxed);
    }
    std::uint64_t totalCallbacks() const noexcept {
        return words_.atomicTotalCallbacks.load(std::memory_order_relaxed);
    }
    std::uint64_t nonZeroInputCallbacks() const noexcept {
        return words_.atomicNonZeroInputCallbacks.load(std::memory_order_relaxed);
    }
    std::uint64_t exactZeroInputCallbacks() const noexcept {
        return words_.atomicExactZeroInputCallbacks.load(std::memory_order_relaxed);
    }
    /// The largest input activity since the counters were last cleared.
    float maxInputPeak() const noexcept {
        return std::bit_cast<float>(words_.atomicMaxPeakBits.load(std::memory_order_relaxed));
    }
    double lookaheadLatencyMs() const noexcept {
        return std::bit_cast<double>(words_.atomicLookaheadLatencyBits.load(std::memory_order_relaxed));
    }
    std::uint32_t lookaheadSamples() const noexcept {
        return words_.atomicLookaheadSamples.load(std::memory_order_relaxed);
    }
    /// The slots whose peak passed 0.005 since the last take, cleared by the take.
    std::uint32_t takeRecentPeakSlotMask() noexcept {
        return words_.atomicCoreRecentPeakSlotMask.exchange(0, std::memory_order_relaxed);
    }
    /// Arms (or disarms) the wake the render fires once when it next hears signal.
    void setSoftStandbyWakeArmed(bool armed) noexcept {
        words_.atomicSoftStandbyWakeArmed.store(armed ? 1 : 0, std::memory_order_relaxed);
    }
    /// The shared words themselves, for inspection while no render runs.
    const DSPSharedWords& sharedWords() const noexcept { return words_; }

    /// Compiles the effective preset and the switches around it into the DSP shadow slot and
    /// publishes it: loudness and Quick EQ shelves, master and balance gains, the solo
    /// audition or the band list with stable band keys, bass and crossfeed settings. A rate
    /// more than 1 Hz from the one the tones were designed for also redesigns the tones and
    /// the warm-ducking filter. Absent software master values keep the previous ones; an
    /// absent epoch skips the epoch test. False, with nothing written, when the epoch is below
    /// the last applied one. Takes writerLock; main thread.
    bool updateEQParameters(const EQPreset& preset, bool eqBypass, std::optional<UUID> soloBandID,
                            bool captureSpectrum, bool isBluetoothOutput, std::optional<CrossfeedMode> crossfeed,
                            double sampleRate, double loudnessAmount, const QuickEQOffset& quickEQOffset,
                            double defaultBassMagicCutoffHz, std::optional<double> softwareMasterGain,
                            std::optional<bool> softwareMasterMuted, std::optional<std::uint64_t> epoch);

    /// The software master alone, under writerLock: unless `force`, an epoch below
    /// writerLastAppliedDSPEpoch is refused (false, nothing written); otherwise it becomes the
    /// last applied one. The gain (not finite as 1, clamped to 0...1) and the mute go to the
    /// shadows and the DSP slot is published. Main thread.
    bool setSoftwareMaster(bool muted, std::uint64_t epoch, bool force, double gain);
    /// The peaks of the first min(count, 24) slots since the last take, each taken by atomic
    /// exchange with 0, so the render starts accumulating anew; empty for a count of 0 or less.
    /// Main thread.
    std::vector<float> takeSlotPeaks(int count);

    /// Prepares a start or restart of the I/O procedure at a rate (clamped; 48 kHz when not
    /// finite) with a startup fade (2.5...25 ms): redesigns the tones and the warm-ducking
    /// filter, raises the reset and snap epochs, publishes both slots, then clears the
    /// telemetry and handshake words for a clean run. The equalizer coefficients stay those
    /// of the last updateEQParameters. Takes writerLock; lifecycle queue or main thread,
    /// while the I/O procedure is stopped.
    void updateMixerParameters(double sampleRate, double startupFadeMs);

    /// Publishes the engine's soft-standby wake source to the render (and keeps it alive).
    /// Takes writerLock.
    void installSoftStandbyWakeSource(std::shared_ptr<dispatch::DataOrSource> source);
    /// Disarms, unpublishes and drops the source. Takes writerLock; only once the I/O
    /// procedure has stopped, since a render may hold the address for the rest of its cycle.
    void removeSoftStandbyWakeSource();

    // Lifecycle side: the fade-out before a pipeline is torn down.

    /// Clears the completion word, then raises the request the render fades out on.
    void beginRebuildFadeOut() noexcept;
    /// Returns once the render has completed its rebuild fade-out or the time is up, polling
    /// every 2 ms on the dispatch uptime clock (the render can only store a word, not signal);
    /// at once when the render has not run since the counters were cleared or has already
    /// acknowledged. A timeout below 5 ms counts as 4 ms. No result: the caller proceeds the
    /// same way either way. Lifecycle queue; never the main thread while audio plays.
    void waitForRenderAcknowledgement(double timeoutMs);
    /// One and a half I/O periods of the current buffer size, and never less than 24 ms: the
    /// render must get at least one whole cycle after the request to fade out in.
    static double rebuildFadeOutTimeoutMs(std::uint32_t bufferFrames, double sampleRate) noexcept;
    /// beginRebuildFadeOut, then the wait for rebuildFadeOutTimeoutMs.
    void fadeOutForRebuild(std::uint32_t bufferFrames, double sampleRate);

    // Render side: the audio thread only.

    /// Adopts a pending DSP slot, then a pending mixer slot, with their side effects (reset,
    /// rate change, snaps). One relaxed load per mailbox when nothing is pending.
    void takePendingDSPSlot() noexcept TAVRIX_NONBLOCKING;
    /// Recomputes every rate-dependent field for a rate (clamped; 48 kHz when not finite).
    /// `force` makes the limiter reconfigure and reset even at an unchanged rate.
    void applySampleRate(bool force, double sampleRate) noexcept TAVRIX_NONBLOCKING;
    /// The full reset a new reset epoch triggers.
    void resetRenderState(double sampleRate, double startupFadeMs) noexcept TAVRIX_NONBLOCKING;
    /// For a cycle that heard signal: disarms the soft-standby wake and, when it was armed and
    /// a source is published, merges 1 into the source. Fires once per arming.
    void signalSoftStandbyWakeIfArmed() noexcept TAVRIX_NONBLOCKING;

    /// One I/O cycle: takes the newest parameters, mixes the taps of `inputData` into stereo,
    /// runs the chain, the bypass crossfade, the fades and the limiter, writes every output
    /// target of `outputData` in the device's format and publishes meters, spectrum and
    /// counters. Absent output: nothing at all happens. Unusable input, formats or targets:
    /// the output is zeroed. Expects flush-to-zero and denormals-are-zero to be set.
    void render(const AudioBufferList* inputData, AudioBufferList* outputData) noexcept TAVRIX_NONBLOCKING;
    /// The I/O procedure's call: render with flush-to-zero and denormals-are-zero set for the
    /// call (where the processor has them) and the caller's control word restored afterwards.
    void renderWithDenormalsFlushed(const AudioBufferList* inputData, AudioBufferList* outputData) noexcept
        TAVRIX_NONBLOCKING;

    // Render stages, called by render once per chunk of at most 4,096 frames.

    /// The application mix of frames offset..offset+n-1 into mixScratch (ducked slots through
    /// bgDuckScratch and the warm-ducking low-pass), with slot gain ramps, slot tones and, when
    /// capturePeaks, the slot peaks in localSlotPeaks.
    void mixSlots(const AudioBufferList& input, int start, int slots, bool planarSingleSlot, StreamSampleFormat format,
                  int bytesPerSample, int offset, int n, bool capturePeaks) noexcept TAVRIX_NONBLOCKING;
    /// The slot's three tone bands over the first frameCount frames of slotToneWorkBuf.
    void processSlotTone(int slot, int frameCount) noexcept TAVRIX_NONBLOCKING;
    /// Every filter slot of activeSlotMask over stereoWorkBuf, lowest slot first: gliding,
    /// ringing down and freeing removed bands, dynamic bands once per control block.
    void processBandCascade(int frameCount) noexcept TAVRIX_NONBLOCKING;
    /// Quick EQ's three filters, then the two loudness shelves; each a no-op unless running.
    void processQuickEQ(int frameCount) noexcept TAVRIX_NONBLOCKING;
    void processLoudness(int frameCount) noexcept TAVRIX_NONBLOCKING;
    /// The headphone crossfeed; a no-op unless cfRunning.
    void processCrossfeed(int frameCount) noexcept TAVRIX_NONBLOCKING;

    // Take-side application: from takePendingDSPSlot only, in this order for a DSP slot
    // (bands, Quick EQ, loudness, bass, crossfeed) and for a mixer slot (tones, warm ducking).
    void applyBandParameters(const DSPParamSlot& slot, bool snap) noexcept TAVRIX_NONBLOCKING;
    void applyQuickEQParameters(const DSPParamSlot& slot, bool active, bool snap) noexcept TAVRIX_NONBLOCKING;
    void applyLoudnessParameters(const DSPParamSlot& slot, bool active, bool snap) noexcept TAVRIX_NONBLOCKING;
    void applyBassParameters(bool snap, double amount, double cutoffHz) noexcept TAVRIX_NONBLOCKING;
    /// Crossfeed at once to a mode's gains (a snap).
    void setCrossfeedAtOnce(CrossfeedMode mode) noexcept TAVRIX_NONBLOCKING;
    /// Crossfeed gliding to a mode's gains over cfRampSamples.
    void retargetCrossfeed(CrossfeedMode mode) noexcept TAVRIX_NONBLOCKING;
    void applySlotTone(int index, const SlotToneSpec& spec, bool snap) noexcept TAVRIX_NONBLOCKING;
    void applyWarmDuckingParameters(const MixerParamSlot& slot, bool snap) noexcept TAVRIX_NONBLOCKING;

    /// Runs the ducked slots' sub-mix in bgDuckScratch through the warm-ducking low-pass and
    /// adds it into mixScratch (non-finite samples count as 0). Ends the path when a fade-out
    /// has finished. Once per chunk while bgDuckRunning; frameCount at most 4,096.
    void processWarmDucking(int frameCount) noexcept TAVRIX_NONBLOCKING;

    /// The loudest input sample, over frames startFrame...startFrame+frameCount-1, that reaches
    /// the output without passing through the mix: extra mono input buffers copied to unused
    /// output buffers (bufferPassthrough, equal formats only) and extra channels of the first
    /// tap buffer (channelPassthrough). Exact only below 1e-4, where the scan stops. Audio
    /// thread; allocates nothing.
    template <AudioBufferListLike BufferList>
    float passthroughInputPeak(const BufferList& inputBuffers, const BufferList& outputBuffers,
                               int inputBufferOffset, StreamSampleFormat inputFormat,
                               StreamSampleFormat outputFormat, int inputBytesPerSample,
                               const OutputRouteTarget* targets, int targetCount, std::uint64_t targetBufferMask,
                               int startFrame, int frameCount, bool bufferPassthrough,
                               bool channelPassthrough) const noexcept TAVRIX_NONBLOCKING {
        return measurePassthroughInputPeak(inputBuffers, outputBuffers,
                                           {inputBufferOffset, inputFormat, outputFormat, inputBytesPerSample,
                                            targets, targetCount, targetBufferMask, startFrame, frameCount,
                                            bufferPassthrough, channelPassthrough});
    }

    /// The meters and spectrum sink chosen at creation.
    DSPTelemetry& telemetry() noexcept TAVRIX_NONBLOCKING { return telemetry_; }
    /// The region the meters go to: the one given at creation, else the processor's own.
    const SharedTelemetryRegion& telemetryRegion() const noexcept { return telemetry_.region(); }

private:
    friend struct test::DSPProcessorTestAccess;

    // Writer fields (writerLock).

    std::mutex writerLock;
    std::uint64_t writerLastAppliedDSPEpoch = 0;
    std::uint64_t writerLastAppliedMixerEpoch = 0;
    ParamMailbox<DSPParamSlot> dspMailbox;
    ParamMailbox<MixerParamSlot> mixerMailbox;
    /// Stable key of each band id (key 0 never names a band).
    std::unordered_map<UUID, std::uint64_t> bandUUIDToKey;
    std::uint64_t nextBandKey = 2;
    /// Keeps the soft-standby wake source alive while its address is published in
    /// atomicSoftStandbyWakeSourceBits.
    std::shared_ptr<dispatch::DataOrSource> retainedSoftStandbyWakeSource;

    void normalizeMixerShadow() noexcept;
    void normalizeDSPShadow() noexcept;
    /// The shadow into the writer's slot, exchanged in. writerLock held.
    void publishDSPSlot() noexcept;
    void publishMixerSlot() noexcept;
    /// The stable key of a band id, handed out on first use. writerLock held.
    std::uint64_t bandKey(const UUID& id);
    /// The tone specs of every slot and the warm-ducking filter at the shadow's tone rate.
    /// writerLock held.
    void redesignTonesForToneSampleRate();
    void applyTakenDSPSlot(const DSPParamSlot& slot) noexcept TAVRIX_NONBLOCKING;
    void applyTakenMixerSlot(const MixerParamSlot& slot) noexcept TAVRIX_NONBLOCKING;
    void applyRateConstants(double sampleRate) noexcept TAVRIX_NONBLOCKING;
    /// The parked state of a completed bypass: every stage cleared and out of the path.
    void parkChain() noexcept TAVRIX_NONBLOCKING;
    void releaseAllBandSlots() noexcept TAVRIX_NONBLOCKING;
    void releaseBandSlot(int s) noexcept TAVRIX_NONBLOCKING;
    void clearPublishedDynamicBandDeltas() noexcept TAVRIX_NONBLOCKING;
    void stopBassProcessor() noexcept TAVRIX_NONBLOCKING;
    void resetQuickEQAndLoudness() noexcept TAVRIX_NONBLOCKING;
    void resetCrossfeed() noexcept TAVRIX_NONBLOCKING;
    /// The silence gate's one-time clear of every processing state.
    void resetForSilence() noexcept TAVRIX_NONBLOCKING;
    /// The end of a bypass fade: the chain cleared and out of the path.
    void parkAfterBypass() noexcept TAVRIX_NONBLOCKING;
    /// This cycle's dynamic band deltas to the telemetry, or all cleared when `clear`.
    void publishDynamicBandDeltas(bool clear) noexcept TAVRIX_NONBLOCKING;

    // The render's stages, in the order of a cycle (DSPProcessor+Render.cpp for the cycle,
    // DSPProcessor+RenderChunk.cpp for each chunk). A stage returning false has ended the cycle
    // (its output zeroed where the cycle calls for it).

    void takeRenderParameters(RenderCycle& c) noexcept TAVRIX_NONBLOCKING;
    bool openInputWindow(RenderCycle& c) noexcept TAVRIX_NONBLOCKING;
    bool resolveOutputTargets(RenderCycle& c) noexcept TAVRIX_NONBLOCKING;
    bool resolveSlotsAndFrames(RenderCycle& c) noexcept TAVRIX_NONBLOCKING;
    void beginCycleAccumulators(RenderCycle& c) noexcept TAVRIX_NONBLOCKING;

    /// Mix, gate, input stage, chain, crossfade, fades, limiter and write-out of one chunk.
    void renderChunk(RenderCycle& c, int offset, int n) noexcept TAVRIX_NONBLOCKING;
    /// The chunk's mix: the input buffer itself for a single unity float32 stereo tap, else mixScratch.
    const float* mixChunk(const RenderCycle& c, int offset, int n) noexcept TAVRIX_NONBLOCKING;
    double chunkActivity(RenderCycle& c, const float* mix, int offset, int n) noexcept TAVRIX_NONBLOCKING;
    /// True when the chunk took the silence gate (output zeroed, nothing else runs).
    bool takeSilenceGate(RenderCycle& c, double activity, int offset, int n) noexcept TAVRIX_NONBLOCKING;
    struct MasterGainsSettled {
        bool master = false;
        bool software = false;
    };
    MasterGainsSettled settleMasterGains(const RenderCycle& c) noexcept TAVRIX_NONBLOCKING;
    /// Whether the limiter is wanted; switches the look-ahead delay path where it may.
    bool chooseLimiterAndDelayPath() noexcept TAVRIX_NONBLOCKING;
    void writeDirectOutput(RenderCycle& c, const float* mix, int offset, int n) noexcept TAVRIX_NONBLOCKING;
    void loadParkedInput(const RenderCycle& c, const float* mix, int offset, int n) noexcept TAVRIX_NONBLOCKING;
    void runInputStage(const float* mix, int n, bool gainsSettled) noexcept TAVRIX_NONBLOCKING;
    void runChain(RenderCycle& c, int n) noexcept TAVRIX_NONBLOCKING;
    void crossfadeBypass(int n) noexcept TAVRIX_NONBLOCKING;
    void applyStartupFade(int n) noexcept TAVRIX_NONBLOCKING;
    void captureSpectrum(RenderCycle& c, int n, bool swSettled) noexcept TAVRIX_NONBLOCKING;
    void applySoftwareMasterGain(const RenderCycle& c, int n, bool swSettled) noexcept TAVRIX_NONBLOCKING;
    void applyRebuildFadeOut(int n) noexcept TAVRIX_NONBLOCKING;
    void countSilence(double activity, int n) noexcept TAVRIX_NONBLOCKING;
    void acknowledgeRebuildFadeOut() noexcept TAVRIX_NONBLOCKING;

    void publishSpectrum(const RenderCycle& c) noexcept TAVRIX_NONBLOCKING;
    /// Output buffers no target writes: the input buffer of the same index, or zeroes.
    void passExtraOutputBuffers(const RenderCycle& c) noexcept TAVRIX_NONBLOCKING;
    void zeroOutputTails(const RenderCycle& c, bool allGated) noexcept TAVRIX_NONBLOCKING;
    void publishCycleCounters(const RenderCycle& c) noexcept TAVRIX_NONBLOCKING;
    void publishCycleMeters(const RenderCycle& c, bool allGated) noexcept TAVRIX_NONBLOCKING;

    DSPRenderState rt_;
    DSPSharedWords words_;

    /// Writer side (writerLock): what the next publish hands over, already within the slots'
    /// invariants, so a publish is one assignment.
    DSPParamSlot dspShadow_;
    MixerShadow mixerShadow_;

    /// The region of a processor created without one.
    std::unique_ptr<SharedTelemetryRegion> ownTelemetryRegion_;
    DSPTelemetry telemetry_;
};

} // namespace tavrix
