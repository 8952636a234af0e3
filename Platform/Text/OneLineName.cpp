#include "Platform/Text/OneLineName.hpp"

#include "Platform/Text/ValidUTF8.hpp"

#include <cstdint>

namespace tavrix::text {

namespace {

constexpr char esc = '\x1b';

bool becomesBlank(char32_t c) {
    return c == U'\t' || c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029;
}

// Controls, and the marks that could reorder what a reader sees around them.
bool isDropped(char32_t c) {
    return c < 32 || c == 127 || (c >= 128 && c <= 159) || c == 0x200E || c == 0x200F || c == 0x061C ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The scalar at `i` of valid UTF-8, `i` moved past it.
char32_t nextScalar(std::string_view s, std::size_t& i) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
        c = (c << 6) | (static_cast<std::uint8_t>(s[i + k]) & 0x3F);
    i += length;
    return c;
}

} // namespace

// Works on bytes: every byte the rules look at is ASCII, and the bytes of other characters never
// fall in the ASCII range, so this removes exactly what a scan by characters would.
std::string withoutTerminalEscapes(std::string_view text) {
    if (text.find(esc) == std::string_view::npos) return std::string(text);
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const std::size_t n = text.size();
    std::string out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        if (text[i] != esc) {
            out += text[i++];
            continue;
        }
        if (i + 1 == n) break;
        const unsigned char next = at(i + 1);
        if (next == '[') {
            std::size_t j = i + 2;
            while (j < n && !(at(j) >= 64 && at(j) <= 126))
                ++j;
            i = j < n ? j + 1 : n;
        } else if (next == ']') {
            std::size_t j = i + 2;
            i = n;
            for (; j < n; ++j) {
                if (at(j) == 7) {
                    i = j + 1;
                    break;
                }
                if (text[j] == esc && j + 1 < n && text[j + 1] == '\\') {
                    i = j + 2;
                    break;
                }
            }
        } else if (next >= 64 && next <= 95) {
            i += 2;
        } else {
            i += 1;
        }
    }
    return out;
}

std::string oneLineName(std::string_view bytes, std::size_t maxLength) {
    const std::string text = validUTF8(withoutTerminalEscapes(bytes));
    std::string out;
    std::size_t count = 0;
    bool gap = false;
    for (std::size_t i = 0; i < text.size() && count < maxLength;) {
        const std::size_t start = i;
        const char32_t c = nextScalar(text, i);
        if (c == U' ' || becomesBlank(c)) {
            gap = !out.empty();
            continue;
        }
        if (isDropped(c)) continue;
        if (gap) {
            if (count + 2 > maxLength) break;
            out += ' ';
            ++count;
            gap = false;
        }
        out.append(text, start, i - start);
        ++count;
    }
    return out;
}

} // namespace tavrix::text
