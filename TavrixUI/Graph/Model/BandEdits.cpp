/*
 * Turns arrow keys, accessibility actions, double-clicks and menu choices into edits of one band
 * in the EQStore. keyNudge and accessibilityNudge only describe a change; nudge applies it. Nudges
 * and accessibility values commit under one coalescing key per band, while the double-click reset
 * and the menu's type, dynamic, bypass and gain edits are discrete undo steps. contextMenu reads
 * the band once to fill the items, and their handlers run later with the band's id and a pointer
 * to the store.
 */
#include "TavrixUI/Graph/Model/BandEdits.hpp"

#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Graph/Model/BandHandleDrag.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TavrixShared/Model/FrequencyText.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tavrix {

namespace {

// The order here is the order of the filter type submenu, and a type left out could not be chosen
// there.
constexpr FilterType allFilterTypes[] = {FilterType::lowshelf, FilterType::peaking, FilterType::highshelf,
                                         FilterType::highpass, FilterType::lowpass,  FilterType::notch,
                                         FilterType::bandpass, FilterType::allpass};

double roundTo(double value, double step) { return std::round(value / step) * step; }

// The pointer leads into the preset's own vector, so it holds only until the bands change.
// Handlers that run later keep the id and search again.
const EQBand* findBand(const EQPreset& preset, const UUID& id) {
    const auto it = std::find_if(preset.bands.begin(), preset.bands.end(), [&](const EQBand& b) { return b.id == id; });
    return it == preset.bands.end() ? nullptr : &*it;
}

/// One undo step; nothing when the preset no longer holds the band.
void editBand(EQStore& store, const UUID& id, const std::function<void(EQBand&)>& edit) {
    if (findBand(store.preset(), id)) store.editBand(id, edit, UndoCommitMode::Discrete{});
}

std::string tr(L10nKey key, AppLanguage lang) { return L10n::tr(key, lang); }

} // namespace

