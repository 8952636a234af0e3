/*
 * Finds the colon that ends a URL's scheme, checking first the scheme and then the whole text; the
 * first character that breaks the rules ends the search with no result.
 */
#include "TavrixShared/Support/URLSyntax.hpp"

namespace tavrix {

namespace {
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
} // namespace

std::optional<size_t> wellFormedURLSchemeEnd(std::string_view text) {
    const size_t colon = text.find(':');
    // Once a colon is found the text cannot be empty, so text[0] exists.
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(text[0])) return std::nullopt;
    for (char c : text.substr(0, colon))
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    static constexpr std::string_view kAllowed = "-._~:/?#[]@!$&'()*+,;=";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: in "a:%4", i is 2 and the size 4, so i + 2 >=
            // 4 rejects it before text[4] is read.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
            i += 2;
        } else if (!isAlpha(c) && !isDigit(c) && kAllowed.find(c) == std::string_view::npos) {
            return std::nullopt;
        }
    }
    return colon;
}

} // namespace tavrix
