// The editor's meter clock: which timer drives the tick, the idle probe that replaces it while
// the audio is quiet, the tick that turns region values into telemetry frames, the visibility
// setters and teardown.

#include "Platform/Dispatch/Clock.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TavrixUI/Store/EditorMeterBallistics.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

constexpr double silentPeak = 0.0001;
constexpr double meterFloorDB = LiveTelemetryFrame::floorDB;
constexpr double clipHoldSeconds = 1.5;
constexpr double dynamicPublishInterval = 0.042;
constexpr int spectrumCopyAttempts = 4;

// An amplitude of 0.5 gives about -6.02 dB. Zero, negative and NaN peaks all fail the comparison
// and read as the floor, so the logarithm never receives them.
double peakDB(float p) { return p > silentPeak ? std::max(20 * std::log10(double(p)), meterFloorDB) : meterFloorDB; }

bool anyAbove(const std::vector<float>& values, float limit) {
    return std::any_of(values.begin(), values.end(), [limit](float v) { return v > limit; });
}

// Moves to `value` only when it is more than `threshold` away, or lands on `rest` from elsewhere.
void moveBeyond(double& field, double value, double threshold, bool landsOnRest) {
    // The distance is measured from the stored value, not from the last reading, so slow drift
    // still gets through once it adds up. With a threshold of 0.15 and a field at -20.0, a value
    // of -20.1 is held back and -20.2 is stored.
    if (std::fabs(value - field) > threshold || landsOnRest) field = value;
}

} // namespace

EQStore::~EQStore() {
    cancelTimer(uiTimer_);
    cancelTimer(uiIdleProbeTimer_);
    cancelTimer(popoverMeterTimer_);
}

// Seconds between ticks. Zero for stopped is not a usable period: a stopped timer is cancelled
// instead of being scheduled.
double EQStore::interval(MeterTimerMode mode) {
    switch (mode) {
    case MeterTimerMode::foregroundFast: return 1.0 / 60;
    case MeterTimerMode::backgroundLowPower: return 1.0 / 12;
    case MeterTimerMode::popoverActive: return 1.0 / 30;
    case MeterTimerMode::idle: return 0.25;
    case MeterTimerMode::stopped: break;
    }
    return 0;
}

double EQStore::leeway(MeterTimerMode mode) {
    switch (mode) {
    case MeterTimerMode::foregroundFast: return meterLeewayForegroundFast.count();
    case MeterTimerMode::backgroundLowPower: return meterLeewayBackgroundLowPower.count();
    case MeterTimerMode::popoverActive: return meterLeewayPopoverActive.count();
    case MeterTimerMode::idle: return meterLeewayIdle.count();
    case MeterTimerMode::stopped: break;
    }
    return 0;
}

// Also used on a timer that already runs, which is how a mode change alters the rate without
// building a new source.
void EQStore::scheduleTimer(dispatch::TimerSource& timer, MeterTimerMode mode) {
    timer.schedule(interval(mode), interval(mode), leeway(mode));
}

// Returns a timer that is neither scheduled nor resumed; the caller does both. The handler holds
// only a weak reference to liveness_, so a tick delivered after the store is gone finds nothing to
// lock and does nothing. onTick is a plain function pointer, so a callback cannot capture the
// store and has to use the reference it is given.
std::shared_ptr<dispatch::TimerSource> EQStore::makeMainTimer(void (*onTick)(EQStore&)) {
    auto timer = dispatch::TimerSource::create(dispatch::Queue::main());
    timer->setEventHandler([weak = std::weak_ptr<EQStore*>(liveness_), onTick] {
        if (auto store = weak.lock()) onTick(**store);
    });
    return timer;
}

// Takes the member by reference and leaves it null, because the start methods read a null pointer
// as "not running". A timer that is already null is accepted.
void EQStore::cancelTimer(std::shared_ptr<dispatch::TimerSource>& timer) {
    if (timer) timer->cancel();
    timer.reset();
}

