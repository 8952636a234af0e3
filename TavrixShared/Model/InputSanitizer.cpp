/*
 * Brings bands, presets, names, log text and shortcuts into accepted ranges and forms, returning
 * new values and leaving the input untouched. Numbers pass through a clamp that swaps non-finite
 * values for a fallback. Names, export file names and URLs are all built on `sanitizeLogLine`,
 * which cuts oversized input, strips terminal escapes and then filters scalar by scalar. No state
 * is kept between calls.
 */
#include "TavrixShared/Model/InputSanitizer.hpp"

#include "Platform/Text/OneLineName.hpp"
#include "TavrixShared/Model/InputSanitizerScalars.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrix::InputSanitizer {

namespace {

using detail::appendScalar;
using detail::nextScalar;

// Decodes and re-encodes scalar by scalar; the loop ends because `nextScalar` moves `i` forward.
std::string validUTF8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) appendScalar(out, nextScalar(text, i));
    return out;
}

// The first 4 × maxLength characters. Every character takes at least one byte, so a text
// with no more bytes than that is already short enough and needs no character count.
std::string_view preCut(std::string_view text, size_t maxLength, std::string& storage) {
    // Saturates instead of wrapping for a huge `maxLength`. With 80 the limit is 320, so a text of
    // 300 bytes comes back as a view of the caller's own data; a cut one views `storage`, which
    // must outlive the result.
    const size_t limit = maxLength > std::numeric_limits<size_t>::max() / 4 ? std::numeric_limits<size_t>::max()
                                                                             : maxLength * 4;
    if (text.size() <= limit) return text;
    storage = graphemePrefix(text, limit);
    return storage;
}

bool becomesBlank(char32_t c) { return c == U'\t' || c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029; }

// Controls, and the marks that could reorder what a reader sees around them.
bool isDropped(char32_t c) {
    return c < 32 || c == 127 || (c >= 128 && c <= 159) || c == 0x200E || c == 0x200F || c == 0x061C ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

template <class Pred> std::string trimScalars(std::string_view text, Pred trimmed) {
    size_t begin = 0;
    while (begin < text.size()) {
        size_t next = begin;
        if (!trimmed(nextScalar(text, next))) break;
        begin = next;
    }
    size_t end = begin;
    // Scans forward and moves `end` past each scalar that is kept, so it finally stands behind the
    // last of them. If all were trimmed, `end` equals `begin` and the result is empty.
    for (size_t i = begin; i < text.size();)
        if (!trimmed(nextScalar(text, i))) end = i;
    return std::string(text.substr(begin, end - begin));
}

// `what` must not be empty, or `from` would never advance. Inserted text is not searched again
// within the same pass.
std::string replaceAll(std::string_view text, std::string_view what, std::string_view with) {
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t at; (at = text.find(what, from)) != std::string_view::npos; from = at + what.size()) {
        out.append(text.substr(from, at - from));
        out.append(with);
    }
    out.append(text.substr(from));
    return out;
}

int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Infinity gives the fallback, not the nearest bound: 30 in a range of -24 to 24 gives 24, but
// +inf gives `fallback`. The fallback is returned unclamped, so callers must pick one that suits
// their range.
double clampFinite(double value, double min, double max, double fallback) {
    if (!std::isfinite(value)) return fallback;
    return std::max(std::min(value, max), min);
}

float clampFiniteFloat(float value, float min, float max, float fallback) {
    if (!std::isfinite(value)) return fallback;
    return std::max(std::min(value, max), min);
}

