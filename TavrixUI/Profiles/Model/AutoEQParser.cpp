/*
 * Turns the text of a preset file, either JSON or equalizer text, into a sanitized preset with a
 * name and filter counts, or into a typed error. parse checks size and bounds and then picks a
 * branch by the first visible character. parseJSON decodes a stored preset and cleans it with
 * sanitizeImportedPreset; parseText builds a preset from the filters or curve points that
 * readEqualizerText finds. Both choose the name through cleanSuggestedName. No state is shared
 * between calls.
 */
#include "TavrixUI/Profiles/Model/AutoEQParser.hpp"

#include "TavrixShared/Model/FilterMath.hpp"
#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Model/InputSanitizerScalars.hpp"
#include "TavrixShared/Model/NamedPreset.hpp"
#include "TavrixShared/Services/BoundedRead.hpp"
#include "TavrixShared/Services/L10n.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TavrixShared/Support/Unicode.hpp"
#include "TavrixUI/Profiles/Model/EqualizerText.hpp"
#include "TavrixUI/Profiles/Model/GraphicEQFit.hpp"
#include "TavrixUI/Profiles/Model/PresetExport.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::AutoEQParser {

namespace {

using Outcome = Result<AutoEQImportResult, AutoEQImportError>;
using Kind = AutoEQImportError::Kind;

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr double autoPreampSampleRate = 48000;
// A band of exactly 0.2 dB evaluates a hair above it; that is still "0.2 dB or less".
constexpr double autoPreampThresholdDB = 0.2 + 1e-9;

Outcome failure(AutoEQImportError error) {
    return Outcome::failure(error);
}
Outcome failure(Kind kind) {
    return Outcome::failure({kind});
}

// Only the first character that is not white space counts, and nextScalar moves i forward. A text
// with maxImportLineChars or more white-space characters in front is treated as not JSON.
bool looksLikeJSON(std::string_view text) {
    size_t i = 0;
    for (int64_t scalars = 0; i < text.size() && scalars < InputSanitizer::maxImportLineChars; ++scalars) {
        const char32_t c = InputSanitizer::detail::nextScalar(text, i);
        if (!isWhitespaceOrNewline(c)) return c == U'{';
    }
    return false;
}

// Translates the validator's error into an import error carrying the limit that was exceeded. An
// error of another sort becomes malformedJSON, whichever format the text has.
std::optional<AutoEQImportError> boundsError(std::string_view text, bool isJSON) {
    using namespace InputSanitizer;
    const auto bounds = validateTextBounds(text, maxImportBytes, maxImportLines, maxImportLineChars, !isJSON);
    if (bounds.ok()) return std::nullopt;
    const auto& c = bounds.error().value;
    if (const auto* large = std::get_if<InputValidationError::InputTooLarge>(&c))
        return AutoEQImportError::inputTooLarge(large->actualBytes, maxImportBytes);
    if (std::holds_alternative<InputValidationError::LineLimitExceeded>(c))
        return AutoEQImportError::lineLimitExceeded(maxImportLines);
    if (std::holds_alternative<InputValidationError::LineTooLong>(c))
        return AutoEQImportError::lineTooLong(maxImportLineChars);
    return AutoEQImportError{Kind::malformedJSON};
}

// The bands a document holds before anything is decoded: "preset"."bands", else "bands",
// whatever their elements are. None when neither is there; a decoding error when one of
// them is not a list (or "preset" not an object).
std::optional<size_t> probeBandCount(const json::Value& root) {
    const json::Path top;
    json::ObjectReader r(root, top);
    std::optional<size_t> inner, outer;
    if (const json::Value* preset = r.find("preset")) {
        const json::Path p = top.key("preset");
        json::ObjectReader presetReader(*preset, p);
        if (const json::Value* bands = presetReader.find("bands")) {
            json::expectArray(*bands, p.key("bands"));
            inner = json::elementCount(*bands, p.key("bands"));
        }
    }
    if (const json::Value* bands = r.find("bands")) {
        json::expectArray(*bands, top.key("bands"));
        outer = json::elementCount(*bands, top.key("bands"));
    }
    // An inner list wins even when it is empty: an empty "preset"."bands" beside three outer
    // "bands" gives 0, not 3. The outer list's type has been checked by then, so a wrong type
    // there fails the document even if the inner list is fine.
    return inner ? inner : outer;
}

// An absent value passes, so leaving out an optional field does not fail the import.
bool isFinite(const std::optional<double>& v) {
    return !v || std::isfinite(*v);
}

bool allFinite(const EQPreset& p) {
    if (!std::isfinite(p.preamp) || !isFinite(p.balance) || !isFinite(p.bassMagicAmount) ||
        !isFinite(p.bassMagicCutoffHz))
        return false;
    return std::all_of(p.bands.begin(), p.bands.end(), [](const EQBand& b) {
        return std::isfinite(b.freq) && std::isfinite(b.q) && std::isfinite(b.gain) &&
               isFinite(b.dynamicRangeDB) && isFinite(b.dynamicThresholdDB);
    });
}

Outcome parseJSON(std::string_view text, const std::optional<std::string>& suggestedName,
                  AppLanguage language) {
    auto root = json::parseText(text);
    if (!root) return failure(Kind::malformedJSON);
    std::optional<size_t> count;
    try {
        // Counting before decoding lets an empty or oversized list be reported as such, with its
        // real count, instead of as a general decoding failure.
        count = probeBandCount(*root);
    } catch (const json::DecodeError&) {
        return failure(Kind::malformedJSON);
    }
    if (!count || *count == 0) return failure(Kind::noValidFilters);
    if (*count > InputSanitizer::maxBands)
        return failure(
            AutoEQImportError::tooManyBands(static_cast<int64_t>(*count), InputSanitizer::maxBands));

    EQPreset decoded;
    std::optional<std::string> storedName;
    // The named form is tried first because only it carries a name; a bare preset is the second
    // attempt, and a document that fits neither is malformed.
    if (auto named = json::decode<NamedPreset>(*root)) {
        decoded = std::move(named->preset);
        storedName = std::move(named->name);
    } else if (auto bare = json::decode<EQPreset>(*root)) {
        decoded = std::move(bare).value();
    } else {
        return failure(Kind::malformedJSON);
    }
    if (decoded.bands.empty()) return failure(Kind::noValidFilters);
    // Runs before sanitizing, so one non-finite number refuses the whole document instead of being
    // passed to the clamping steps.
    if (!allFinite(decoded)) return failure(Kind::malformedJSON);

    AutoEQImportResult result;
    result.preset = sanitizeImportedPreset(decoded);
    // A name given by the caller replaces the stored one even if cleaning leaves nothing of it;
    // the default name is used then, not the stored name.
    result.suggestedName = cleanSuggestedName(suggestedName ? suggestedName : storedName,
                                              L10n::tr(L10nKey::importDefaultName, language));
    result.parsedFilterCount = static_cast<int64_t>(result.preset.bands.size());
    // The sizes are made signed first: with fewer bands than the maximum, an unsigned difference
    // would wrap to a huge number instead of being raised to 0.
    result.truncatedFilterCount = std::max<int64_t>(0, static_cast<int64_t>(decoded.bands.size()) -
                                                           static_cast<int64_t>(InputSanitizer::maxBands));
    result.sourceFormat = AutoEQSourceFormat::json;
    return result;
}

Outcome parseText(std::string_view text, const std::optional<std::string>& suggestedName,
                  AppLanguage language) {
    EqualizerTextReading reading = readEqualizerText(text);
    AutoEQImportResult result;
    std::string defaultName;
    // Filter lines take precedence: once a single band was read, any curve points in the same text
    // are ignored. Bands beyond maxBands are dropped from the end and counted.
    if (!reading.bands.empty()) {
        const size_t kept = std::min(reading.bands.size(), InputSanitizer::maxBands);
        result.truncatedFilterCount = static_cast<int64_t>(reading.bands.size() - kept);
        reading.bands.resize(kept);
        result.preset.bands = std::move(reading.bands);
        result.sourceFormat = AutoEQSourceFormat::equalizerAPO;
        defaultName = L10n::tr(L10nKey::importAutoEQDefaultName, language);
    } else if (!reading.graphicEQPoints.empty()) {
        // Curve points are not bands yet; parseGraphicEQ has to produce them, and no result or an
        // empty one is reported like a text without filters.
        auto bands = parseGraphicEQ(reading.graphicEQPoints);
        if (!bands || bands->empty()) return failure(Kind::noValidFilters);
        result.preset.bands = std::move(*bands);
        result.sourceFormat = AutoEQSourceFormat::graphicEQ;
        defaultName = sourceFormatText(AutoEQSourceFormat::graphicEQ);
    } else {
        return failure(Kind::noValidFilters);
    }
    result.parsedFilterCount = static_cast<int64_t>(result.preset.bands.size());

    EQPreset& preset = result.preset;
    preset.preamp = reading.preamp.value_or(0);
    preset.limiterEnabled = true;
    preset.crossfeed = CrossfeedMode::off;
    preset.balance = 0;
    // Only a missing preamp is worked out here; a written "0" is kept. The peak is rounded up to
    // the next half decibel, so the cut is at least as large: for 6.2 dB, 12.4 becomes 13, then
    // 6.5, and roundPreamp receives -6.5. The bands have to be in the preset before this point.
    if (!reading.preamp) {
        const double peak = maxPresetCurvePeakDB(preset, QuickEQOffset{}, autoPreampSampleRate);
        if (peak > autoPreampThresholdDB) preset.preamp = roundPreamp(-std::ceil(2 * peak) / 2);
    }
    result.suggestedName =
        cleanSuggestedName(suggestedName ? suggestedName : reading.headerName, defaultName);
    return result;
}

// Underscores and hyphens count as edges because they are often left over once a suffix is
// removed: "Model_A_ParametricEQ.txt" shrinks to "Model_A_" and ends as "Model_A".
bool isNameEdge(char32_t c) {
    return isWhitespaceOrNewline(c) || c == U'_' || c == U'-';
}

// Offers the free functions through the PresetFileParser interface and holds no data. The calls
// must stay qualified: inside the class the bare names would find the members themselves and
// recurse without end.
class AutoEQPresetFileParser final : public PresetFileParser {
public:
    Result<AutoEQImportResult, AutoEQImportError>
    parse(std::string_view text, std::optional<std::string> suggestedName, AppLanguage lang) const override {
        return AutoEQParser::parse(text, suggestedName, lang);
    }
    std::string exportEqualizerAPOText(const EQPreset& preset, std::string_view name) const override {
        return AutoEQParser::exportEqualizerAPOText(preset, name);
    }
    std::optional<std::string> exportJSON(const EQPreset& preset, std::string_view name) const override {
        return AutoEQParser::exportJSON(preset, name);
    }
};

} // namespace

