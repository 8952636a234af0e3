/*
 * Reads equalizer text line by line into bands, a preamp, a name and raw GraphicEQ points.
 * readEqualizerText trims each line, sets comments aside and picks a reader by the line's prefix;
 * filter lines are cut into tokens and walked from left to right. Numbers go through readNumber,
 * which gives no value instead of failing, so unit words and unknown tokens are simply stepped
 * over. Values are limited and rounded when a band or preamp is built. The trimming and token
 * helpers return views into the caller's text, which must stay alive while they are used.
 */
#include "TavrixUI/Profiles/Model/EqualizerText.hpp"

#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Model/InputSanitizerScalars.hpp"
#include "TavrixShared/Support/Rounding.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tavrix::AutoEQParser {

namespace {

// Equalizer text is nearly all ASCII: those bytes are taken as they are, without decoding
// (the 2 MiB parse takes a third of the time).
char32_t scalarAt(std::string_view text, size_t& i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
        ++i;
        return byte;
    }
    // The loops built on this function move `i` in no other way, so each call has to leave it past
    // the scalar just read.
    return InputSanitizer::detail::nextScalar(text, i);
}

bool isBlank(char32_t c) {
    return c < 0x80 ? c == ' ' || (c >= 0x09 && c <= 0x0D) : isWhitespaceOrNewline(c);
}

bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string asciiUppercased(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), asciiUpper);
    return out;
}

// The needles are ASCII, so a byte-wise fold finds them in any text and the offset found is
// the original text's own.
size_t findIgnoringCase(std::string_view text, std::string_view needle, size_t from = 0) {
    if (needle.size() > text.size()) return std::string_view::npos;
    for (size_t i = from; i + needle.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && asciiLower(text[i + k]) == asciiLower(needle[k]))
            ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

// The text is cut to the prefix's length first, so the search can match at offset 0 only and does
// not run through the rest of a long line.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && findIgnoringCase(text.substr(0, prefix.size()), prefix) == 0;
}

} // namespace

// The search resumes at the cut, because the text before it has already been looked through.
void removeIgnoringCase(std::string& text, std::string_view needle) {
    for (size_t at = findIgnoringCase(text, needle); at != std::string::npos;
         at = findIgnoringCase(text, needle, at))
        text.erase(at, needle.size());
}

// `begin` and `end` start crossed over, at the text's size and at 0. Text that is empty or
// entirely blank leaves them so and gives an empty view.
std::string_view trimmedText(std::string_view text) {
    size_t begin = text.size(), end = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        if (isBlank(scalarAt(text, i))) continue;
        begin = std::min(begin, at);
        end = i;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

std::vector<std::string_view> whitespaceTokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    size_t start = std::string_view::npos;
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        const bool blank = isBlank(scalarAt(text, i));
        if (blank && start != std::string_view::npos) {
            tokens.push_back(text.substr(start, at - start));
            start = std::string_view::npos;
        } else if (!blank && start == std::string_view::npos) {
            start = at;
        }
    }
    if (start != std::string_view::npos) tokens.push_back(text.substr(start));
    return tokens;
}

// One octave gives √2 ÷ 1 = 1.41 and two octaves give 2 ÷ 3 = 0.67. A width of 0 hits the
// divisor's floor and gives 1,000,000, so callers keep the width away from 0 or limit the result.
double qFromOctaves(double octaves) {
    const double ratio = std::pow(2.0, octaves);
    // √r ÷ (r − 1) falls towards 0 as the band widens; past the range of a Double it is 0,
    // not the NaN of ∞ ÷ ∞.
    if (!std::isfinite(ratio)) return 0;
    return std::sqrt(ratio) / std::max(ratio - 1, 0.000001);
}

namespace {

// The piece after the last break is passed on even when empty, so text without a break is one
// line. "\r\n" counts as two breaks and yields an empty line between them, which readEqualizerText
// skips.
template <class Each> void forEachLine(std::string_view text, Each&& each) {
    size_t start = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        if (isLineBreak(scalarAt(text, i))) {
            each(text.substr(start, at - start));
            start = i;
        }
    }
    each(text.substr(start));
}

