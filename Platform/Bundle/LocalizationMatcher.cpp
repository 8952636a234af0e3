/*
 * Matches preferred language codes against the available ones by comparing normalized forms and
 * shortening a preference until something fits.
 */
#include "Platform/Bundle/LocalizationMatcher.hpp"

#include <algorithm>
#include <string_view>

namespace tavrix {

namespace {

// Used for comparison only: "zh_Hans_HK" becomes "zh-hans-hk".
std::string canonical(std::string_view code) {
    std::string out(code);
    for (char& c : out) {
        if (c == '_')
            c = '-';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

} // namespace

std::vector<std::string> preferredLocalizations(std::span<const std::string> available,
                                                std::span<const std::string> preferences) {
    std::vector<std::string> result;
    for (const auto& preference : preferences) {
        std::string wanted = canonical(preference);
        // With "de" and "en" available, "de-AT" finds nothing, is cut to "de" and matches. A code
        // with no dash left becomes empty, which ends the loop.
        while (!wanted.empty()) {
            auto hit = std::find_if(available.begin(), available.end(),
                                    [&](const std::string& a) { return canonical(a) == wanted; });
            if (hit != available.end()) {
                // The available spelling is kept, since callers build folder names from it.
                if (std::find(result.begin(), result.end(), *hit) == result.end()) result.push_back(*hit);
                break;
            }
            const size_t dash = wanted.rfind('-');
            wanted.resize(dash == std::string::npos ? 0 : dash);
        }
    }
    return result;
}

} // namespace tavrix
