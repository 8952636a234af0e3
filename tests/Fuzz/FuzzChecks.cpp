/*
 * Feeds arbitrary bytes to the backup decoder, the text cleaners and the equalizer parser, and
 * returns a message for the first broken property or none. For backups and presets, refused input
 * passes at once, while accepted input is written out, read back and compared with the first
 * result. Cleaned text goes through checkCleanLine, which decodes it to scalars so that limits and
 * forbidden characters are judged per scalar. The checks keep no state between calls, so they can
 * run in any order.
 */
#include "Fuzz/FuzzChecks.hpp"

#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Services/TavrixBackupBundle.hpp"
#include "TavrixShared/Support/Unicode.hpp"
#include "TavrixUI/Profiles/Model/AutoEQParser.hpp"
#include "TavrixUI/Profiles/Model/PresetExport.hpp"

#include <unicode/utf8.h>

#include <cmath>
#include <vector>

namespace tavrix::fuzz {

namespace S = InputSanitizer;

namespace {

// The scalars of well-formed UTF-8, or none.
std::optional<std::vector<char32_t>> scalars(std::string_view text) {
    std::vector<char32_t> out;
    // U8_NEXT moves i past each sequence itself, so the loop has no increment of its own. The
    // index is an int32_t, so the text size must fit in one.
    for (int32_t i = 0; i < static_cast<int32_t>(text.size());) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
        // ICU reports an ill-formed sequence as a negative value. One such sequence drops the
        // whole result, so callers never see a partly decoded text.
        if (c < 0) return std::nullopt;
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

// Tab and newline count as controls here because both are below 32. The later ranges cover the C1
// controls, the bidirectional marks, embeddings and isolates, and the line and paragraph
// separators.
bool isControlOrMark(char32_t c) {
    return c < 32 || c == 127 || (c >= 128 && c <= 159) || c == 0x200E || c == 0x200F || c == 0x061C ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

// The limit counts scalars, not bytes: a two-byte letter such as é uses up one. An empty line
// passes every test.
std::optional<std::string> checkCleanLine(std::string_view what, const std::string& line, size_t maxScalars) {
    const auto s = scalars(line);
    if (!s) return std::string(what) + ": not well-formed UTF-8";
    if (s->size() > maxScalars) return std::string(what) + ": longer than the limit";
    for (char32_t c : *s)
        if (isControlOrMark(c)) return std::string(what) + ": a control or direction mark survived";
    // The emptiness test must come first, since front and back need at least one scalar.
    if (!s->empty() && (isWhitespaceOrNewline(s->front()) || isWhitespaceOrNewline(s->back())))
        return std::string(what) + ": white space at an end";
    return std::nullopt;
}

} // namespace

std::optional<std::string> checkBackupDecoder(std::string_view data) {
    const auto decoded = TavrixBackupBundle::decodeAndSanitize(data);
    // Refusing the input is a valid outcome; only accepted bundles have to survive the round trip.
    if (!decoded) return std::nullopt;
    const auto encoded = TavrixBackupBundle::encode(*decoded);
    if (!encoded) return "an accepted backup cannot be encoded";
    // Pretty printing may push a full-size file over the limit; otherwise the export must
    // import again.
    if (encoded->size() > static_cast<size_t>(S::maxImportBytes)) return std::nullopt;
    const auto again = TavrixBackupBundle::decodeAndSanitize(*encoded);
    if (!again) return "an exported backup is refused: " + again.error().caseText();
    // Presets are compared by count.
    if (again->presetLibrary.presets.size() != decoded->presetLibrary.presets.size())
        return "presets changed in a round trip";
    return std::nullopt;
}

std::optional<std::string> checkTextCleaners(std::string_view data) {
    if (data.empty()) return std::nullopt;
    // The first byte is the limit, 0 to 255, and the rest is the text: byte 5 before "hello world"
    // asks for at most five scalars. Without the unsigned cast, a byte such as 0xFF could turn
    // negative and become a huge size_t.
    const size_t max = static_cast<unsigned char>(data[0]);
    const std::string_view text = data.substr(1);

    const std::string line = S::sanitizeLogLine(text, max);
    if (auto e = checkCleanLine("log line", line, max)) return e;
    // Cleaning must be idempotent: a second pass under the same limit has nothing left to remove.
    if (S::sanitizeLogLine(line, max) != line) return "a clean log line changed when cleaned again";

    const std::string url = S::sanitizeURLForLog(text, max);
    if (auto e = checkCleanLine("URL", url, max)) return e;

    const std::string name = S::sanitizePresetName(text, "Fallback", max);
    // The fallback is exempt because it need not obey the limit: with max 3, its eight letters
    // would fail the length test.
    if (name != "Fallback") {
        if (auto e = checkCleanLine("preset name", name, max)) return e;
        if (name.find("  ") != std::string::npos) return "preset name: a run of blanks survived";
    }

    const std::string file = S::sanitizeExportFilename(text, "Fallback", max);
    if (file != "Fallback") {
        if (auto e = checkCleanLine("file name", file, max)) return e;
        if (file.find_first_of("/\\:*?<>|\"") != std::string::npos) return "file name: a reserved character survived";
        if (file.find("..") != std::string::npos) return "file name: \"..\" survived";
        if (file.front() == '.' || file.back() == '.') return "file name: a dot at an end";
    }
    if (S::stripANSIEscapes(text).find('\x1b') != std::string::npos) return "an ESC survived escape stripping";
    return std::nullopt;
}

std::optional<std::string> checkPresetParser(std::string_view data) {
    const auto imported = AutoEQParser::parse(data, std::nullopt, AppLanguage::en);
    if (!imported) return std::nullopt;
    const EQPreset& p = imported->preset;
    // The range tests are written as a negated "inside" so that NaN, which fails every comparison,
    // is reported too.
    if (!(p.preamp >= S::hardMinPreampDB && p.preamp <= S::hardMaxPreampDB)) return "preamp outside its range";
    if (p.bands.empty() || p.bands.size() > S::maxBands) return "band count outside 1 to 32";
    if (imported->parsedFilterCount != static_cast<int64_t>(p.bands.size())) return "parsed count differs from the bands";
    for (const EQBand& b : p.bands) {
        if (!(b.freq >= S::hardMinFreqHz && b.freq <= S::hardMaxFreqHz)) return "frequency outside its range";
        if (!(b.q >= S::hardMinQ && b.q <= S::hardMaxQ)) return "Q outside its range";
        if (!(b.gain >= S::hardMinGainDB && b.gain <= S::hardMaxGainDB)) return "gain outside its range";
        // A gain on a type that ignores it must be exactly zero, so no stray value is kept in the
        // preset.
        if (!usesGain(b.type) && b.gain != 0) return "gain on a type without one";
    }
    if (auto bad = checkCleanLine("suggested name", imported->suggestedName, S::maxPresetNameLength * 8)) return bad;

    const auto again = AutoEQParser::parse(AutoEQParser::exportEqualizerAPOText(p, imported->suggestedName), std::nullopt,
                                           AppLanguage::en);
    if (!again) return "an exported import is refused: " + again.error().localizedMessage(AppLanguage::en);
    // Equal sizes are settled before the loop below, which indexes both band lists with the same i
    // and so also demands the same order.
    if (again->preset.bands.size() != p.bands.size()) return "bands changed in a round trip";
    for (size_t i = 0; i < p.bands.size(); ++i) {
        const EQBand &a = p.bands[i], &b = again->preset.bands[i];
        if (a.type != b.type || a.enabled != b.enabled) return "a band's type or state changed in a round trip";
        // The text form may lose digits, so small moves are allowed: 1000.04 Hz coming back as
        // 1000.0 differs by 0.04 and passes. The extra 1e-9 keeps a difference of just one step
        // from failing on floating-point error.
        if (std::fabs(a.freq - b.freq) > 0.1 + 1e-9 || std::fabs(a.gain - b.gain) > 0.1 + 1e-9 ||
            std::fabs(a.q - b.q) > 0.01 + 1e-9)
            return "a band's values moved in a round trip";
    }
    return std::nullopt;
}

} // namespace tavrix::fuzz
