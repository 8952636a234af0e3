/*
 * Locks the microphone inputs by muting them and setting their volume to zero, and gives back the
 * earlier state on release. Engaging records each element's state in savedStates_, saves it to
 * disk, writes the lock, reads it back for the status and only then installs the listeners.
 * Releasing removes the listeners before it restores, and keeps the states of absent inputs until
 * they return. Saved states are keyed by device UID, since numeric device ids do not last across
 * reconnects, while the tracked controls use the numeric id.
 */
#include "Tavrix/Devices/MicLockManager.hpp"
#include "TavrixShared/Support/TextJoin.hpp"

#include "Tavrix/Devices/DeviceLabels.hpp"
#include "TavrixShared/Services/PrivacyRedactor.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace ca = coreaudio;

namespace {

// Channels beyond this have no element of their own worth probing.
constexpr std::uint32_t kMaxProbedChannel = 64;
// Hardware volume controls move in steps, so a written scalar may read back a hair off.
constexpr float kRestoreVolumeTolerance = 0.005f;

std::string safeInputName(const std::string& name) {
    std::string safe = trimmingWhitespaceAndNewlines(PrivacyRedactor::redactMACAddresses(name));
    return safe.empty() ? "Input Device" : safe;
}

// The inner call settles an empty name as "Input Device" before safeDeviceLabel could apply its
// own "Audio Device".
std::string safeLabel(const AudioDeviceInfo& device) {
    return safeDeviceLabel(safeInputName(device.name), device.transportType);
}

} // namespace

// Loads states left by an earlier run but writes nothing to the hardware and installs no listener.
// An unreadable file is logged and leaves the map empty.
MicLockManager::MicLockManager(std::shared_ptr<MicLockBackend> backend, Logger logger, UptimeProvider uptimeProvider,
                               workspace::Workspace* workspace, std::filesystem::path savedStatesFile)
    : backend_(std::move(backend)), logger_(std::move(logger)), uptimeProvider_(std::move(uptimeProvider)),
      workspace_(workspace), store_(std::move(savedStatesFile)) {
    auto loaded = store_.load();
    if (loaded)
        savedStates_ = std::move(*loaded);
    else
        logger_("Warn: Mic Kill-Switch saved pre-lock states unreadable (" + loaded.error() +
                ") -> starting without them");
}

// Ends listeners and pending work only. Giving the inputs back their earlier state is up to
// setLocked(false) or shutdown.
MicLockManager::~MicLockManager() {
    cancelServiceRestartRetries();
    removeEnforcementListeners();
    removeHardwareDevicesListener();
    removeServiceRestartedListener();
    removeWakeObserver();
}

// Asking for the state already in force touches no hardware and returns the current status.
// isLocked_ changes before the work starts, so code that runs on the way sees the new state.
MicLockStatus MicLockManager::setLocked(bool locked) {
    if (locked != isLocked_) {
        isLocked_ = locked;
        if (locked)
            engageLock(false);
        else
            releaseLock();
        notifyStateChanged();
    }
    return status_;
}

// Restores the inputs as an unlock does, but without calling onStateChanged.
void MicLockManager::shutdown() {
    cancelServiceRestartRetries();
    removeWakeObserver();
    if (isLocked_) {
        isLocked_ = false;
        releaseLock();
    } else {
        removeEnforcementListeners();
        removeHardwareDevicesListener();
        removeServiceRestartedListener();
    }
}

void MicLockManager::notifyStateChanged() {
    // Calls a copy, so a callback that replaces or clears onStateChanged does not destroy the
    // function while it runs.
    if (auto callback = onStateChanged) callback();
}