// Starts from a copy, so fields not handled here, such as `enabled`, pass through unchanged. Types
// that do not use gain lose their gain and both dynamic values.
EQBand sanitizeBand(const EQBand& band, double minGainDB, double maxGainDB, double minQ, double maxQ) {
    EQBand out = band;
    const bool gainType = usesGain(band.type);
    out.freq = clampFinite(band.freq, hardMinFreqHz, hardMaxFreqHz, 1000);
    out.q = clampFinite(band.q, minQ, maxQ, 1);
    out.gain = gainType ? clampFinite(band.gain, minGainDB, maxGainDB, 0) : 0;
    out.name = sanitizePresetName(band.name, shortLabel(band.type), maxBandNameLength);
    out.dynamicRangeDB.reset();
    out.dynamicThresholdDB.reset();
    if (gainType && band.dynamicRangeDB) {
        const double range = clampFinite(*band.dynamicRangeDB, hardMinDynamicRangeDB, hardMaxDynamicRangeDB, 0);
        // A range too small to activate is left absent rather than stored, and a non-finite one,
        // clamped to 0 above, faces the same test.
        if (std::fabs(range) >= EQBand::dynamicRangeActivationEpsilon) out.dynamicRangeDB = range;
    }
    if (gainType && band.dynamicThresholdDB && std::isfinite(*band.dynamicThresholdDB))
        out.dynamicThresholdDB =
            clampFinite(*band.dynamicThresholdDB, hardMinDynamicThresholdDB, hardMaxDynamicThresholdDB, 0);
    return out;
}

std::string sanitizeBandName(std::string_view name, std::string_view fallback) {
    return sanitizePresetName(name, fallback, maxBandNameLength);
}

EQPreset sanitizePreset(const EQPreset& preset, double minPreampDB, double maxPreampDB, double minGainDB,
                        double maxGainDB, double minQ, double maxQ) {
    // Built from a default preset, not a copy, so a new field stays at its default until it is
    // carried over here. Bands beyond `maxBands` are dropped from the end.
    EQPreset out;
    out.preamp = clampFinite(preset.preamp, minPreampDB, maxPreampDB, 0);
    const size_t kept = std::min(preset.bands.size(), maxBands);
    out.bands.reserve(kept);
    for (size_t i = 0; i < kept; ++i) out.bands.push_back(sanitizeBand(preset.bands[i], minGainDB, maxGainDB, minQ, maxQ));
    out.limiterEnabled = preset.limiterEnabled.value_or(true);
    out.crossfeed = preset.crossfeed.value_or(CrossfeedMode::off);
    out.balance = clampFinite(preset.balance.value_or(0), -1, 1, 0);
    if (preset.bassMagicAmount) {
        const double amount =
            clampFinite(*preset.bassMagicAmount, hardMinBassMagicAmount, hardMaxBassMagicAmount, 0);
        // Kept only when strictly above the threshold; the cutoff below is kept or dropped
        // independently of the amount.
        if (amount > EQPreset::bassMagicActivationThreshold) out.bassMagicAmount = amount;
    }
    if (preset.bassMagicCutoffHz && std::isfinite(*preset.bassMagicCutoffHz))
        out.bassMagicCutoffHz =
            clampFinite(*preset.bassMagicCutoffHz, hardMinBassMagicCutoffHz, hardMaxBassMagicCutoffHz, 0);
    return out;
}

std::string stripANSIEscapes(std::string_view text) {
    return text::withoutTerminalEscapes(text);
}

std::string sanitizeLogLine(std::string_view text, size_t maxLength) {
    std::string cutStorage;
    // Escapes must go before the loop: it would drop the escape character as a control and leave
    // the rest of the sequence as visible text.
    const std::string stripped = stripANSIEscapes(preCut(text, maxLength, cutStorage));
    std::string out;
    out.reserve(stripped.size());
    size_t count = 0;
    bool lastIsBlank = false;
    for (size_t i = 0; i < stripped.size() && count < maxLength;) {
        const char32_t c = nextScalar(stripped, i);
        // Tested before `isDropped`, which also matches tabs and line breaks; in the other order
        // "a\nb" would become "ab" instead of "a b".
        if (becomesBlank(c)) {
            if (!lastIsBlank) {
                out += ' ';
                ++count;
                lastIsBlank = true;
            }
            continue;
        }
        // Neither `count` nor `lastIsBlank` changes, so two line breaks with a dropped mark
        // between them still give one space.
        if (isDropped(c)) continue;
        appendScalar(out, c);
        ++count;
        lastIsBlank = c == U' ';
    }
    // No line break is left, so this trims the horizontal white space alone.
    return trimmingWhitespaceAndNewlines(out);
}

