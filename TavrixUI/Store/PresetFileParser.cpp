/*
 * Picks the user-facing text for import formats and import errors. An error's kind selects the
 * message, and its limit and actual values fill the placeholders. A format gets its translated
 * name, with the fixed name from sourceFormatText as the fallback.
 */
#include "TavrixUI/Store/PresetFileParser.hpp"

#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/NumberText.hpp"

namespace tavrix {

std::string sourceFormatText(AutoEQSourceFormat format) {
    switch (format) {
    case AutoEQSourceFormat::equalizerAPO: return "EqualizerAPO / AutoEQ";
    case AutoEQSourceFormat::graphicEQ: return "Wavelet GraphicEQ";
    case AutoEQSourceFormat::json: return std::string(AppIdentity::appName) + " JSON";
    }
    // Reached only by a value outside the enumerators. Without a default in the switch, a compiler
    // can warn when a new format lacks a case.
    return "EqualizerAPO / AutoEQ";
}

std::string AutoEQImportResult::localizedSourceFormat(AppLanguage lang) const {
    switch (sourceFormat) {
    case AutoEQSourceFormat::equalizerAPO: return L10n::tr(L10nKey::importSourceAPO, lang);
    case AutoEQSourceFormat::graphicEQ: return L10n::tr(L10nKey::importSourceWavelet, lang);
    case AutoEQSourceFormat::json: return L10n::tr(L10nKey::importSourceJSON, lang);
    }
    return sourceFormatText(sourceFormat);
}

std::string AutoEQImportError::localizedMessage(AppLanguage lang) const {
    constexpr double bytesPerMiB = 1048576;
    switch (kind) {
    case Kind::inputTooLarge:
        // The limit is passed before the actual size, the reverse of tooManyBands, so each order
        // has to fit its own format string. An input of 1,572,864 bytes is handed on as 1.5.
        return formatLocalized(L10nKey::validationInputTooLargeFormat, lang, fixedText(double(limit) / bytesPerMiB, 0),
                               fixedText(double(actual) / bytesPerMiB, 1));
    case Kind::lineLimitExceeded: return formatLocalized(L10nKey::validationLineLimitExceeded, lang, limit);
    case Kind::lineTooLong: return formatLocalized(L10nKey::validationLineTooLong, lang, limit);
    case Kind::tooManyBands: return formatLocalized(L10nKey::validationTooManyBands, lang, actual, limit);
    case Kind::emptyInput: return L10n::tr(L10nKey::importErrorEmpty, lang);
    case Kind::noValidFilters: return L10n::tr(L10nKey::importErrorNoFilters, lang);
    case Kind::malformedJSON: return L10n::tr(L10nKey::importErrorMalformedJSON, lang);
    }
    return L10n::tr(L10nKey::importErrorMalformedJSON, lang);
}

} // namespace tavrix
