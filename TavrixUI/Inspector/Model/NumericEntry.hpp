#pragma once
// Typed values of the band inspector: which field the one numeric entry of the whole UI is open
// for lives in the store (`activeNumericEdit`, which the store's own edits close), the text typed
// into it in the editor window's state (`numericEditText`); this opens the entry with the field's
// text, reads the typed text strictly and writes the value the field says, then closes the entry
// in every case.
// Qt-free. Main thread only.

#include "TavrixShared/Model/EQBand.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixUI/Store/EQStoreCompanions.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

class EQEditorLocalState;
class EQStore;

namespace NumericEntry {
/// A decimal comma counts as a point; then the whole text must be one finite number (sign,
/// digits with one point, exponent, or hexadecimal), read in the C locale whatever the process
/// locale. Empty text, leading white space and anything left over are refused.
std::optional<double> parse(std::string_view text);

/// The text the entry opens with for the band's field.
std::string openingText(const EQBand& band, NumericFieldKind field);
std::string title(NumericFieldKind field, AppLanguage lang);
std::string hint(NumericFieldKind field);

/// Puts the field's text in the window's state, then opens the entry for (band, field); an entry
/// open before closes without a commit.
void begin(EQStore& store, EQEditorLocalState& local, const EQBand& band, NumericFieldKind field);
/// Reads the window's text and writes the value for `target` (frequency, gain and Q as one
/// discrete band edit, range and threshold through the store's dynamic write), then closes.
void commit(EQStore& store, const EQEditorLocalState& local, const BandEditTarget& target);
/// The entry closed without a commit (Escape, a click outside): only when `target` is the open one.
void dismiss(EQStore& store, const BandEditTarget& target);
} // namespace NumericEntry

} // namespace tavrix