// Used for the first lock and for refreshes alike; each pass probes all inputs from scratch. The
// flag changes only the wording of the log line.
void MicLockManager::engageLock(bool isRefresh) {
    removeEnforcementListeners();
    const std::vector<AudioDeviceInfo> inputs = backend_->inputDevices();
    // Has to follow removeEnforcementListeners, which empties this set; handleDeviceListChanged
    // compares against it later.
    for (const auto& device : inputs) trackedInputDeviceIDs_.insert(device.id);
    trackedDeviceControls_.clear();
    isApplyingLock_ = true;

    StatusCounts counts;
    for (const auto& device : inputs) {
        const std::uint32_t channelCount = backend_->inputChannelCount(device.id);
        std::vector<ElementCapability> capabilities;
        // Element 0 is the main control and the channels count from 1, so a stereo input probes 0,
        // 1 and 2, and one with 100 channels stops at 64.
        for (std::uint32_t element = 0; element <= std::min(channelCount, kMaxProbedChannel); ++element) {
            ElementCapability c{element, backend_->isMuteSettable(device.id, element),
                                backend_->isVolumeSettable(device.id, element)};
            if (c.muteSettable || c.volumeSettable) capabilities.push_back(c);
        }
        trackedDeviceControls_[device.id] = {device, safeLabel(device), channelCount, capabilities};

        // The first state seen is the one to give back: a refresh, or a lock left by a crash,
        // must not record our own mute as the user's.
        std::map<std::uint32_t, SavedElementState> saved;
        if (auto it = savedStates_.find(device.uid); it != savedStates_.end()) saved = it->second;
        bool added = false;
        for (const auto& c : capabilities) {
            // Checked per element, so a control that turns up in a later pass is still recorded
            // while the earlier ones keep their first value.
            if (saved.contains(c.element)) continue;
            // A settable control whose read fails is stored with its flag set and no value;
            // restoreDevice then leaves it alone and reports the device as not exactly restored.
            saved[c.element] = SavedElementState{
                c.muteSettable, c.muteSettable ? backend_->readMute(device.id, c.element) : std::nullopt,
                c.volumeSettable, c.volumeSettable ? backend_->readVolume(device.id, c.element) : std::nullopt};
            added = true;
        }
        if (added) {
            savedStates_[device.uid] = saved;
            // On disk before the first write, so no moment exists where only the hardware knows.
            persistSavedStates();
        }

        for (const auto& c : capabilities) {
            if (c.muteSettable) backend_->writeMute(device.id, c.element, 1);
            if (c.volumeSettable) backend_->writeVolume(device.id, c.element, 0.0f);
        }
        // Reads back right after the writes, so the report shows what the hardware did and not
        // what was asked of it.
        appendReport(counts, device, channelCount, capabilities);
    }

    status_ = MicLockStatus{true, static_cast<std::int64_t>(inputs.size()), counts.locked, counts.uncontrollable,
                            counts.reports};

    installEnforcementListeners();
    // A device-list listener may still be there from a release that left absent inputs waiting; it
    // is reused, since installing another would lose its token.
    if (!hardwareDevicesToken_) installHardwareDevicesListener();
    if (!serviceRestartedToken_) installServiceRestartedListener();
    if (!wakeObserver_) installWakeObserver();

    const std::string mode = isRefresh ? "refreshed" : "ENGAGED";
    const std::string tally = std::to_string(counts.locked) + "/" + std::to_string(inputs.size());
    if (counts.uncontrollable.empty())
        logger_("Mic Kill-Switch " + mode + ": " + tally + " input(s) verified hardware-muted");
    else
        logger_("Warn: Mic Kill-Switch " + mode + ": " + tally + " verified locked; UNCONTROLLABLE input(s): " +
                joined(counts.uncontrollable, ", "));
    isApplyingLock_ = false;
}