namespace BandEdits {

// Gain steps are added, while Q and frequency steps are factors. A bandpass at Q 1.00 goes up to
// 1.12, and the next step down gives 1.12 × 0.89 = 0.9968, which nudge rounds back to 1.00.
BandNudge keyNudge(NudgeKey key, bool fine, FilterType type) {
    const bool gain = usesGain(type);
    switch (key) {
    case NudgeKey::up:
        return gain ? BandNudge{fine ? 0.1 : 0.5, {}, {}} : BandNudge{{}, {}, fine ? 1.03 : 1.12};
    case NudgeKey::down:
        return gain ? BandNudge{fine ? -0.1 : -0.5, {}, {}} : BandNudge{{}, {}, fine ? 0.97 : 0.89};
    case NudgeKey::right:
        return {{}, fine ? 1.01 : 1.06, {}};
    case NudgeKey::left:
        return {{}, fine ? 0.99 : 0.94, {}};
    }
    return {};
}

// Without a gain this steps the frequency, not the Q as the up and down keys do, because frequency
// is the value accessibilityRange reports for such a band.
BandNudge accessibilityNudge(bool increment, FilterType type) {
    if (usesGain(type)) return {increment ? 0.5 : -0.5, {}, {}};
    return {{}, increment ? 1.06 : 0.94, {}};
}

void nudge(EQStore& store, UUID bandID, const BandNudge& change) {
    if (!findBand(store.preset(), bandID)) return;
    store.selectBand(bandID);
    store.editBand(
        bandID,
        [&](EQBand& band) {
            // Rounding comes before the clamp: 23.8 + 0.5 gives 24.3 and ends at 24. A gain change
            // for a band whose type has no gain is dropped.
            if (change.gainDeltaDB && usesGain(band.type))
                band.gain = std::clamp(roundTo(band.gain + *change.gainDeltaDB, 0.1), -24.0, 24.0);
            // The product is snapped to the drag's coarse grid: 95 Hz × 1.06 = 100.7, which
            // becomes 100 Hz.
            if (change.freqFactor) band.freq = BandDragMath::coarseFrequency(band.freq * *change.freqFactor);
            if (change.qFactor) band.q = std::clamp(roundTo(band.q * *change.qFactor, 0.01), 0.1, 20.0);
        },
        UndoCommitMode::Coalesced{"band_kbd_" + bandID.string()});
}

// The step of 0 for frequency means no fixed step: its nudge is a factor, so the change in hertz
// grows with the frequency.
BandAccessibleRange accessibilityRange(const EQBand& band) {
    if (usesGain(band.type)) return {std::clamp(band.gain, -24.0, 24.0), -24, 24, 0.5};
    return {std::clamp(band.freq, 20.0, 20000.0), 20, 20000, 0};
}

// Chooses gain or frequency by the same test as accessibilityRange, so a value read there is
// written back to the same parameter. A frequency of 997 lands on 995. The undo key is the one
// nudge uses, so both can fold into one step.
void setAccessibilityValue(EQStore& store, UUID bandID, double value) {
    if (!findBand(store.preset(), bandID)) return;
    store.selectBand(bandID);
    store.editBand(
        bandID,
        [&](EQBand& band) {
            if (usesGain(band.type))
                band.gain = std::clamp(roundTo(value, 0.1), -24.0, 24.0);
            else
                band.freq = BandDragMath::coarseFrequency(value);
        },
        UndoCommitMode::Coalesced{"band_kbd_" + bandID.string()});
}

// The choice between reset and toggle is made once, before the edit, and carried into it by value.
// The haptic is requested even if the gain was already 0.
void resetOrToggle(EQStore& store, UUID bandID, HapticPlayer& haptics, double now) {
    const EQBand* band = findBand(store.preset(), bandID);
    if (!band) return;
    store.selectBand(bandID);
    const bool gain = usesGain(band->type);
    if (gain) haptics.performAlignment(now);
    store.editBand(
        bandID,
        [gain](EQBand& b) {
            if (gain)
                b.gain = 0;
            else
                b.enabled = !b.enabled;
        },
        UndoCommitMode::Discrete{});
}

// The store and the haptics are captured by pointer and must outlive the returned items. Check
// marks, titles and enabled states show the band as it was when the menu was built.
std::vector<PillMenuItem> contextMenu(EQStore& store, const UUID& bandID, HapticPlayer& haptics,
                                      std::function<double()> uptime,
                                      const std::function<std::optional<PillMenuImage>(FilterType)>& typeGlyph) {
    const std::vector<EQBand>& bands = store.preset().bands;
    const auto it = std::find_if(bands.begin(), bands.end(), [&](const EQBand& b) { return b.id == bandID; });
    if (it == bands.end()) return {};
    const EQBand band = *it;
    const size_t index = size_t(it - bands.begin());
    const AppLanguage lang = store.language();
    EQStore* s = &store;
    const UUID id = bandID;

    std::vector<PillMenuItem> types;
    for (FilterType type : allFilterTypes) {
        PillMenuItem::Action a;
        a.title = localizedLabel(type, lang);
        a.customImage = typeGlyph(type);
        a.checked = band.type == type;
        a.handler = [s, id, type] {
            editBand(*s, id, [type](EQBand& b) {
                b.type = type;
                // A type without gain must not keep a hidden gain or dynamic range, so all three
                // are cleared. Going from peaking to notch and back therefore starts flat.
                if (!usesGain(type)) {
                    b.gain = 0;
                    b.dynamicRangeDB.reset();
                    b.dynamicThresholdDB.reset();
                }
            });
        };
        types.push_back({std::move(a)});
    }

    std::vector<PillMenuItem> items;
    // Bands are numbered from 1 for the user, so index 0 reads as band 1.
    items.push_back({PillMenuItem::Header{formatLocalized(L10nKey::eqBandLabelFormat, lang, int64_t(index + 1)) +
                                          " · " + formatFrequency(band.freq)}});
    items.push_back({PillMenuItem::Submenu{tr(L10nKey::eqFilterTypeSubmenu, lang), "waveform.path.ecg", std::move(types)}});
    const bool gainType = usesGain(band.type);
    if (gainType) {
        PillMenuItem::Action a;
        a.title = tr(L10nKey::eqDynamicToggleMenuItem, lang);
        a.icon = "waveform.badge.magnifyingglass";
        a.checked = band.isDynamicActive();
        // The handler follows the state the check mark showed, not the state at the click.
        // Switching on sets a range of -4 dB and keeps the band's earlier threshold, or uses -24
        // if it had none; switching off clears both.
        const bool dynamic = a.checked;
        const std::optional<double> threshold = band.dynamicThresholdDB;
        a.handler = [s, id, dynamic, threshold] {
            if (dynamic)
                s->setBandDynamic(id, std::nullopt, std::nullopt, UndoCommitMode::Discrete{});
            else
                s->setBandDynamic(id, -4.0, threshold.value_or(-24.0), UndoCommitMode::Discrete{});
        };
        items.push_back({std::move(a)});
    }
    {
        PillMenuItem::Action a;
        a.title = tr(L10nKey::soloTooltip, lang);
        a.icon = "headphones";
        a.checked = store.soloBandID() == bandID;
        a.handler = [s, id] { s->toggleBandSolo(id); };
        items.push_back({std::move(a)});
    }
    {
        PillMenuItem::Action a;
        // Title and icon name what a click will do, while the check mark shows that the band is
        // bypassed now. The handler flips whatever state the band has at the click.
        a.title = tr(band.enabled ? L10nKey::eqBandBypassMenuItem : L10nKey::eqBandEnableMenuItem, lang);
        a.icon = band.enabled ? "power.circle" : "checkmark.circle";
        a.checked = !band.enabled;
        a.handler = [s, id] { editBand(*s, id, [](EQBand& b) { b.enabled = !b.enabled; }); };
        items.push_back({std::move(a)});
    }
    if (gainType) {
        PillMenuItem::Action a;
        a.title = tr(L10nKey::eqResetBandGainMenuItem, lang);
        a.icon = "arrow.uturn.backward";
        // The tolerance treats leftover fractions as flat: 0.01 dB leaves the item disabled, one
        // fine nudge of 0.1 dB enables it.
        a.enabled = std::abs(band.gain) > 0.02;
        HapticPlayer* h = &haptics;
        // The clock function is copied because the handler outlives this call. The haptic sits
        // inside the edit, so a band that is gone gives none.
        a.handler = [s, id, h, uptime] {
            editBand(*s, id, [&](EQBand& b) {
                b.gain = 0;
                h->performAlignment(uptime());
            });
        };
        items.push_back({std::move(a)});
    }
    items.push_back({PillMenuItem::Separator{}});
    {
        PillMenuItem::Action a;
        a.title = tr(L10nKey::eqDeleteBandMenuItem, lang);
        a.icon = "trash";
        a.destructive = true;
        // The last remaining band cannot be deleted from this menu: two bands enable the item, one
        // disables it.
        a.enabled = bands.size() >= 2;
        a.handler = [s, id] { s->removeBand(id); };
        items.push_back({std::move(a)});
    }
    return items;
}

std::string accessibilityLabel(const EQBand& band, size_t index, AppLanguage lang) {
    return formatLocalized(L10nKey::accessibilityBandHandleLabel, lang, int64_t(index + 1),
                           localizedLabel(band.type, lang));
}

// Q is formatted here to two decimals, so 0.707 is passed on as "0.71". The two texts take
// different arguments, gain first where there is one, so each key's placeholders must keep this
// order.
std::string accessibilityValue(const EQBand& band, AppLanguage lang) {
    char q[32];
    std::snprintf(q, sizeof q, "%.2f", band.q);
    const std::string freq = formatFrequency(band.freq);
    if (usesGain(band.type))
        return formatLocalized(L10nKey::accessibilityBandValueWithGain, lang, band.gain, freq, std::string(q));
    return formatLocalized(L10nKey::accessibilityBandValueNoGain, lang, freq, std::string(q));
}

} // namespace BandEdits

} // namespace tavrix
