#include "Platform/Text/ValidUTF8.hpp"

#include <cstdint>

namespace tavrix::text {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Lead {
    int length; // bytes in the whole sequence; 0 for a byte that cannot start one
    std::uint8_t low, high; // range of the second byte; the later ones are 80..BF
};

// The well-formed sequences of the Unicode standard's table: the narrowed second-byte ranges
// exclude overlong forms, surrogates and scalars above U+10FFFF.
constexpr Lead leadOf(std::uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// The length of the well-formed sequence at `i`, or minus the length of its ill-formed part.
int sequenceAt(std::string_view s, size_t i) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if (b < 0x80) return 1;
    const Lead lead = leadOf(b);
    if (lead.length == 0) return -1;
    for (int k = 1; k < lead.length; ++k) {
        if (i + size_t(k) >= s.size()) return -k;
        const auto c = static_cast<std::uint8_t>(s[i + size_t(k)]);
        const bool fits = k == 1 ? c >= lead.low && c <= lead.high : c >= 0x80 && c <= 0xBF;
        if (!fits) return -k;
    }
    return lead.length;
}

} // namespace

std::string validUTF8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const int n = sequenceAt(bytes, i);
        if (n < 0) break;
        i += size_t(n);
    }
    if (i == bytes.size()) return std::string(bytes);

    std::string out(bytes.substr(0, i));
    while (i < bytes.size()) {
        const int n = sequenceAt(bytes, i);
        if (n > 0) {
            out.append(bytes.substr(i, size_t(n)));
            i += size_t(n);
        } else {
            out.append(kReplacement);
            i += size_t(-n);
        }
    }
    return out;
}

} // namespace tavrix::text