// The limit applies to the cleaned text. The fallback is returned exactly as passed, neither
// cleaned nor shortened.
std::string sanitizePresetName(std::string_view name, std::string_view fallback, size_t maxLength) {
    const std::string line = sanitizeLogLine(name, maxLength);
    std::string joined;
    joined.reserve(line.size());
    bool gap = false;
    for (size_t i = 0; i < line.size();) {
        const size_t start = i;
        if (isWhitespaceOrNewline(nextScalar(line, i))) {
            // A gap is only noted here and written before the next visible scalar, so leading and
            // trailing white space never reach `joined` and inner runs shrink to one space.
            gap = !joined.empty();
            continue;
        }
        if (gap) joined += ' ';
        gap = false;
        joined.append(line, start, i - start);
    }
    std::string out = trimmingWhitespaceAndNewlines(graphemePrefix(joined, maxLength));
    return out.empty() ? std::string(fallback) : out;
}

std::string sanitizeURLForLog(std::string_view url, size_t maxLength) {
    std::string cutStorage;
    const std::string_view input = preCut(url, maxLength, cutStorage);
    std::string unescaped;
    std::string_view text = input;
    if (input.find('%') != std::string_view::npos) {
        std::string bytes;
        bytes.reserve(input.size());
        for (size_t i = 0; i < input.size();) {
            // Only escapes of control bytes are replaced: "%0A" gives 0 * 16 + 10 = 10 and becomes
            // "_", while "%20" stays as written. An escape lacking its two digits is copied
            // unchanged.
            if (input[i] == '%' && i + 2 < input.size()) {
                const int hi = hexValue(static_cast<unsigned char>(input[i + 1]));
                const int lo = hexValue(static_cast<unsigned char>(input[i + 2]));
                if (hi >= 0 && lo >= 0 && (hi * 16 + lo < 32 || hi * 16 + lo == 127)) {
                    bytes += '_';
                    i += 3;
                    continue;
                }
            }
            bytes += input[i++];
        }
        unescaped = validUTF8(bytes);
        text = unescaped;
    }
    return graphemePrefix(sanitizeLogLine(text, maxLength), maxLength);
}

std::string sanitizeExportFilename(std::string_view name, std::string_view fallback, size_t maxLength) {
    std::string s = sanitizePresetName(name, fallback, maxLength);
    while (s.find("..") != std::string::npos) s = replaceAll(s, "..", "_");
    // Working on bytes is enough, since these ASCII characters never occur inside a multi-byte
    // UTF-8 sequence.
    for (char& c : s)
        if (std::string_view("/\\:*?<>|\"").find(c) != std::string_view::npos) c = '-';
    // Runs after the replacements to remove what they leave at the edges: "../a:b" becomes
    // "_/a:b", then "_-a-b", and finally "a-b".
    s = trimScalars(s, [](char32_t c) { return isWhitespaceOrNewline(c) || c == U'.' || c == U'_' || c == U'-'; });
    s = graphemePrefix(s, maxLength);
    return s.empty() ? std::string(fallback) : s;
}

// An accepted binding loses its stray modifier bits and keeps its `enabled` state. A refused one
// is replaced by the fallback's keys, switched off even if the fallback was enabled.
HotKeyBinding sanitizeHotKeyBinding(const HotKeyBinding& binding, const HotKeyBinding& fallback) {
    if (binding.isValidSafeBinding())
        return {binding.keyCode, binding.carbonModifiers & HotKeyBinding::allowedCarbonModifierMask, binding.enabled};
    return {fallback.keyCode, fallback.carbonModifiers, false};
}

} // namespace tavrix::InputSanitizer