// The mode has to go back to stopped together with the timer, since popoverMeterTick reads it to
// decide who takes the stereo meter. A zero uptime tells the next tick that there is no earlier
// tick to measure from.
void EQStore::cancelUITimer() {
    cancelTimer(uiTimer_);
    uiTimerMode_ = MeterTimerMode::stopped;
    lastUITimerTickUptime_ = 0;
}

// A visible editor whose telemetry is not yet silent keeps a driver even with the engine off, so
// the levels can still fall to rest. Once the telemetry is silent, the cached on flag and the
// cached engine state must both hold.
EditorRefreshDriver EQStore::editorRefreshDriver() const {
    if (!isEditorOpen_ || isEditorOccludedOrHidden_) return EditorRefreshDriver::none;
    if (telemetry_.isSilentState && !(cachedIsOn() && cachedEngineActive())) return EditorRefreshDriver::none;
    return isEditorKeyWindow_ ? EditorRefreshDriver::fast : EditorRefreshDriver::background;
}

void EQStore::ensureUITimer(MeterTimerMode mode) {
    if (uiTimer_ && uiTimerMode_ == mode) return;
    uiTimerMode_ = mode;
    // An existing source is only rescheduled here; it was resumed when it was created.
    if (uiTimer_) {
        scheduleTimer(*uiTimer_, mode);
        return;
    }
    uiTimer_ = makeMainTimer([](EQStore& store) { store.uiTick(std::nullopt); });
    scheduleTimer(*uiTimer_, mode);
    uiTimer_->resume();
}

void EQStore::startEditorTick(EditorRefreshDriver driver) {
    if (!isEditorOpen_ || isEditorOccludedOrHidden_ || driver == EditorRefreshDriver::none) return;
    // Cleared even when the timer already runs in the wanted mode, so the next tick does not count
    // the time before this call as elapsed.
    lastUITimerTickUptime_ = 0;
    ensureUITimer(driver == EditorRefreshDriver::fast ? MeterTimerMode::foregroundFast
                                                      : MeterTimerMode::backgroundLowPower);
}

// Chooses between no timer, the idle probe and the full tick, and is called again whenever
// visibility or the key window changes. The probe and the tick replace each other: each branch
// cancels the other's timer before starting its own.
void EQStore::reevaluateUITimer() {
    const EditorRefreshDriver desired = editorRefreshDriver();
    if (desired == EditorRefreshDriver::none) {
        // The analyzer and telemetry are reset only if the editor is closed or hidden. A visible
        // editor that is merely silent keeps its frame.
        stopUITimer(!isEditorOpen_ || isEditorOccludedOrHidden_, !isEditorOpen_);
        return;
    }
    // No spectrum in the background.
    if (desired == EditorRefreshDriver::background) lazyAnalyzer_.release();
    const bool engineRunning = isOn() && isEngineRunning(engineState());
    if (telemetry_.isSilentState && engineRunning) {
        cancelUITimer();
        startIdleProbe();
        // Checks at once in the key window, so sound that is already playing does not wait up to
        // 0.25 s for the first probe tick.
        if (desired == EditorRefreshDriver::fast) idleProbeCheck();
        return;
    }
    cancelTimer(uiIdleProbeTimer_);
    startEditorTick(desired);
}

void EQStore::startIdleProbe() {
    if (!isEditorOpen_ || isEditorOccludedOrHidden_ || uiIdleProbeTimer_) return;
    uiIdleProbeTimer_ = makeMainTimer([](EQStore& store) { store.idleProbeCheck(); });
    scheduleTimer(*uiIdleProbeTimer_, MeterTimerMode::idle);
    uiIdleProbeTimer_->resume();
}