Result<AutoEQImportResult, AutoEQImportError>
parse(std::string_view text, const std::optional<std::string>& suggestedName, AppLanguage language) {
    // A byte-order mark is neither white space nor a line break: left in, it would hide a
    // document's "{" and turn a first "Preamp:" line into an unknown one.
    if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
    // Checked before the text is scanned. The byte-order mark is already gone and does not count
    // towards the limit.
    if (text.size() > static_cast<size_t>(InputSanitizer::maxImportBytes))
        return failure(AutoEQImportError::inputTooLarge(static_cast<int64_t>(text.size()),
                                                        InputSanitizer::maxImportBytes));
    // The format has to be known before the bounds are checked, since validateTextBounds is called
    // differently for JSON.
    const bool isJSON = looksLikeJSON(text);
    if (auto error = boundsError(text, isJSON)) return failure(*error);
    const std::string_view trimmed = trimmedText(text);
    if (trimmed.empty()) return failure(Kind::emptyInput);
    return isJSON ? parseJSON(trimmed, suggestedName, language) : parseText(trimmed, suggestedName, language);
}

std::string cleanSuggestedName(const std::optional<std::string>& raw, std::string_view fallback) {
    if (!raw) return std::string(fallback);
    std::string name = *raw;
    // File extensions and format words are removed regardless of case before the edges are
    // trimmed; the other way round, a separator in front of a removed word would stay.
    for (std::string_view part : {".txt", ".json", "ParametricEQ", "GraphicEQ"})
        removeIgnoringCase(name, part);
    // From the first to the last scalar that is not an edge character.
    std::optional<size_t> begin;
    size_t end = 0;
    for (size_t i = 0; i < name.size();) {
        const size_t at = i;
        // nextScalar advances i, so the loop has no step of its own. Then at is where the
        // character starts and i where it ends, which keeps multi-byte characters whole;
        // separators inside the name survive.
        if (isNameEdge(InputSanitizer::detail::nextScalar(name, i))) continue;
        if (!begin) begin = at;
        end = i;
    }
    name = begin ? name.substr(*begin, end - *begin) : std::string();
    return InputSanitizer::sanitizePresetName(name, fallback, InputSanitizer::maxPresetNameLength);
}

