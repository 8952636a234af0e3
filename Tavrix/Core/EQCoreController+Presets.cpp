/*
 * Saves, imports, replaces, deletes, restores and resets EQ presets in the shared presets list,
 * and keeps the active preset, the A/B slots and the device and app scene mappings in step with
 * it. Each insert or replacement first asks libraryAdmits, which keeps the encoded state snapshot
 * within its byte budget, and changes the list only on a yes. Undoable edits take an undo snapshot
 * before the first change and record it at the end. A deletion also keeps a backup that can be
 * restored while its banner is showing.
 */
#include "Tavrix/Core/EQCoreController.hpp"

#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Protocol/HUDSymbol.hpp"
#include "TavrixShared/Protocol/SnapshotBudget.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tavrix {

namespace {

namespace IS = InputSanitizer;

constexpr std::string_view customPresetPrefix = "user_";
constexpr std::string_view referencePresetPrefix = "ref_";
constexpr double deletedPresetBannerSeconds = 5.0;

// An upper bound of how long an entry encodes, found without encoding it: the length of a
// skeleton (every optional member present, every number one digit, every text empty) plus
// the most each text and number can add. A text byte encodes to at most six ("\u00XX"); no
// number the encoder writes is longer than 24 characters ("-2.2250738585072014e-308").
constexpr size_t maxNumberLength = 24;
// Counts freq, q, gain, dynamicRangeDB and dynamicThresholdDB. A number added to EQBand must be
// counted here and set in the skeleton, or the bound becomes too low.
constexpr size_t numbersPerBand = 5;
constexpr size_t numbersPerCurve = 4;
/// What the insert's own bookkeeping may add besides the entry and the live curve: flags that
/// flip from true to false, the undo mirrors and the like.
constexpr size_t bookkeepingSlack = 256;

template <class T> size_t encodedLength(const T& value) {
    const auto text = json::encode(value);
    return text ? text->size() : 0;
}

// Encoded lengths of an empty band and of an entry without bands, the fixed part of each bound.
struct EntrySkeletons {
    size_t band = 0;
    size_t entry = 0;
};

// Built once, on first use. Flags are false because that encodes one character longer than true,
// and the optional numbers are set to 0 so that their keys are present in the text.
const EntrySkeletons& entrySkeletons() {
    static const EntrySkeletons skeletons = [] {
        EQBand band;
        band.freq = band.q = band.gain = 0;
        band.type = FilterType::highshelf; // the longest type name
        band.enabled = false;
        band.dynamicRangeDB = band.dynamicThresholdDB = 0;
        EQPreset curve;
        curve.limiterEnabled = false;
        curve.crossfeed = CrossfeedMode::gentle; // the longest mode name
        curve.balance = curve.bassMagicAmount = curve.bassMagicCutoffHz = 0;
        return EntrySkeletons{encodedLength(band), encodedLength(NamedPreset{"", "", false, curve})};
    }();
    return skeletons;
}

// Each number adds 23, not 24, because its skeleton already holds one digit. An entry with a
// 13-byte id and a 7-byte name adds 6 * 20 = 120 for text and 4 * 23 = 92 for numbers. Each band
// then adds its skeleton, its name and 5 * 23 = 115, plus 1 for the comma.
size_t encodedLengthBound(const NamedPreset& p) {
    const EntrySkeletons& s = entrySkeletons();
    size_t bound = s.entry + 6 * (p.id.size() + p.name.size()) + numbersPerCurve * (maxNumberLength - 1);
    for (const EQBand& b : p.preset.bands)
        bound += s.band + 6 * b.name.size() + numbersPerBand * (maxNumberLength - 1) + 1;
    return bound;
}

/// Empties a library for as long as it lives, without copying it.
struct SetAside {
    explicit SetAside(std::vector<NamedPreset>& library) : library(library) { kept.swap(library); }
    // Swaps the entries back when the scope ends, even by an exception. Whatever was put into the
    // library in the meantime is dropped with kept.
    ~SetAside() { kept.swap(library); }
    // A copy would swap a second time on destruction and undo the restore.
    SetAside(const SetAside&) = delete;
    SetAside& operator=(const SetAside&) = delete;
    std::vector<NamedPreset>& library;
    std::vector<NamedPreset> kept;
};

// New entries go in front of the first built-in one: with two custom presets followed by built-ins
// the index is 2. Without built-ins the result is the size, which appends.
size_t insertionIndex(const std::vector<NamedPreset>& presets) {
    const auto builtIn = std::find_if(presets.begin(), presets.end(), [](const NamedPreset& p) { return p.isBuiltIn; });
    return static_cast<size_t>(builtIn - presets.begin());
}

std::optional<size_t> indexOf(const std::vector<NamedPreset>& presets, std::string_view id) {
    const auto it = std::find_if(presets.begin(), presets.end(), [&](const NamedPreset& p) { return p.id == id; });
    if (it == presets.end()) return std::nullopt;
    return static_cast<size_t>(it - presets.begin());
}

// Returns the keys it removed, so that undoing a deletion can put the same mappings back.
std::vector<std::string> removeEntriesNaming(std::map<std::string, std::string>& map, const std::string& presetID) {
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end();) {
        if (it->second == presetID) {
            keys.push_back(it->first);
            it = map.erase(it);
        } else {
            ++it;
        }
    }
    return keys;
}

} // namespace