// Looks for a reason to restart the full tick. It peeks at the stereo meter rather than using the
// read-and-reset call, leaving the peaks for the uiTick it may start. If the editor, engine or
// region is unavailable, the probe cancels itself and needs startIdleProbe to run again.
void EQStore::idleProbeCheck() {
    const EditorRefreshDriver desired = editorRefreshDriver();
    const SharedTelemetryRegion* region = sharedTelemetry_.get();
    if (!isEditorOpen_ || isEditorOccludedOrHidden_ || !isOn() || !isEngineRunning(engineState()) || !region ||
        desired == EditorRefreshDriver::none) {
        cancelTimer(uiIdleProbeTimer_);
        return;
    }
    const auto meter = region->peekStereoMeterSnapshot();
    const uint64_t cursor = region->spectrumWriteCursor();
    // One raised value is enough. A minGain of 0.999 is about -0.009 dB, so even slight limiting
    // wakes the tick.
    const bool signal = meter.outPeak > silentPeak || meter.outPeakLeft > silentPeak ||
                        meter.outPeakRight > silentPeak || meter.bassMagicActivity > 0.001f ||
                        meter.minGain < 0.999f || meter.clipped;
    // A cursor equal to the last consumed one means that no new samples arrived, so old data alone
    // cannot wake the editor.
    const bool freshSpectrum = desired == EditorRefreshDriver::fast && spectrumEnabled() &&
                               region->hasLiveSpectrumData() && cursor != lastConsumedSpectrumCursor_;
    if (!signal && !freshSpectrum) return;
    cancelTimer(uiIdleProbeTimer_);
    startEditorTick(desired);
}

// Reads frame(), whereas the tick works from latestFrame(). The reset calls combine it with the
// dynamic-band flag, so deltas left in that frame still count after the last dynamic band is gone.
bool EQStore::publishedHasDynamicDelta() const {
    const auto& deltas = telemetry_.frame().dynamicBandDeltasDB;
    return std::any_of(deltas.begin(), deltas.end(), [](float d) { return std::fabs(d) > 0.001f; });
}

// Stops both the tick and the probe in every case. Without resetAnalyzer the last telemetry frame
// and the analyzer stay as they are.
void EQStore::stopUITimer(bool resetAnalyzer, bool) {
    cancelTimer(uiIdleProbeTimer_);
    cancelUITimer();
    if (!resetAnalyzer) return;
    lazyAnalyzer_.reset();
    // Marks everything written so far as consumed, so a later start waits for newer samples
    // instead of analyzing old ones.
    lastConsumedSpectrumCursor_ = sharedTelemetry_ ? sharedTelemetry_->spectrumWriteCursor() : 0;
    telemetry_.resetToSilence(isEditorOpen_ && !isEditorOccludedOrHidden_ && !isEditorKeyWindow_,
                             cachedHasAnyDynamicBand() || publishedHasDynamicDelta());
}

// The view is held weakly, so the store does not keep it alive. Setting the same view again still
// re-evaluates the timer, while a null view is stored without touching the timers.
void EQStore::setEditorDisplayLinkHost(std::shared_ptr<const void> view) {
    const std::shared_ptr<const void> old = editorDisplayLinkHostView_.lock();
    if (old == view && view) {
        if (isEditorOpen_ && !isEditorOccludedOrHidden_) reevaluateUITimer();
        return;
    }
    editorDisplayLinkHostView_ = view;
    if (!view) return;
    if (isEditorOpen_ && !isEditorOccludedOrHidden_) reevaluateUITimer();
}

void EQStore::rebuildDisplayLink() {
    if (editorDisplayLinkHostView_.expired()) return;
    if (isEditorOpen_ && !isEditorOccludedOrHidden_) reevaluateUITimer();
}

