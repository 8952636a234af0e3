#include "TavrixUI/Inspector/Model/NumericEntry.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/NumberText.hpp"
#include "TavrixUI/Common/Model/EQEditorLocalState.hpp"
#include "TavrixUI/Inspector/Model/DockBandActions.hpp"
#include "TavrixUI/Inspector/Model/DynamicEQActions.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tavrix::NumericEntry {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::optional<const EQBand*> findBand(const EQStore& store, const UUID& id) {
    for (const EQBand& b : store.preset().bands)
        if (b.id == id) return &b;
    return std::nullopt;
}

} // namespace

std::optional<double> parse(std::string_view raw) {
    std::string text(raw);
    std::replace(text.begin(), text.end(), ',', '.');
    if (text.empty() || isSpace(text.front())) return std::nullopt;
    // from_chars reads neither a plus sign nor the 0x of hexadecimal text: both are taken here.
    size_t pos = 0;
    bool negative = false;
    if (text[pos] == '+' || text[pos] == '-') {
        negative = text[pos] == '-';
        ++pos;
    }
    std::chars_format format = std::chars_format::general;
    if (text.size() >= pos + 2 && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        format = std::chars_format::hex;
        pos += 2;
    }
    if (pos >= text.size() || text[pos] == '+' || text[pos] == '-') return std::nullopt;
    double value = 0;
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value, format);
    if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

std::string openingText(const EQBand& band, NumericFieldKind field) {
    switch (field) {
    case NumericFieldKind::freq: return fixedText(band.freq, 0);
    case NumericFieldKind::gain: return fixedText(band.gain, 1);
    case NumericFieldKind::q: return fixedText(band.q, 2);
    case NumericFieldKind::dynamicRange: return fixedText(band.effectiveDynamicRangeDB(), 1);
    case NumericFieldKind::dynamicThreshold: return fixedText(band.effectiveDynamicThresholdDB(), 0);
    }
    return {};
}

std::string title(NumericFieldKind field, AppLanguage lang) {
    switch (field) {
    case NumericFieldKind::freq: return L10n::tr(L10nKey::freqDialogTitle, lang);
    case NumericFieldKind::gain: return L10n::tr(L10nKey::gainDialogTitle, lang);
    case NumericFieldKind::q: return L10n::tr(L10nKey::qDialogTitle, lang);
    case NumericFieldKind::dynamicRange:
        return L10n::tr(L10nKey::eqDynamicLabel, lang) + " \u00B7 " + L10n::tr(L10nKey::eqDynamicRangeLabel, lang);
    case NumericFieldKind::dynamicThreshold:
        return L10n::tr(L10nKey::eqDynamicLabel, lang) + " \u00B7 " +
               L10n::tr(L10nKey::eqDynamicThresholdLabel, lang);
    }
    return {};
}

std::string hint(NumericFieldKind field) {
    switch (field) {
    case NumericFieldKind::freq: return "Hz";
    case NumericFieldKind::q: return "Q";
    default: return "dB";
    }
}

void begin(EQStore& store, EQEditorLocalState& local, const EQBand& band, NumericFieldKind field) {
    local.numericEditText.set(openingText(band, field));
    store.beginNumericEdit(BandEditTarget{band.id, field});
}

void commit(EQStore& store, const EQEditorLocalState& local, const BandEditTarget& target) {
    if (const std::optional<double> value = parse(local.numericEditText())) {
        const double v = *value;
        switch (target.field) {
        case NumericFieldKind::freq:
            DockBandActions::commitTypedValue(store, target.bandID, DockQuantity::frequency, v);
            break;
        case NumericFieldKind::gain: DockBandActions::commitTypedValue(store, target.bandID, DockQuantity::gain, v); break;
        case NumericFieldKind::q: DockBandActions::commitTypedValue(store, target.bandID, DockQuantity::q, v); break;
        case NumericFieldKind::dynamicRange:
        case NumericFieldKind::dynamicThreshold:
            if (const auto band = findBand(store, target.bandID))
                DynamicEQActions::commitTyped(store, **band, target.field, v);
            break;
        }
    }
    store.endNumericEdit();
}

void dismiss(EQStore& store, const BandEditTarget& target) {
    if (store.activeNumericEdit() == target) store.endNumericEdit();
}

} // namespace tavrix::NumericEntry
