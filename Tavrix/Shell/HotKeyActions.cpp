/*
 * Runs one shortcut action against the core and, except for the mixer, sends a toast with the
 * outcome. The EQ, microphone and slot cases change the core first and read its state back
 * afterwards, so the toast shows what took effect and not what was requested. The order of change,
 * read and toast therefore matters.
 */
#include "Tavrix/Shell/HotKeyActions.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Protocol/HUDSymbol.hpp"

namespace tavrix {

namespace {

void toast(HotKeyAndVolumeKeyCore& core, HUDSymbol icon, std::string message, HUDTintName tint) {
    core.sendOpen(
        CoreToUIMessage::ShowHUDMessage{std::string(hudSymbolName(icon)), std::move(message), tint});
}

} // namespace

void handleHotKeyAction(HotKeyAction action, HotKeyAndVolumeKeyCore& core) {
    const AppLanguage lang = core.language();
    switch (action) {
    case HotKeyAction::toggleMixer:
        core.showMixer(true);
        return;
    case HotKeyAction::toggleEQ:
        // While on, only the bypass flips. While off, switching on also clears a leftover bypass,
        // so off and bypassed becomes on and not bypassed with one press.
        if (core.isOn()) {
            core.setBypass(!core.isBypassed());
        } else {
            core.setEnabled(true);
            if (core.isBypassed()) core.setBypass(false);
        }
        if (core.isOn() && !core.isBypassed())
            toast(core, HUDSymbol::eqOn, L10n::tr(L10nKey::hudEQOn, lang), HUDTintName::green);
        else
            toast(core, HUDSymbol::eqOff, L10n::tr(L10nKey::hudEQOff, lang), HUDTintName::orange);
        return;
    case HotKeyAction::toggleMicLock: {
        core.micLockManagerSetLocked(!core.micLockManagerIsLocked());
        const MicLockStatus status = core.micLockStatus();
        // This test must come before the plain locked one, which would match as well and hide the
        // partial lock.
        if (core.isMicLocked() && status.hasUncontrollableInputs())
            toast(core, HUDSymbol::warning,
                  formatLocalized(L10nKey::hudMicPartiallyLocked, lang, status.lockedInputCount, status.totalInputs),
                  HUDTintName::orange);
        else if (core.isMicLocked())
            toast(core, HUDSymbol::micLocked, L10n::tr(L10nKey::hudMicLocked, lang), HUDTintName::red);
        else
            toast(core, HUDSymbol::micUnlocked, L10n::tr(L10nKey::hudMicUnlocked, lang), HUDTintName::green);
        return;
    }
    case HotKeyAction::toggleAB: {
        const ABSlot target = core.activeSlot() == ABSlot::a ? ABSlot::b : ABSlot::a;
        core.switchABSlot(target);
        // Asks the core again instead of showing target, so the toast names the slot that is
        // really active.
        const char* shown = core.activeSlot() == ABSlot::a ? "A" : "B";
        toast(core, HUDSymbol::slotSwitched, formatLocalized(L10nKey::hudSlotSwitched, lang, shown),
              HUDTintName::cyan);
        return;
    }
    case HotKeyAction::toggleFocusBubble:
        // The returned name doubles as the result: a name means focus is now on, none means it is
        // off.
        if (auto name = core.toggleFocusBubbleForFrontmostApp())
            toast(core, HUDSymbol::focusOn, formatLocalized(L10nKey::hudFocusOn, lang, *name),
                  HUDTintName::purple);
        else
            toast(core, HUDSymbol::focusOff, L10n::tr(L10nKey::hudFocusOff, lang), HUDTintName::secondary);
        return;
    }
}

} // namespace tavrix