// Runs one meter step: take the region's values, apply the ballistics, decide whether anything is
// still live, then commit a frame holding only changes large enough to matter. With the engine
// stopped, the reading keeps its defaults and the ticks go on until the levels have come to rest.
void EQStore::uiTick(std::optional<double> frameInterval) {
    if (!isEditorOpen_ || isEditorOccludedOrHidden_) return stopUITimer(false, false);
    const bool running = cachedEngineActive() && cachedIsOn();
    if (telemetry_.isSilentState && !running) return stopUITimer(false, false);

    const double now = dispatch::uptime();
    const bool key = isEditorKeyWindow_;
    const double dt = EditorMeterBallistics::tickInterval(
        lastUITimerTickUptime_ > 0 ? std::optional<double>(now - lastUITimerTickUptime_) : std::nullopt, frameInterval, key);
    lastUITimerTickUptime_ = now;

    const LiveTelemetryFrame& old = telemetry_.latestFrame();
    SharedTelemetryRegion* region = sharedTelemetry_.get();

    EditorMeterReading reading;
    float rawMono = 0;
    bool freshClip = false;
    if (running && region) {
        // This read clears the meter, so a second reader would miss these peaks. popoverMeterTick
        // therefore leaves the stereo meter alone while this tick runs.
        const auto meter = region->readAndResetStereoMeter();
        reading.monoDB = peakDB(meter.outPeak);
        reading.leftDB = peakDB(meter.outPeakLeft);
        reading.rightDB = peakDB(meter.outPeakRight);
        reading.minGain = meter.minGain;
        reading.bassMagicActivity = meter.bassMagicActivity;
        freshClip = meter.clipped;
        rawMono = meter.outPeak;
    }

    // With the limiter switched off the engine still guards apps boosted past 100 %; the meter
    // speaks for the limiter the user switches, so it reads no reduction then.
    const EditorMeterLevels meters = EditorMeterBallistics::next(old, reading, preset().effectiveLimiterEnabled(), dt);
    const double monoDB = meters.monoDB, leftDB = meters.leftDB, rightDB = meters.rightDB;
    const double gainReduction = meters.gainReductionDB;
    const double activity = meters.bassMagicActivity;

    bool clipLight = false;
    // Each new clip restarts the hold: a clip at 10.0 s lights until 11.5 s, and another at 11.0 s
    // extends that to 12.5 s.
    if (freshClip) {
        clipClearAtUptime_ = now + clipHoldSeconds;
        clipLight = true;
    } else if (old.clippedHold) {
        clipLight = now < clipClearAtUptime_;
    }

    const bool tracking = running && cachedHasAnyDynamicBand();
    bool dynamicActivity = false;
    if (tracking && region) {
        region->readDynamicBandDeltas(dynamicDeltaScratch_);
        dynamicActivity = std::any_of(dynamicDeltaScratch_.begin(), dynamicDeltaScratch_.end(),
                                      [](float d) { return std::fabs(d) > 0.02f; });
    } else {
        // Zeros rather than stale deltas, so the comparison further down sees each band drop and
        // clears it from the frame.
        std::fill(dynamicDeltaScratch_.begin(), dynamicDeltaScratch_.end(), 0.0f);
    }

    std::optional<SpectrumLevels> bins;
    if (cachedSpectrumEnabled() && key && running && region &&
        (rawMono > silentPeak || region->hasLiveSpectrumData() || !telemetry_.isSilentState)) {
        // Taken before the samples are copied. If the writer moves on meanwhile, the next tick
        // sees a different cursor and reads again.
        const uint64_t cursor = region->spectrumWriteCursor();
        if (cursor != lastConsumedSpectrumCursor_) {
            SpectrumAnalyzer& analyzer = lazyAnalyzer_.analyzer(SpectrumTilt::pink);
            if (region->readLatestSpectrumSamples(lazyAnalyzer_.sampleScratch, spectrumCopyAttempts)) {
                lastConsumedSpectrumCursor_ = cursor;
                bins = analyzer.analyze(lazyAnalyzer_.sampleScratch, std::nullopt, region->sampleRate(), dt);
            } else {
                // The copy failed, so the cursor is not marked as consumed and the next tick
                // retries. Until then the analyzer smooths without new input.
                bins = analyzer.smooth(std::nullopt, dt);
            }
        } else if (lazyAnalyzer_.hasAnalyzer() && !telemetry_.isSilentState) {
            bins = lazyAnalyzer_.analyzer(SpectrumTilt::pink).smooth(std::nullopt, dt);
        }
    }
    if (!running && !telemetry_.isSilentState) lazyAnalyzer_.reset();

    const bool live = monoDB > -59.5 || leftDB > -59.5 || rightDB > -59.5 || std::fabs(gainReduction) >= 0.01 ||
                      activity >= 0.005 || clipLight || dynamicActivity || (bins && bins->peak >= 0.002f);
    // Silence is written once, guarded by isSilentState. A running engine then gets the cheaper
    // idle probe, which can notice sound returning; a stopped one gets no timer at all.
    if (!live) {
        if (!telemetry_.isSilentState)
            telemetry_.resetToSilence(!key, cachedHasAnyDynamicBand() || publishedHasDynamicDelta());
        if (running) {
            cancelUITimer();
            startIdleProbe();
        } else {
            stopUITimer(false, false);
        }
        return;
    }

    telemetry_.isSilentState = false;
    // The comparisons below read old while next is being changed, so they rely on draft() giving a
    // different object from latestFrame().
    LiveTelemetryFrame& next = telemetry_.draft();
    next = old;
    const double peakThreshold = key ? 0.15 : 0.35;
    auto movePeak = [peakThreshold](double& field, double value) {
        // Lets the last small step through. In the background, -59.8 to -60 is a move of only 0.2
        // dB, below the 0.35 threshold, and the bar would otherwise stop just above rest.
        moveBeyond(field, value, peakThreshold, value <= -59.9 && field > -59.9);
    };
    movePeak(next.peakDB, monoDB);
    movePeak(next.peakLeftDB, leftDB);
    movePeak(next.peakRightDB, rightDB);
    moveBeyond(next.limiterGR, gainReduction, 0.08, gainReduction == 0 && next.limiterGR != 0);
    moveBeyond(next.bassMagicActivity, activity, 0.015, activity == 0 && next.bassMagicActivity != 0);
    next.clippedHold = clipLight;

    bool deltasChanged = false;
    bool firstChangeDropsToZero = false;
    // One changed band is enough to end the scan, since the whole vector is copied afterwards.
    // Bands absent from the old frame count as zero.
    for (std::size_t i = 0; i < dynamicDeltaScratch_.size(); ++i) {
        const float previous = i < old.dynamicBandDeltasDB.size() ? old.dynamicBandDeltasDB[i] : 0.0f;
        const float value = dynamicDeltaScratch_[i];
        const bool drops = value == 0 && previous != 0;
        if (std::fabs(value - previous) > 0.1f || drops) {
            deltasChanged = true;
            firstChangeDropsToZero = drops;
            break;
        }
    }
    if (deltasChanged) next.dynamicBandDeltasDB = dynamicDeltaScratch_;

    if (bins) {
        const auto& levels = bins->levels;
        bool changed = levels.size() != old.spectrumBins.size();
        // The size test comes first and ends the loop before it starts, so old.spectrumBins is
        // indexed only when both sizes match.
        for (std::size_t i = 0; !changed && i < levels.size(); ++i)
            changed = std::fabs(levels[i] - old.spectrumBins[i]) > 0.004f || (levels[i] == 0 && old.spectrumBins[i] != 0);
        if (changed) {
            next.spectrumBins.assign(levels.begin(), levels.end());
            ++next.spectrumGeneration;
        }
    } else if (!key && anyAbove(old.spectrumBins, 0)) {
        next.spectrumBins.assign(LiveTelemetryFrame::spectrumBinCount, 0.0f);
        ++next.spectrumGeneration;
    }
    next.isBackgroundLowPower = !key;

    // The view tree is refreshed only for dynamic-gain readouts, and at most every 0.042 s
    // except when a band's delta drops to zero.
    const bool publish = tracking && deltasChanged &&
                         (firstChangeDropsToZero || now - lastDynamicViewPublishUptime_ >= dynamicPublishInterval);
    if (publish) lastDynamicViewPublishUptime_ = now;
    telemetry_.commit(next, publish);
}