UUID EQCoreController::newUUID() const { return env_.makeUUID ? env_.makeUUID() : UUID::random(); }

std::string EQCoreController::newCustomPresetID() const {
    // Eight hex digits leave room for a repeat; a taken id would make every lookup find the
    // older entry, so another is drawn.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string id = std::string(customPresetPrefix) + newUUID().string().substr(0, 8);
        if (!indexOf(presets, id)) return id;
    }
    std::fputs("EQCoreController: the UUID source keeps repeating taken preset ids\n", stderr);
    std::abort();
}

std::string EQCoreController::cleanPresetName(const std::string& name, std::string_view fallback) {
    return IS::sanitizePresetName(name, fallback, IS::maxPresetNameLength);
}

// Decides whether an entry may be added, or may replace the one at the given index, before the
// caller touches the library. A cheap upper bound settles the usual case, and the exact encoding
// is made only when that bound exceeds the budget. becomesLive tells that the entry's curve will
// also be the live one and so appears in the snapshot twice. A refusal shows a notice and leaves
// the library as it was.
bool EQCoreController::libraryAdmits(const NamedPreset& entry, std::optional<size_t> replacing, bool becomesLive) {
    const bool fits = [&] {
        // A full library still accepts a replacement, which does not raise the count.
        if (!replacing && presets.size() + 1 > IS::maxPresetsInLibrary) return false;

        // The snapshot as the insert leaves it, first without its library, whose bound then
        // goes on top.
        CoreStateSnapshot snapshot = [&] {
            // Lives only inside this lambda, so the presets are back before their sizes are added
            // up below.
            const SetAside aside(presets);
            return makeSnapshot();
        }();
        snapshot.activePresetID = entry.id;
        if (becomesLive) {
            snapshot.preset = entry.preset;
            snapshot.selectedBandID = selectionFallback(entry.preset);
        }
        const auto rest = encodedSnapshotMessageSize(snapshot);
        if (!rest) return true;
        size_t estimate = *rest + bookkeepingSlack + encodedLengthBound(entry) + 1;
        // An empty optional is unequal to any index, so for an addition every entry is counted;
        // for a replacement the old entry is left out. The 1 is the separating comma.
        for (size_t i = 0; i < presets.size(); ++i)
            if (i != replacing) estimate += encodedLengthBound(presets[i]) + 1;
        if (estimate <= kSnapshotByteBudget) return true;

        // The snapshot was made with an empty library, so the real one is filled in here.
        // Appending is enough, since the position of an entry does not change the total length.
        snapshot.presets = presets;
        if (replacing)
            snapshot.presets[*replacing] = entry;
        else
            snapshot.presets.push_back(entry);
        const auto after = encodedSnapshotMessageSize(snapshot);
        if (!after || *after + bookkeepingSlack <= kSnapshotByteBudget) return true;
        // A change that does not grow the snapshot is never refused, even past the budget.
        const auto now = encodedSnapshotMessageSize(makeSnapshot());
        return now && *after <= *now;
    }();
    if (fits) return true;
    if (onHUDNotice)
        onHUDNotice(std::string(hudSymbolName(HUDSymbol::warning)),
                    L10n::tr(L10nKey::presetLibraryTooLarge, language), HUDTintName::orange);
    notifyStateChange();
    return false;
}

// Reads activePresetID, so it must be called after the new choice is set. Clearing the auto scene
// fields stops the active preset from being credited to an app scene.
void EQCoreController::recordManualPresetChoice() {
    appSceneMachine.recordManualUserPresetSelection(activePresetID, true);
    activeAutoSceneAppKey.reset();
    activeAutoSceneAppName.reset();
    activeAutoScenePresetID.reset();
}

// canUndo and canRedo are copies, so they go stale if the stack is changed directly without this
// call.
void EQCoreController::refreshUndoAvailability() {
    canUndo = undoStack.canUndo();
    canRedo = undoStack.canRedo();
}

