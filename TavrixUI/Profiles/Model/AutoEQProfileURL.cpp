/*
 * Builds a profile's address by encoding the entry's folder path piece by piece, adding a file
 * name made from the last folder, and putting the finished string to the allow-list. A failure at
 * any step gives none.
 */
#include "TavrixUI/Profiles/Model/AutoEQProfileURL.hpp"

#include "Platform/Text/ValidUTF8.hpp"

#include <array>

namespace tavrix::AutoEQProfileURL {

namespace {

constexpr std::array<bool, 256> allowedBytes() {
    std::array<bool, 256> table{};
    for (char c : pathComponentAllowedCharacters) table[static_cast<unsigned char>(c)] = true;
    return table;
}

} // namespace

std::optional<std::string> percentEncodePathComponent(std::string_view component) {
    static constexpr std::array<bool, 256> allowed = allowedBytes();
    static constexpr char hex[] = "0123456789ABCDEF";
    // Text that validation would alter is refused, not encoded in its altered form.
    if (text::validUTF8(component) != component) return std::nullopt;
    std::string out;
    out.reserve(component.size() * 3);
    for (unsigned char c : component) {
        if (allowed[c]) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High four bits first: a blank, 0x20, becomes "%20".
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::optional<std::string> profileURL(const AutoEQCatalogEntry& entry, const AutoEQURLAllowList& allowList) {
    const auto components = AutoEQCatalogEntry::folderComponents(entry.relativePath);
    if (!components) return std::nullopt;
    // No slash is put between the base and the first piece, so the base has to end in one.
    std::string url = allowList.baseURL();
    for (std::string_view component : *components) {
        const auto encoded = percentEncodePathComponent(component);
        if (!encoded) return std::nullopt;
        url += *encoded;
        url += '/';
    }
    // The last folder appears twice: "a/b" ends in "a/b/b%20ParametricEQ.txt".
    const auto fileName = percentEncodePathComponent(std::string(components->back()) + std::string(profileFileSuffix));
    if (!fileName) return std::nullopt;
    url += *fileName;
    if (!allowList.isAllowed(url)) return std::nullopt;
    return url;
}

} // namespace tavrix::AutoEQProfileURL
