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

enum class AutoEQSourceFormat { equalizerAPO, graphicEQ, json };

struct AutoEQImportResult {
    std::string suggestedName;
    EQPreset preset;
    int64_t parsedFilterCount = 0;
    int64_t truncatedFilterCount = 0;
    AutoEQSourceFormat sourceFormat = AutoEQSourceFormat::equalizerAPO;
    bool operator==(const AutoEQImportResult&) const = default;
};

struct AutoEQImportError {
    enum class Kind { tooLarge, tooManyLines, lineTooLong, tooManyBands, empty, noValidFilters, malformedJSON };
    Kind kind;

    /// The message shown to the user in a language.
    std::string localizedMessage(AppLanguage lang) const;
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
};

} // namespace tavrix
