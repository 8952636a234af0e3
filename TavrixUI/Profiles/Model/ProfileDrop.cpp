/*
 * Decides what a drop imports and turns a file URL into a local path. The item is chosen by what
 * it offers, before its content is checked, so a bad file URL ends in DropIgnored without trying
 * the same item's text or a later item.
 */
#include "TavrixUI/Profiles/Model/ProfileDrop.hpp"

#include "TavrixShared/Policies/URLCommandPolicy.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>

namespace tavrix {

namespace {

// U8_NEXT advances the index itself and makes c negative on an ill-formed sequence, which ends the
// loop. Empty text passes.
bool isValidUTF8(std::string_view text) {
    int32_t i = 0;
    const auto length = int32_t(text.size());
    UChar32 c = 0;
    while (i < length && c >= 0)
        U8_NEXT(text.data(), i, length, c);
    return c >= 0;
}

} // namespace

std::optional<std::filesystem::path> fileURLPath(std::string_view url) {
    constexpr std::string_view scheme = "file://";
    if (url.size() < scheme.size()) return std::nullopt;
    // Schemes ignore case, but only these seven characters are lowered: the path must keep its
    // case.
    std::string lowered(url.substr(0, scheme.size()));
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lowered != scheme) return std::nullopt;
    std::string_view rest = url.substr(scheme.size());
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest = rest.substr(slash);
    // Cut before decoding, so an escaped "?" survives: "/a%3Fb?x" becomes "/a?b". A missing mark
    // gives npos, the largest size_t, so the minimum is the first mark present.
    rest = rest.substr(0, std::min(rest.find('?'), rest.find('#')));
    const std::string path = percentDecoded(rest);
    // "%00" decodes to a NUL, where system calls would end the path and so reach a different file.
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    return std::filesystem::path(path);
}

DropOutcome chooseDrop(const std::vector<DropProvider>& providers) {
    const auto chosen =
        std::find_if(providers.begin(), providers.end(), [](const DropProvider& p) { return p.fileURL || p.text; });
    if (chosen == providers.end()) return DropRefused{};
    if (chosen->fileURL) {
        if (auto path = fileURLPath(*chosen->fileURL)) return DropImportFile{std::move(*path)};
        return DropIgnored{};
    }
    if (chosen->text->empty() || !isValidUTF8(*chosen->text)) return DropIgnored{};
    return DropImportText{*chosen->text};
}

} // namespace tavrix
