/*
 * Expands a printf-style format against typed arguments without calling the C library's printf.
 * One left-to-right scan copies literal text, parses each specifier, picks its argument by
 * position or in sequence, and hands both to the renderer for that kind of conversion. The
 * renderers build a sign or base prefix and a body, and share one padding step. A malformed
 * specifier, a missing argument or one of the wrong type makes the whole result nullopt, so
 * partial output is never returned.
 */
#include "TavrixShared/Support/PrintfFormat.hpp"

#include "TavrixShared/Support/Unicode.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace tavrix {

namespace {

// Also sizes the buffer in renderFloating, so raise the two together.
constexpr int kMaxWidthOrPrecision = 4096;

struct Specifier {
    bool left = false, plus = false, space = false, zero = false, alternate = false;
    int width = 0;
    // -1 means no precision was given, which differs from an explicit 0: floating conversions then
    // use 6 places, and text is not cut.
    int precision = -1;
    char conversion = 0;
};

enum class Kind { integer, floating, text };

std::optional<Kind> kindOf(char c) {
    switch (c) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        return Kind::integer;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
        return Kind::floating;
    case '@':
    case 's':
        return Kind::text;
    default:
        return std::nullopt;
    }
}

// Reads decimal digits from i on and leaves i after them. False means either no digit or a value
// above the limit; the limit is tested after each digit, so out cannot overflow. On false i may
// already have moved, so a caller that wants to try another reading must pass a copy.
bool readNumber(std::string_view f, size_t& i, int& out) {
    out = 0;
    size_t start = i;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
        out = out * 10 + (f[i] - '0');
        if (out > kMaxWidthOrPrecision) return false;
        ++i;
    }
    return i > start;
}

// Width is compared with graphemeCount, not bytes, so non-ASCII text lines up. Left alignment wins
// over zero fill. zeroInsertAt is a byte offset just past the sign or base prefix: "-42" at width
// 6 with zero fill becomes "-00042", not "000-42".
std::string pad(std::string body, const Specifier& s, size_t zeroInsertAt) {
    const size_t length = graphemeCount(body);
    if (static_cast<size_t>(s.width) <= length) return body;
    const size_t fill = static_cast<size_t>(s.width) - length;
    if (s.left) return body + std::string(fill, ' ');
    if (s.zero) return body.insert(zeroInsertAt, fill, '0');
    return std::string(fill, ' ') + body;
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string renderInteger(int64_t value, Specifier s) {
    const bool isSigned = s.conversion == 'd' || s.conversion == 'i';
    const bool negative = isSigned && value < 0;
    // Subtracting in unsigned arithmetic keeps the smallest int64_t valid, whose magnitude 2^63
    // does not fit the signed type. For the unsigned conversions the bits are reinterpreted, so -1
    // with %u prints 18446744073709551615.
    const uint64_t magnitude =
        negative ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const int base = s.conversion == 'o' ? 8 : (s.conversion == 'x' || s.conversion == 'X') ? 16 : 10;
    char buffer[72];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, magnitude, base);
    std::string digits(buffer, r.ptr);
    if (s.conversion == 'X') digits = upper(digits);
    // Precision is a minimum digit count: 7 with "%.3d" gives "007", and zero with "%.0d" gives no
    // digits at all. An explicit precision also turns off zero fill, so "%05.3d" pads with spaces.
    if (s.precision >= 0) {
        if (s.precision == 0 && magnitude == 0) digits.clear();
        if (digits.size() < static_cast<size_t>(s.precision))
            digits.insert(0, static_cast<size_t>(s.precision) - digits.size(), '0');
        s.zero = false;
    }
    std::string prefix;
    if (negative)
        prefix = "-";
    else if (isSigned && s.plus)
        prefix = "+";
    else if (isSigned && s.space)
        prefix = " ";
    // The hex prefix joins the sign so that zero fill lands after it: 255 with "%#06x" gives
    // "0x00ff". Octal instead adds a digit, and only if precision has not already put a zero in
    // front.
    if (s.alternate && magnitude != 0) {
        if (s.conversion == 'x') prefix += "0x";
        if (s.conversion == 'X') prefix += "0X";
        if (s.conversion == 'o' && digits.front() != '0') digits.insert(0, "0");
    }
    return pad(prefix + digits, s, prefix.size());
}

