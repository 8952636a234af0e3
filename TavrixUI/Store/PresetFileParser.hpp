#pragma once
// The equalizer text parser and exporter the store's imports and exports run through. Its
// implementation belongs to the profile library; the store holds it behind this interface so
// imports are tested with a fake. `parse` and `exportEqualizerAPOText` are pure and are called
// off the main thread.

#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixShared/Services/AppLanguage.hpp"
#include "TavrixShared/Support/Result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

/// EqualizerAPO parametric text, a GraphicEQ point list, or the preset JSON.
enum class AutoEQSourceFormat { equalizerAPO, graphicEQ, json };

/// "EqualizerAPO / AutoEQ", "Wavelet GraphicEQ", or the application name and " JSON".
std::string sourceFormatText(AutoEQSourceFormat format);

/// The two formats a preset is exported in.
enum class PresetExportFormat { equalizerAPO, json };

/// A parsed import waiting for the user's confirmation.
struct AutoEQImportResult {
    std::string suggestedName;
    EQPreset preset;
    /// The bands in `preset`.
    int64_t parsedFilterCount = 0;
    /// Parsed filters left out by the band limit.
    int64_t truncatedFilterCount = 0;
    AutoEQSourceFormat sourceFormat = AutoEQSourceFormat::equalizerAPO;

    /// The format's name in a language.
    std::string localizedSourceFormat(AppLanguage lang) const;
    bool operator==(const AutoEQImportResult&) const = default;
};

/// Why a text did not import; the limits it passed travel with it.
struct AutoEQImportError {
    enum class Kind { inputTooLarge, lineLimitExceeded, lineTooLong, tooManyBands, emptyInput, noValidFilters, malformedJSON };
    Kind kind;
    /// inputTooLarge: the text's UTF-8 bytes; tooManyBands: the bands found.
    int64_t actual = 0;
    /// inputTooLarge: the most bytes, lineLimitExceeded: lines, lineTooLong: Unicode scalars of
    /// a line, tooManyBands: bands.
    int64_t limit = 0;

    static AutoEQImportError inputTooLarge(int64_t actualBytes, int64_t maxBytes) {
        return {Kind::inputTooLarge, actualBytes, maxBytes};
    }
    static AutoEQImportError lineLimitExceeded(int64_t maxLines) { return {Kind::lineLimitExceeded, 0, maxLines}; }
    static AutoEQImportError lineTooLong(int64_t maxChars) { return {Kind::lineTooLong, 0, maxChars}; }
    static AutoEQImportError tooManyBands(int64_t count, int64_t maxBands) { return {Kind::tooManyBands, count, maxBands}; }

    /// The message shown to the user in a language.
    std::string localizedMessage(AppLanguage lang) const;
    /// `localizedMessage` in the system language.
    std::string errorDescription() const { return localizedMessage(AppLanguage::system); }
    bool operator==(const AutoEQImportError&) const = default;
};

class PresetFileParser {
public:
    virtual ~PresetFileParser() = default;
    virtual Result<AutoEQImportResult, AutoEQImportError> parse(std::string_view text,
                                                                std::optional<std::string> suggestedName,
                                                                AppLanguage lang) const = 0;
    /// The preset as EqualizerAPO parametric text.
    virtual std::string exportEqualizerAPOText(const EQPreset& preset, std::string_view name) const = 0;
    /// The preset as a shared named preset document; none when it cannot be encoded.
    virtual std::optional<std::string> exportJSON(const EQPreset& preset, std::string_view name) const = 0;
};

} // namespace tavrix
