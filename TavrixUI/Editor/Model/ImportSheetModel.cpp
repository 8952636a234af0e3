/*
 * Turns a parsed import result into the sheet's localized texts and passes the user's answer on to
 * the store. The pending import lives in the store, so confirming and cancelling need no result
 * here.
 */
#include "TavrixUI/Editor/Model/ImportSheetModel.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Editor/Model/SavePresetSheetModel.hpp"
#include "TavrixUI/Store/EQStore.hpp"

namespace tavrix::ImportSheetModel {

Texts texts(const AutoEQImportResult& result, AppLanguage lang) {
    Texts t;
    t.title = L10n::tr(L10nKey::importSheetTitle, lang);
    t.summary = formatLocalized(L10nKey::importSheetSummary, lang, result.localizedSourceFormat(lang),
                                result.parsedFilterCount, result.preset.preamp);
    // The warning stays unset at zero, so the sheet can tell "nothing left out" from a text to
    // show.
    if (result.truncatedFilterCount >= 1)
        t.truncationWarning = formatLocalized(L10nKey::importTruncatedWarning, lang, result.truncatedFilterCount);
    t.placeholder = L10n::tr(L10nKey::savePresetPlaceholder, lang);
    t.cancel = L10n::tr(L10nKey::cancelButton, lang);
    t.confirm = L10n::tr(L10nKey::importConfirmButton, lang);
    return t;
}

// Shares the save sheet's rule, so both sheets accept the same names.
bool canConfirm(std::string_view name) { return SavePresetSheetModel::canSave(name); }

void confirm(EQStore& store) { store.confirmPendingImport(); }

void cancel(EQStore& store) { store.discardPendingImport(); }

} // namespace tavrix::ImportSheetModel