void EQStore::clearSpectrumFrame() {
    if (!anyAbove(telemetry_.latestFrame().spectrumBins, 0)) return;
    LiveTelemetryFrame cleared = telemetry_.latestFrame();
    cleared.spectrumBins.assign(LiveTelemetryFrame::spectrumBinCount, 0.0f);
    ++cleared.spectrumGeneration;
    telemetry_.commit(cleared, false);
}

// The flags are set first because sendVisibility and the timer methods run after them and depend
// on them. Closing also clears the hidden and key flags, so the next opening does not inherit
// them.
void EQStore::setEditorOpen(bool open) {
    isEditorOpen_ = open;
    if (!open) {
        isEditorOccludedOrHidden_ = false;
        isEditorKeyWindow_ = false;
        if (serviceHooks_.stopTestBench) serviceHooks_.stopTestBench();
        if (isMomentaryBypassed()) setMomentaryBypass(false);
    }
    sendVisibility();
    if (isEditorOpen_ && !isEditorOccludedOrHidden_) return reevaluateUITimer();
    // Reached on closing, and also when an editor that is already open and hidden is opened again.
    stopUITimer(true, !isEditorOpen_);
    lazyAnalyzer_.release();
    bandInteraction_.clear();
    crosshairState_.clear();
    activeNumericEdit.set(std::nullopt);
    if (serviceHooks_.closeEditorSheets) serviceHooks_.closeEditorSheets();
    showProfileLibrary.set(false);
    if (serviceHooks_.clearReferenceProfileCatalog) serviceHooks_.clearReferenceProfileCatalog();
}