// The live curve itself is stored, so nothing needs to be selected or loaded afterwards; the new
// entry just becomes active in slot A. That is also why libraryAdmits is told that the live curve
// does not change.
void EQCoreController::saveCurrentAsNewPreset(const std::string& name) {
    const std::string cleaned = cleanPresetName(name, "");
    if (cleaned.empty()) return;
    NamedPreset entry{newCustomPresetID(), cleaned, false, sanitizedCurve(preset)};
    if (!libraryAdmits(entry, std::nullopt, false)) return;
    // Copied because the entry is moved into the library on the next line.
    const std::string id = entry.id;
    presets.insert(presets.begin() + static_cast<ptrdiff_t>(insertionIndex(presets)), std::move(entry));

    activePresetID = id;
    activeSlot = ABSlot::a;
    slotAPreset = preset;
    if (autoDeviceProfiles && !currentDeviceUID.empty()) devicePresetMap[currentDeviceUID] = id;
    recordManualPresetChoice();
    savePresetLibrary(false);
    notifyStateChange();
}

void EQCoreController::applyReferenceProfile(const std::string& id, const std::string& name, const EQPreset& curve,
                                             bool bindToCurrentDevice) {
    const EQUndoSnapshot before = makeUndoSnapshot();
    // The prefix is added only when it is missing: "flat1" and "ref_flat1" both become
    // "ref_flat1". Applying the same profile again therefore updates its entry instead of adding
    // another.
    const std::string libraryID = id.starts_with(referencePresetPrefix) ? id : std::string(referencePresetPrefix) + id;
    NamedPreset entry{libraryID, cleanPresetName(name, "Reference Profile"), false, sanitizedCurve(curve)};
    const std::optional<size_t> existing = indexOf(presets, libraryID);
    if (!libraryAdmits(entry, existing, true)) return;
    if (existing) {
        presets[*existing].name = std::move(entry.name);
        presets[*existing].preset = std::move(entry.preset);
        // The selection first writes the live curve back into the active entry; when that is
        // the entry just replaced, it would bring the old curve back.
        if (activePresetID == libraryID && activeSlot == ABSlot::a) preset = presets[*existing].preset;
    } else {
        presets.insert(presets.begin() + static_cast<ptrdiff_t>(insertionIndex(presets)), std::move(entry));
    }
    if (bindToCurrentDevice && !currentDeviceUID.empty()) {
        devicePresetMap[currentDeviceUID] = libraryID;
        autoDeviceProfiles = true;
    }
    selectPreset(libraryID, bindToCurrentDevice, true, false, false);
    recordUndo(before);
}

void EQCoreController::importConfirmedPreset(const std::string& name, const EQPreset& curve) {
    const EQUndoSnapshot before = makeUndoSnapshot();
    // A fresh id is drawn for each import, so importing the same curve twice gives two entries.
    NamedPreset entry{newCustomPresetID(), cleanPresetName(name, "Imported Preset"), false, sanitizedCurve(curve)};
    if (!libraryAdmits(entry, std::nullopt, true)) return;
    const std::string id = entry.id;
    presets.insert(presets.begin() + static_cast<ptrdiff_t>(insertionIndex(presets)), std::move(entry));
    selectPreset(id, true, std::nullopt, false, false);
    recordUndo(before);
}

void EQCoreController::deleteActiveCustomPreset() {
    const std::optional<size_t> found = indexOf(presets, activePresetID);
    // At least one other preset must remain to be selected, and built-in presets are not deleted.
    if (!found || presets.size() < 2 || presets[*found].isBuiltIn) return;
    const size_t i = *found;
    // Taken before the mappings and the entry are removed, so that the backup holds the state from
    // before the deletion.
    const EQUndoSnapshot before = makeUndoSnapshot();
    NamedPreset item = presets[i];

    std::vector<std::string> mappedDeviceUIDs = removeEntriesNaming(devicePresetMap, item.id);
    std::vector<std::string> mappedSceneAppKeys = removeEntriesNaming(appSceneRules, item.id);
    presets.erase(presets.begin() + static_cast<ptrdiff_t>(i));
    // A step back to a state of the deleted preset would land on its follower and write the
    // deleted curve over the follower's own.
    undoStack.removeEntries(item.id);
    refreshUndoAvailability();

    // After the erase, index i is the follower of the deleted entry. If the last of four was
    // deleted, i is 3 and the size is 3, so index 2, the new last entry, is selected.
    selectPreset(presets[std::min(presets.size() - 1, i)].id, false, false, false, false);
    if (!mappedSceneAppKeys.empty()) {
        evaluateAutoAppScenes();
        scheduleMixerSave();
    }

    // Copied first, because the item is moved into the backup before the banner text is made.
    const std::string bannerName = item.name;
    deletedPresetBackup = DeletedPresetBackup{std::move(item), static_cast<int>(i), std::move(mappedDeviceUIDs),
                                              std::move(mappedSceneAppKeys), before};
    // The timer of an earlier deletion would otherwise clear the new banner and backup too soon.
    // There is one backup, so only the latest deletion can be restored.
    if (deletedPresetBannerWorkItem) deletedPresetBannerWorkItem.cancel();
    deletedPresetUndoBanner = formatLocalized(L10nKey::presetDeletedBanner, language, bannerName);
    notifyStateChange();

    // When the time is up the backup goes together with the banner, and undoLastPresetDeletion
    // then does nothing. The weak reference keeps the timer from prolonging the controller's life.
    deletedPresetBannerWorkItem = dispatch::WorkItem([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        self->deletedPresetUndoBanner.reset();
        self->deletedPresetBackup.reset();
        self->deletedPresetBannerWorkItem = {};
        self->notifyStateChange();
    });
    dispatch::Queue::main().asyncAfter(deletedPresetBannerSeconds, deletedPresetBannerWorkItem);
}