// Judges one input by reading its elements back. No settable control, or none that obeyed, is
// uncontrollable; a verified main element, or all probed channels verified, is a full lock;
// anything between is partial.
MicInputLockOutcome MicLockManager::verifyLock(ca::AudioObjectID device, std::uint32_t channelCount,
                                               const std::vector<ElementCapability>& capabilities) const {
    if (capabilities.empty())
        return MicInputLockOutcome::Uncontrollable{"no settable CoreAudio mute or volume on elements 0..." +
                                                   std::to_string(channelCount)};
    std::vector<std::uint32_t> verified;
    bool muteUsed = false;
    bool volumeUsed = false;
    for (const auto& c : capabilities) {
        const bool muted = c.muteSettable && backend_->readMute(device, c.element) == std::uint32_t{1};
        const std::optional<float> volume =
            c.volumeSettable ? backend_->readVolume(device, c.element) : std::optional<float>{};
        const bool silentVolume = volume && *volume <= volumeThreshold;
        // Zero volume counts only for an element without a settable mute. Where a mute exists, it
        // must read 1 whatever the volume says.
        if (!(muted || (!c.muteSettable && silentVolume))) continue;
        verified.push_back(c.element);
        muteUsed = muteUsed || muted;
        volumeUsed = volumeUsed || silentVolume;
    }
    if (verified.empty())
        return MicInputLockOutcome::Uncontrollable{"hardware ignored mute/volume write (read-back still unmuted)"};
    const std::string method = muteUsed && volumeUsed ? "mute+vol0" : muteUsed ? "mute" : "vol0";

    // Capabilities are probed in rising element order, so a verified main element is at the front,
    // and it covers all channels by itself.
    const bool mainVerified = verified.front() == ca::mainElement;
    if (mainVerified || channelCount == 0) return MicInputLockOutcome::HardwareLocked{verified, method};
    // With two channels and only element 1 verified, channel 2 ends up here and the lock is
    // partial.
    std::vector<std::uint32_t> uncovered;
    for (std::uint32_t channel = 1; channel <= std::min(channelCount, kMaxProbedChannel); ++channel)
        if (std::find(verified.begin(), verified.end(), channel) == verified.end()) uncovered.push_back(channel);
    if (uncovered.empty()) return MicInputLockOutcome::HardwareLocked{verified, method};
    return MicInputLockOutcome::PartiallyLocked{verified, uncovered};
}

void MicLockManager::appendReport(StatusCounts& counts, const AudioDeviceInfo& device, std::uint32_t channelCount,
                                  const std::vector<ElementCapability>& capabilities) const {
    // Moved into the report only at the end, because the partial pointer below refers into this
    // object.
    MicInputLockOutcome outcome = verifyLock(device.id, channelCount, capabilities);
    const std::string safeName = safeInputName(device.name);
    if (outcome.isFullyLocked()) {
        ++counts.locked;
    } else if (const auto* partial = std::get_if<MicInputLockOutcome::PartiallyLocked>(&outcome.value)) {
        std::vector<std::string> channels;
        for (std::uint32_t channel : partial->uncoveredChannels) channels.push_back(std::to_string(channel));
        counts.uncontrollable.push_back(safeName + " (ch " + joined(channels, ",") + ")");
    } else {
        counts.uncontrollable.push_back(safeName);
    }
    counts.reports.push_back(
        {device.id, safeName, transportLabel(device.transportType), channelCount, std::move(outcome)});
}

// Listeners go first, so the restoring writes are not taken for attempts to undo the lock.
void MicLockManager::releaseLock() {
    cancelServiceRestartRetries();
    removeEnforcementListeners();
    removeHardwareDevicesListener();
    removeServiceRestartedListener();
    removeWakeObserver();

    isApplyingLock_ = true;
    std::size_t restored = 0;
    std::vector<std::string> inexact;
    for (const auto& device : backend_->inputDevices()) {
        auto it = savedStates_.find(device.uid);
        if (it == savedStates_.end()) continue;
        if (restoreDevice(device, it->second))
            ++restored;
        else
            inexact.push_back(safeLabel(device));
        // Dropped even after an inexact restore, so each saved state is applied once and a later
        // lock records the input afresh.
        savedStates_.erase(it);
    }
    // Inputs away now keep their states, on disk too, until they come back.
    const std::size_t waiting = savedStates_.size();
    persistSavedStates();
    trackedDeviceControls_.clear();
    status_ = MicLockStatus::unlocked();

    if (inexact.empty() && waiting == 0) {
        logger_("Mic Kill-Switch RELEASED (exact per-element pre-lock states restored)");
    } else {
        std::string line = "Warn: Mic Kill-Switch RELEASED: pre-lock states restored exactly on " +
                           std::to_string(restored) + "/" + std::to_string(restored + inexact.size()) +
                           " connected input(s)";
        if (!inexact.empty()) line += "; NOT exactly restored: " + joined(inexact, ", ");
        if (waiting > 0) line += "; " + std::to_string(waiting) + " absent input(s) -> restored when they return";
        logger_(line);
    }
    // Its handler leads to restoreReturningDevices while unlocked, which is how an absent input
    // gets its state back.
    if (waiting > 0) installHardwareDevicesListener();
    isApplyingLock_ = false;
}