EQPreset sanitizeImportedPreset(const EQPreset& preset) {
    using namespace InputSanitizer;
    EQPreset copy = preset;
    if (copy.bands.size() > maxBands) copy.bands.resize(maxBands);
    for (EQBand& band : copy.bands) {
        band = sanitizeBand(band, hardMinGainDB, hardMaxGainDB, hardMinQ, hardMaxQ);
        // Each band gets a new id, so importing one document twice does not produce bands that
        // share ids.
        band.id = UUID::random();
    }
    EQPreset out = sanitizePreset(copy, hardMinPreampDB, hardMaxPreampDB, hardMinGainDB, hardMaxGainDB,
                                  hardMinQ, hardMaxQ);
    // Preamp and balance come from the preset as received, not from the sanitized copy. These
    // assignments have to follow sanitizePreset, whose result would otherwise replace them.
    out.preamp = roundPreamp(preset.preamp);
    out.balance = preset.effectiveBalance();
    // Fills in only what is absent: a stored "false" keeps the limiter off, unlike the text
    // branch, which turns it on in every case.
    out.limiterEnabled = out.limiterEnabled.value_or(true);
    out.crossfeed = out.crossfeed.value_or(CrossfeedMode::off);
    return out;
}

std::shared_ptr<const PresetFileParser> makePresetFileParser() {
    return std::make_shared<AutoEQPresetFileParser>();
}

} // namespace tavrix::AutoEQParser