void EQCoreController::undoLastPresetDeletion() {
    if (!deletedPresetBackup) return;
    const DeletedPresetBackup& backup = *deletedPresetBackup;
    // If an entry with this id is already back, the insert is skipped and only the mappings and
    // the selection are restored.
    const bool missing = !indexOf(presets, backup.item.id);
    // A refusal returns before anything is moved, so the banner and the backup stay usable until
    // the timer ends.
    if (missing && !libraryAdmits(backup.item, std::nullopt, true)) return;

    // Moved out before the reset below; the backup reference above must not be used after that.
    DeletedPresetBackup restored = std::move(*deletedPresetBackup);
    if (deletedPresetBannerWorkItem) deletedPresetBannerWorkItem.cancel();
    deletedPresetBannerWorkItem = {};
    deletedPresetBackup.reset();
    deletedPresetUndoBanner.reset();

    const std::string id = restored.item.id;
    if (missing) {
        // The library may have shrunk since the deletion: an old index of 7 in a list of 5 becomes
        // 5, the end.
        const size_t at = static_cast<size_t>(std::clamp<long long>(restored.index, 0, static_cast<long long>(presets.size())));
        presets.insert(presets.begin() + static_cast<ptrdiff_t>(at), std::move(restored.item));
    }
    // Overwrites whatever these devices and apps were assigned after the deletion.
    for (const std::string& uid : restored.mappedDeviceUIDs) devicePresetMap[uid] = id;
    for (const std::string& key : restored.mappedSceneAppKeys) appSceneRules[key] = id;
    if (!restored.mappedDeviceUIDs.empty() || !restored.mappedSceneAppKeys.empty()) scheduleMixerSave();
    selectPreset(id, false, false, false, false);
}

// Gives up the backup as well, so the deletion can no longer be restored through the banner.
void EQCoreController::dismissDeletedPresetBanner() {
    if (deletedPresetBannerWorkItem) deletedPresetBannerWorkItem.cancel();
    deletedPresetBannerWorkItem = {};
    deletedPresetUndoBanner.reset();
    deletedPresetBackup.reset();
    notifyStateChange();
}

// The live curve belongs to the active slot and is copied over the other one: with A active, B
// receives it. The active slot and the live curve stay as they are.
void EQCoreController::copySlotAToBOrBack() {
    const EQUndoSnapshot before = makeUndoSnapshot();
    if (activeSlot == ABSlot::b)
        slotAPreset = preset;
    else
        slotBPreset = preset;
    savePresetLibrary(false);
    recordUndo(before);
}

// Looks for the original curve first among the factory references, then, for a built-in entry,
// among the fallbacks kept from loading. A preset found in neither, such as a saved custom one,
// becomes flat.
void EQCoreController::resetActivePreset() {
    const EQUndoSnapshot before = makeUndoSnapshot();
    std::optional<EQPreset> curve = NamedPreset::factoryReferencePreset(activePresetID);
    if (!curve) {
        const std::optional<size_t> active = indexOf(presets, activePresetID);
        const auto fallback = loadedBuiltInFallbacks.find(activePresetID);
        if (active && presets[*active].isBuiltIn && fallback != loadedBuiltInFallbacks.end()) curve = fallback->second;
    }
    preset = curve ? std::move(*curve) : EQPreset::flat();
    // The quick offset, solo and selection belonged to the old curve, so they are cleared or
    // chosen anew to avoid pointing at a band that is gone.
    quickEQOffset = QuickEQOffset::zero();
    soloBandID.reset();
    selectedBandID = selectionFallback(preset);
    scheduleActivePresetSave();
    recordUndo(before);
}

} // namespace tavrix