// Writes the saved values element by element and returns true only if all of them read back as
// saved.
bool MicLockManager::restoreDevice(const AudioDeviceInfo& device,
                                   const std::map<std::uint32_t, SavedElementState>& saved) {
    bool exact = true;
    for (const auto& [element, state] : saved) {
        // Asks again whether the control can be set, since the saved state may come from an
        // earlier connection or run.
        const bool muteWritable = state.mute && backend_->isMuteSettable(device.id, element);
        const bool volumeWritable = state.volume && backend_->isVolumeSettable(device.id, element);
        auto restoreVolume = [&] {
            if (volumeWritable) backend_->writeVolume(device.id, element, *state.volume);
        };
        // Never unmuted at the locked volume, never at full volume while still muted: the
        // order keeps the element silent until its last write.
        if (muteWritable) {
            // Saved as muted, the volume comes back behind the mute. Saved as unmuted at 0.8, the
            // mute is lifted while the volume is still 0, and the 0.8 written last makes the input
            // live.
            if (*state.mute != 0) {
                restoreVolume();
                backend_->writeMute(device.id, element, *state.mute);
            } else {
                backend_->writeMute(device.id, element, 0);
                restoreVolume();
            }
        } else {
            restoreVolume();
        }
        if (state.hasMute && !(muteWritable && backend_->readMute(device.id, element) == state.mute)) exact = false;
        if (state.hasVolume) {
            const auto now = volumeWritable ? backend_->readVolume(device.id, element) : std::nullopt;
            // A saved 0.5 that reads back as 0.503 passes, 0.51 does not. A volume that was never
            // read, or can no longer be set, leaves no reading and fails as well.
            if (!now || std::fabs(*now - *state.volume) > kRestoreVolumeTolerance) exact = false;
        }
    }
    return exact;
}

// Handles saved inputs that are connected now and leaves the others waiting. Does nothing while
// locked, because lifting the mute then would undo the lock.
void MicLockManager::restoreReturningDevices() {
    if (isLocked_) return;
    isApplyingLock_ = true;
    bool changed = false;
    for (const auto& device : backend_->inputDevices()) {
        auto it = savedStates_.find(device.uid);
        if (it == savedStates_.end()) continue;
        if (restoreDevice(device, it->second))
            logger_("Mic Kill-Switch restored exact pre-lock state of returning input '" + safeLabel(device) + "'");
        else
            logger_("Warn: Mic Kill-Switch returning input '" + safeLabel(device) +
                    "' NOT exactly restored to its pre-lock state");
        savedStates_.erase(it);
        changed = true;
    }
    isApplyingLock_ = false;
    if (changed) persistSavedStates();
    // With nobody left to wait for, the device list need not be watched while unlocked.
    if (savedStates_.empty()) removeHardwareDevicesListener();
}

// Writes the whole map, so an entry erased in memory leaves the file too. A failure is logged but
// does not stop the caller; locking and restoring go on from memory.
void MicLockManager::persistSavedStates() {
    auto saved = store_.save(savedStates_);
    if (!saved)
        logger_("Error: Mic Kill-Switch pre-lock states not saved (" + saved.error() + ") -> kept in memory only");
}

} // namespace tavrix
