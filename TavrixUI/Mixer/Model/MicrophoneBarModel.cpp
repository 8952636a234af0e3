/*
 * Derives what the microphone bar shows from the store and the theme palette. state() reduces the
 * lock, the controllability of the inputs and the applications in use to one State, which the
 * caller then passes to isTwoRow, barSurface and statusText. statusText reads names and warnings
 * from the store again, so the State given to it should come from the same store contents. The two
 * toggles look only at their own store flags and do not depend on the State.
 */
#include "TavrixUI/Mixer/Model/MicrophoneBarModel.hpp"

#include "TavrixUI/Mixer/Model/AppRowParts.hpp"
#include "TavrixUI/Mixer/Model/MixerPopoverModel.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixShared/Localization/L10n.hpp"

namespace tavrix::MicrophoneBarModel {

namespace {

// The separator depends on whether any text has been written yet, so an empty list gives an empty
// string and leading empty names add no comma.
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

} // namespace

State state(const EQStore& store) {
    // The lock is tested first, so applications holding an input matter only while it is off. With
    // the lock on, a single uncontrollable input is enough for partiallyLocked.
    if (store.isMicLocked()) return store.micLockStatus().hasUncontrollableInputs() ? State::partiallyLocked : State::locked;
    return store.activeInputApps().empty() ? State::ready : State::inUse;
}

bool isTwoRow(State s) { return s != State::ready; }

std::string currentInputName(const EQStore& store) {
    // The default is matched by ID, not by name, so two inputs with the same name are still told
    // apart.
    for (const AudioDeviceInfo& d : store.inputDevices())
        if (d.id == store.defaultInputDeviceID()) return d.name;
    return L10n::tr(L10nKey::systemDefaultInput, store.language());
}

std::vector<PillMenuItem> inputDeviceMenuItems(EQStore& store) {
    // Shares the output menu's builder and differs only in list, symbols, select command and note.
    // The items keep a pointer to the store, so the store must outlive the menu.
    return MixerPopoverModel::deviceMenuItems(
        store, store.inputDevices(), store.defaultInputDeviceID(),
        [](const AudioDeviceInfo& d) { return std::string(d.isBuiltIn ? "laptopcomputer" : "mic"); },
        &EQStore::selectInputDevice, L10nKey::noExtraInputDevices);
}

std::string duckingTooltip(const EQStore& store) {
    const AppLanguage lang = store.language();
    // The minus sign is literal text placed in front of the rounded depth.
    return L10n::tr(store.warmDuckingEnabled() ? L10nKey::warmDuckingTooltip : L10nKey::autoDuckingTooltip, lang) + " (-" +
           std::to_string(duckingDepthText(store.duckingDepthDB())) + " dB)";
}

BarSurface barSurface(State s, const ThemePalette& palette) {
    switch (s) {
    case State::ready:
        return {palette.panelFill(), palette.panelStroke()};
    case State::locked:
        return {StandardColors::red.withAlpha(palette.isLightAppearance() ? 0.12 : 0.15), StandardColors::red.withAlpha(0.45)};
    case State::inUse:
    case State::partiallyLocked:
        // These two states share the warning colours returned after the switch, as would a State
        // added later without a case of its own.
        break;
    }
    return {palette.warningFill(), palette.warningStroke()};
}

StatusText statusText(const EQStore& store, State s, const ThemePalette& palette) {
    const AppLanguage lang = store.language();
    StatusText t;
    switch (s) {
    case State::ready:
    // Ready shares this case; as it means no active input applications, its title is formatted
    // with an empty list of names. Badge and warning stay empty for both states.
    case State::inUse: {
        t.symbol = "mic.fill";
        t.symbolInk = palette.accentOrange();
        std::vector<std::string> names;
        for (const AudioAppInfo& app : store.activeInputApps()) names.push_back(app.displayName);
        t.title = formatLocalized(L10nKey::micActiveTitle, lang, joined(names));
        t.titleInk = palette.warningInk();
        break;
    }
    case State::locked:
        t.symbol = "mic.slash.fill";
        t.symbolInk = StandardColors::red;
        t.title = L10n::tr(L10nKey::micLockedTitle, lang);
        t.titleInk = StandardColors::red;
        t.badge = L10n::tr(L10nKey::silence0Pct, lang);
        t.badgeInk = PaletteColor::white();
        t.badgeFill = StandardColors::red.withAlpha(0.86);
        break;
    case State::partiallyLocked:
        t.symbol = "exclamationmark.triangle.fill";
        t.symbolInk = palette.accentOrange();
        t.title = L10n::tr(L10nKey::micLockedTitle, lang);
        t.titleInk = palette.warningInk();
        t.badge = L10n::tr(L10nKey::micPartialLockBadge, lang);
        t.badgeInk = palette.onAccentForeground();
        t.badgeFill = palette.accentOrange();
        // The title is the same as for a full lock, so the badge and this list of the inputs that
        // cannot be controlled are what tell the two apart.
        t.warning = formatLocalized(L10nKey::micUncontrollableWarning, lang, joined(store.micLockStatus().uncontrollableInputs));
        break;
    }
    return t;
}

ToggleLook duckingToggle(const EQStore& store, const ThemePalette& palette) {
    const bool on = store.autoDuckingEnabled();
    // The values fill ToggleLook by position: symbol, text, ink, fill, stroke, tooltip. Ink, fill
    // and stroke are all PaletteColor, so swapping them would still compile.
    return {"speaker.wave.1.fill",
            L10n::tr(L10nKey::callDuckingShort, store.language()),
            on ? palette.warningInk() : palette.mutedInk(),
            on ? palette.warningFill() : palette.controlFill(),
            on ? palette.warningStroke() : palette.controlStroke().opacity(0.6),
            duckingTooltip(store)};
}

ToggleLook guardToggle(const EQStore& store, const ThemePalette& palette) {
    const bool on = store.keepBuiltInMicForBT();
    return {"airpodsmax",
            L10n::tr(L10nKey::btGuardShort, store.language()),
            on ? palette.accentBlue() : palette.mutedInk(),
            on ? palette.accentBlue().opacity(0.18) : palette.controlFill(),
            on ? palette.accentBlue().opacity(0.34) : palette.controlStroke().opacity(0.6),
            L10n::tr(L10nKey::btMacTooltip, store.language())};
}

void toggleGuard(EQStore& store) {
    store.toggleKeepBuiltInMicForBT();
}

} // namespace tavrix::MicrophoneBarModel