// A plain decimal number and nothing else: from_chars reads no leading "+", so one sign of
// that kind is taken off first.
std::optional<double> readDecimal(std::string_view text) {
    // The second character is checked so that "+-3" and "++3" keep their first sign and are then
    // refused by from_chars.
    if (text.size() >= 2 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // from_chars stops at the first character it cannot use, so the end has to be compared to
    // refuse "1..5" or "12abc". It does accept "inf" and "nan", which the last test turns away.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

struct TypeToken {
    std::string_view token;
    FilterType type;
    // The Q a band gets when its line states no slope, bandwidth or Q of its own.
    double startingQ;
};

// Tokens are written in capitals because the lookup compares an uppercased token exactly. The size
// has to follow the number of rows: one set too high would add rows with an empty token.
constexpr std::array<TypeToken, 50> typeTokens = {{
    {"PK", FilterType::peaking, 1.0},
    {"PEQ", FilterType::peaking, 1.0},
    {"PEAKING", FilterType::peaking, 1.0},
    {"BELL", FilterType::peaking, 1.0},
    {"MODAL", FilterType::peaking, 1.0},
    {"LS", FilterType::lowshelf, 0.71},
    {"LSC", FilterType::lowshelf, 0.71},
    {"LSQ", FilterType::lowshelf, 0.71},
    {"LOWSHELF", FilterType::lowshelf, 0.71},
    {"LOW_SHELF", FilterType::lowshelf, 0.71},
    {"LOW-SHELF", FilterType::lowshelf, 0.71},
    {"LS12", FilterType::lowshelf, 0.71},
    {"LS6", FilterType::lowshelf, 0.5},
    {"HS", FilterType::highshelf, 0.71},
    {"HSC", FilterType::highshelf, 0.71},
    {"HSQ", FilterType::highshelf, 0.71},
    {"HIGHSHELF", FilterType::highshelf, 0.71},
    {"HIGH_SHELF", FilterType::highshelf, 0.71},
    {"HIGH-SHELF", FilterType::highshelf, 0.71},
    {"HS12", FilterType::highshelf, 0.71},
    {"HS6", FilterType::highshelf, 0.5},
    {"HP", FilterType::highpass, 0.71},
    {"HPQ", FilterType::highpass, 0.71},
    {"HIGHPASS", FilterType::highpass, 0.71},
    {"HIGH_PASS", FilterType::highpass, 0.71},
    {"HIGH-PASS", FilterType::highpass, 0.71},
    {"HP12", FilterType::highpass, 0.71},
    {"HP6", FilterType::highpass, 0.5},
    {"LP", FilterType::lowpass, 0.71},
    {"LPQ", FilterType::lowpass, 0.71},
    {"LOWPASS", FilterType::lowpass, 0.71},
    {"LOW_PASS", FilterType::lowpass, 0.71},
    {"LOW-PASS", FilterType::lowpass, 0.71},
    {"LP12", FilterType::lowpass, 0.71},
    {"LP6", FilterType::lowpass, 0.5},
    {"NO", FilterType::notch, 5.0},
    {"NOTCH", FilterType::notch, 5.0},
    {"BR", FilterType::notch, 5.0},
    {"BANDSTOP", FilterType::notch, 5.0},
    {"BANDREJECT", FilterType::notch, 5.0},
    {"BP", FilterType::bandpass, 1.0},
    {"BPQ", FilterType::bandpass, 1.0},
    {"BANDPASS", FilterType::bandpass, 1.0},
    {"BAND_PASS", FilterType::bandpass, 1.0},
    {"BAND-PASS", FilterType::bandpass, 1.0},
    {"AP", FilterType::allpass, 0.71},
    {"APQ", FilterType::allpass, 0.71},
    {"ALLPASS", FilterType::allpass, 0.71},
    {"ALL_PASS", FilterType::allpass, 0.71},
    {"ALL-PASS", FilterType::allpass, 0.71},
}};

const TypeToken* typeToken(std::string_view upper) {
    for (const TypeToken& t : typeTokens)
        if (t.token == upper) return &t;
    return nullptr;
}

// Reads what follows the first colon; the number written before it is ignored in favour of
// `number`. In "Filter 7: ON PK Fc 1000 Hz Gain -3 dB Q 1.4" the loop takes Fc with 1000, steps
// over "Hz", takes Gain with -3, steps over "dB" and takes Q with 1.4. When a key is repeated, its
// last readable value stands.
std::optional<EQBand> readFilterLine(std::string_view line, int number) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::vector<std::string_view> tokens = whitespaceTokens(line.substr(colon + 1));
    // With three tokens at least, the type can be looked up even after a leading ON or OFF.
    if (tokens.size() < 3) return std::nullopt;
    std::vector<std::string> upper;
    upper.reserve(tokens.size());
    for (std::string_view t : tokens)
        upper.push_back(asciiUppercased(t));

    size_t i = 0;
    bool enabled = true;
    if (upper[0] == "ON" || upper[0] == "OFF") {
        enabled = upper[0] == "ON";
        i = 1;
    }
    const TypeToken* type = typeToken(upper[i]);
    if (!type) return std::nullopt;
    ++i;
    double q = type->startingQ;

    // A slope may follow the type as one token ("6dB") or as two ("6 dB"), and it sets Q. This
    // happens before the key loop, so an explicit Q or BW later in the line replaces it. Left in
    // place, the bare 6 would be taken for the frequency.
    if (type->type != FilterType::peaking && i < upper.size()) {
        const std::string& slope = upper[i];
        if (slope == "6DB" || slope == "6DB/OCT" || slope == "6.0DB") {
            q = 0.5;
            ++i;
        } else if (slope == "12DB" || slope == "12DB/OCT" || slope == "12.0DB" || slope == "24DB" ||
                   slope == "24DB/OCT") {
            q = 0.71;
            ++i;
        } else if (i + 1 < upper.size() && (upper[i + 1] == "DB" || upper[i + 1] == "DB/OCT")) {
            std::string value(tokens[i]);
            std::replace(value.begin(), value.end(), ',', '.');
            if (const auto dbPerOctave = readDecimal(value)) {
                q = *dbPerOctave <= 7 ? 0.5 : 0.71;
                i += 2;
            }
        }
    }
    if (i >= upper.size()) return std::nullopt;

    std::optional<double> freq;
    double gain = 0;
    while (i < upper.size()) {
        const std::string& key = upper[i];
        // Beyond the last token there is no value, so a trailing "Q" is harmless. A key whose
        // value does not read gives up only its own place: "Gain Q 2" leaves the gain at 0 and
        // still reads the Q.
        const auto valueAt = [&](size_t at) {
            return at < tokens.size() ? readNumber(tokens[at]) : std::nullopt;
        };
        if (key == "FC" || key == "GAIN" || key == "Q") {
            if (const auto v = valueAt(i + 1)) {
                if (key == "FC")
                    freq = *v;
                else if (key == "GAIN")
                    gain = *v;
                else
                    q = *v;
                i += 2;
                continue;
            }
        } else if (key == "BW") {
            const size_t valueIndex = i + 1 < upper.size() && upper[i + 1] == "OCT" ? i + 2 : i + 1;
            if (const auto octaves = valueAt(valueIndex)) {
                // A narrower or negative bandwidth keeps the current Q, but its number is consumed
                // all the same; otherwise it could pass for a bare frequency.
                if (*octaves > 0.05) q = qFromOctaves(*octaves);
                i = valueIndex + 1;
                continue;
            }
        } else if (!freq) {
            // Until a frequency is known, any token that reads as a number is taken for it, which
            // covers "PK 1000 Hz" without the Fc key.
            freq = readNumber(tokens[i]);
        }
        ++i;
    }
    if (!freq || !(*freq > 0)) return std::nullopt;

    EQBand band;
    band.id = UUID::random();
    band.name = std::string(shortLabel(type->type)) + " " + std::to_string(number);
    band.type = type->type;
    band.freq = roundToDecimalPlaces(
        std::clamp(*freq, InputSanitizer::hardMinFreqHz, InputSanitizer::hardMaxFreqHz), 1);
    // Types that use no gain store 0, even when the line states one.
    band.gain = usesGain(type->type)
                    ? roundToDecimalPlaces(
                          std::clamp(gain, InputSanitizer::hardMinGainDB, InputSanitizer::hardMaxGainDB), 1)
                    : 0;
    // The negated test sends every value that is not at least 0.1 to the lower limit, including a
    // negative Q and the 0 that qFromOctaves gives for an enormous bandwidth.
    band.q = roundToDecimalPlaces(!(q >= 0.1) ? 0.1 : q >= 20 ? 20 : q, 2);
    band.enabled = enabled;
    return band;
}

// The long preset marker may stand anywhere in the comment, while the short keys count only at its
// start after the comment signs. "# Studio Parametric EQ Preset: Warm Room" gives "Warm Room". A
// key with nothing after it gives no name, so a later comment can still supply one.
std::optional<std::string> headerName(std::string_view comment) {
    size_t start = 0;
    while (start < comment.size() && (comment[start] == '#' || comment[start] == '/' ||
                                      comment[start] == ' ' || comment[start] == '\t'))
        ++start;
    const std::string_view rest = comment.substr(start);
    std::string_view name;
    constexpr std::string_view presetMarker = "parametric eq preset:";
    if (const size_t at = findIgnoringCase(rest, presetMarker); at != std::string_view::npos) {
        name = rest.substr(at + presetMarker.size());
    } else {
        for (std::string_view key : {"device:", "name:", "preset:", "notes:"})
            if (startsWithIgnoringCase(rest, key)) {
                name = rest.substr(key.size());
                break;
            }
    }
    const std::string_view named = trimmedText(name);
    if (named.empty()) return std::nullopt;
    return std::string(named);
}

} // namespace