// Returns nullopt for the alternate form of g, which is not supported here. The sign is taken from
// the sign bit and the digits from the absolute value, so negative zero keeps its minus.
std::optional<std::string> renderFloating(double value, Specifier s, std::string_view separator) {
    const bool capital = s.conversion == 'F' || s.conversion == 'E' || s.conversion == 'G';
    const char lower = static_cast<char>(capital ? s.conversion - 'A' + 'a' : s.conversion);
    if (lower == 'g' && s.alternate) return std::nullopt;
    std::string prefix;
    if (std::signbit(value))
        prefix = "-";
    else if (s.plus)
        prefix = "+";
    else if (s.space)
        prefix = " ";
    if (!std::isfinite(value)) {
        // Zeros in front of a word would make no sense, so "%05f" pads infinity with spaces.
        s.zero = false;
        const std::string word = std::isnan(value) ? "nan" : "inf";
        return pad(prefix + (capital ? upper(word) : word), s, 0);
    }
    const int precision = s.precision < 0 ? 6 : s.precision;
    const auto format = lower == 'f'   ? std::chars_format::fixed
                        : lower == 'e' ? std::chars_format::scientific
                                       : std::chars_format::general;
    // Room for the largest precision plus the 309 integer digits a double can have, and the point.
    char buffer[4096 + 400];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), format,
                           lower == 'g' && precision == 0 ? 1 : precision);
    if (r.ec != std::errc{}) return std::nullopt;
    std::string body(buffer, r.ptr);
    // The alternate form keeps a point even without decimals, and it belongs before any exponent:
    // "1e+05" becomes "1.e+05".
    if (s.alternate && precision == 0) {
        const size_t e = body.find('e');
        body.insert(e == std::string::npos ? body.size() : e, ".");
    }
    if (capital) body = upper(body);
    // The separator goes in before padding, so its own length counts towards the width.
    if (const size_t point = body.find('.'); point != std::string::npos) body.replace(point, 1, separator);
    return pad(prefix + body, s, prefix.size());
}

std::string renderText(const std::string& value, const Specifier& s) {
    std::string body = s.precision >= 0 ? graphemePrefix(value, static_cast<size_t>(s.precision)) : value;
    // Text is padded with spaces even if the format has the zero flag.
    Specifier spaces = s;
    spaces.zero = false;
    return pad(std::move(body), spaces, 0);
}

} // namespace

std::optional<std::string> formatPrintf(std::string_view f, std::span<const FormatArg> args,
                                        std::string_view decimalSeparator) {
    std::string out;
    size_t nextSequential = 0;
    // The first specifier settles the numbering, and a later one of the other style fails the
    // call: "%1$s %s" gives nullopt. "%%" takes no argument and leaves this unset.
    enum { unknown, positional, sequential } numbering = unknown;

    for (size_t i = 0; i < f.size();) {
        if (f[i] != '%') {
            const size_t next = f.find('%', i);
            const size_t end = next == std::string_view::npos ? f.size() : next;
            out.append(f.substr(i, end - i));
            i = end;
            continue;
        }
        ++i;
        if (i < f.size() && f[i] == '%') {
            out += '%';
            ++i;
            continue;
        }

        size_t argIndex;
        {
            // Looks ahead on a copy, since leading digits are a position only if '$' follows. In
            // "%05d" the scan finds 'd' instead, so i stays put and the same characters are read
            // again as the zero flag and width 5.
            size_t j = i;
            int position = 0;
            if (readNumber(f, j, position) && j < f.size() && f[j] == '$') {
                // Positions count from 1; a 0 would wrap around in the subtraction below.
                if (numbering == sequential || position == 0) return std::nullopt;
                numbering = positional;
                argIndex = static_cast<size_t>(position - 1);
                i = j + 1;
            } else {
                if (numbering == positional) return std::nullopt;
                numbering = sequential;
                argIndex = nextSequential++;
            }
        }

        Specifier s;
        for (; i < f.size(); ++i) {
            const char c = f[i];
            if (c == '-')
                s.left = true;
            else if (c == '+')
                s.plus = true;
            else if (c == ' ')
                s.space = true;
            else if (c == '0')
                s.zero = true;
            else if (c == '#')
                s.alternate = true;
            else
                break;
        }
        // The flag loop has already consumed any leading zeros, so a width can only start with 1
        // to 9.
        if (i < f.size() && f[i] >= '1' && f[i] <= '9' && !readNumber(f, i, s.width)) return std::nullopt;
        if (i < f.size() && f[i] == '.') {
            ++i;
            // A point without digits means precision 0, as in "%.f".
            s.precision = 0;
            if (i < f.size() && f[i] >= '0' && f[i] <= '9' && !readNumber(f, i, s.precision))
                return std::nullopt;
        }
        // Length modifiers are skipped without effect, because the argument's own type is known:
        // "%hhd" does not narrow the value.
        if (i + 1 < f.size() && ((f[i] == 'h' && f[i + 1] == 'h') || (f[i] == 'l' && f[i + 1] == 'l')))
            i += 2;
        else if (i < f.size() && std::string_view("hlqztjL").find(f[i]) != std::string_view::npos)
            ++i;
        if (i >= f.size()) return std::nullopt;
        s.conversion = f[i++];

        const auto kind = kindOf(s.conversion);
        // Arguments left over at the end are ignored, but asking for one past the end fails.
        if (!kind || argIndex >= args.size()) return std::nullopt;
        const FormatArg& arg = args[argIndex];
        switch (*kind) {
        case Kind::integer:
            if (!std::holds_alternative<int64_t>(arg)) return std::nullopt;
            out += renderInteger(std::get<int64_t>(arg), s);
            break;
        case Kind::floating: {
            if (!std::holds_alternative<double>(arg)) return std::nullopt;
            auto text = renderFloating(std::get<double>(arg), s, decimalSeparator);
            if (!text) return std::nullopt;
            out += *text;
            break;
        }
        case Kind::text:
            if (!std::holds_alternative<std::string>(arg)) return std::nullopt;
            out += renderText(std::get<std::string>(arg), s);
            break;
        }
    }
    return out;
}

} // namespace tavrix
