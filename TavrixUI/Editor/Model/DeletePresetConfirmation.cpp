/*
 * Ties a delete confirmation to the preset ID the alert was opened for, and builds the alert's
 * texts. The static functions connect that decision to the store and to the window's alert flag.
 */
#include "TavrixUI/Editor/Model/DeletePresetConfirmation.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/Model/EQEditorLocalState.hpp"
#include "TavrixUI/Store/EQStore.hpp"

namespace tavrix {

bool DeletePresetConfirmation::confirm(const std::string& activePresetIDNow) {
    const bool send = openedFor_ && *openedFor_ == activePresetIDNow;
    // Reset whether or not the IDs match, so a second confirm for the same alert returns false.
    openedFor_.reset();
    return send;
}

void DeletePresetConfirmation::confirm(DeletePresetConfirmation& alert, EQStore& store, EQEditorLocalState& local) {
    // Decided before the flag is cleared, so nothing that reacts to the flag can change the
    // outcome.
    const bool send = alert.confirm(store.activePresetID());
    local.showDeletePresetConfirm.set(false);
    if (send) store.deleteActiveCustomPreset();
}

void DeletePresetConfirmation::cancel(DeletePresetConfirmation& alert, EQEditorLocalState& local) {
    alert.close();
    local.showDeletePresetConfirm.set(false);
}

DeletePresetAlertTexts deletePresetAlertTexts(const EQStore& store) {
    return deletePresetAlertTexts(store, store.activePresetDisplayName());
}

DeletePresetAlertTexts deletePresetAlertTexts(const EQStore& store, const std::string& shownName) {
    const AppLanguage lang = store.language();
    // The members are all strings, so the order here must follow the struct: a swap would still
    // compile.
    return {formatLocalized(L10nKey::deletePresetConfirmTitle, lang, shownName),
            L10n::tr(L10nKey::deletePresetConfirmMessage, lang), L10n::tr(L10nKey::cancelButton, lang),
            L10n::tr(L10nKey::deletePresetConfirmButton, lang)};
}

} // namespace tavrix