// A unit on its own, such as "Hz", is left empty here and reads as no number; the token loops rely
// on that to pass over units.
std::optional<double> readNumber(std::string_view token) {
    std::string cleaned(token);
    std::replace(cleaned.begin(), cleaned.end(), ',', '.');
    removeIgnoringCase(cleaned, "hz");
    removeIgnoringCase(cleaned, "db");
    return readDecimal(cleaned);
}

double roundPreamp(double value) {
    if (!std::isfinite(value)) return 0;
    const double limited =
        std::clamp(value, InputSanitizer::hardMinPreampDB, InputSanitizer::hardMaxPreampDB);
    // Limited a second time because rounding could otherwise step past a limit that is not itself
    // a multiple of 0.1.
    return std::clamp(roundToDecimalPlaces(limited, 1), InputSanitizer::hardMinPreampDB,
                      InputSanitizer::hardMaxPreampDB);
}

EqualizerTextReading readEqualizerText(std::string_view text) {
    EqualizerTextReading reading;
    forEachLine(text, [&](std::string_view rawLine) {
        std::string_view view = trimmedText(rawLine);
        if (view.empty()) return;
        if (view.starts_with('#') || view.starts_with("//")) {
            // The first comment that yields a name wins, whereas each later readable preamp line
            // replaces the one before.
            if (!reading.headerName) reading.headerName = headerName(view);
            return;
        }
        if (const size_t hash = view.find('#'); hash != std::string_view::npos) {
            view = trimmedText(view.substr(0, hash));
            if (view.empty()) return;
        }
        // The 7 here and the 10 below are the lengths of the prefixes, colon included, and must
        // change with them.
        if (startsWithIgnoringCase(view, "preamp:")) {
            for (std::string_view token : whitespaceTokens(view.substr(7)))
                if (const auto value = readNumber(token)) {
                    reading.preamp = roundPreamp(*value);
                    break;
                }
        } else if (startsWithIgnoringCase(view, "graphiceq:")) {
            const std::string_view points = trimmedText(view.substr(10));
            if (points.empty()) return;
            // parseGraphicEQ splits at ";", so joining with it keeps the last point of one line
            // apart from the first point of the next.
            if (!reading.graphicEQPoints.empty()) reading.graphicEQPoints += "; ";
            reading.graphicEQPoints += points;
        } else if (startsWithIgnoringCase(view, "filter")) {
            // The number counts the bands read so far, so a skipped filter line leaves no gap in
            // the names.
            if (auto band = readFilterLine(view, static_cast<int>(reading.bands.size()) + 1))
                reading.bands.push_back(std::move(*band));
        }
    });
    return reading;
}

} // namespace tavrix::AutoEQParser