// Ignored while the editor is closed or when nothing changes. Hiding stops the timers and releases
// the analyzer but, unlike closing, keeps open edits and sheets.
void EQStore::setEditorOccluded(bool occluded) {
    if (!isEditorOpen_ || occluded == isEditorOccludedOrHidden_) return;
    isEditorOccludedOrHidden_ = occluded;
    sendVisibility();
    if (!occluded) return reevaluateUITimer();
    stopUITimer(true, false);
    lazyAnalyzer_.release();
}

void EQStore::setEditorKeyWindow(bool isKey) {
    if (isKey == isEditorKeyWindow_) return;
    isEditorKeyWindow_ = isKey;
    if (!isEditorOpen_ || isEditorOccludedOrHidden_) return;
    LiveTelemetryFrame f = telemetry_.latestFrame();
    if (!isKey) {
        lazyAnalyzer_.release();
        // Samples written up to now are skipped, so the spectrum resumes from new data when the
        // window becomes key again.
        if (sharedTelemetry_) lastConsumedSpectrumCursor_ = sharedTelemetry_->spectrumWriteCursor();
        f.isBackgroundLowPower = true;
        if (anyAbove(f.spectrumBins, 0)) {
            f.spectrumBins.assign(LiveTelemetryFrame::spectrumBinCount, 0.0f);
            ++f.spectrumGeneration;
        }
    } else {
        f.isBackgroundLowPower = false;
    }
    telemetry_.commit(f, false);
    // Comes after the flag and the frame are updated, because the key state selects the 60 or 12
    // ticks a second.
    reevaluateUITimer();
}

// Both meter clocks stop before the analyzer is released. Unlike closing the editor, this clears
// the momentary bypass without first checking that it is set.
void EQStore::teardown() {
    if (serviceHooks_.stopTestBench) serviceHooks_.stopTestBench();
    setMomentaryBypass(false);
    stopUITimer(true, true);
    stopPopoverMeters(true);
    lazyAnalyzer_.release();
    if (serviceHooks_.clearReferenceProfileCatalog) serviceHooks_.clearReferenceProfileCatalog();
    if (serviceHooks_.clearAppIconCache) serviceHooks_.clearAppIconCache();
    cancelFileWork();
}

} // namespace tavrix
