/*
 * Decides what a drop means without touching the store, then carries the decision out in a
 * separate step. URLs take precedence over text, and apply() acts on whichever alternative the
 * decision holds.
 */
#include "TavrixUI/Editor/Model/PresetDropDecision.hpp"

#include "Platform/Text/ValidUTF8.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace tavrix {

namespace {

bool hasImportableExtension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // Drops the leading dot, so "Flat.TXT" is compared as "txt". The lowercasing covers ASCII only
    // and does not depend on the locale.
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    static constexpr std::array<std::string_view, 5> accepted = {"", "txt", "json", "eq", "cfg"};
    return std::find(accepted.begin(), accepted.end(), extension) != accepted.end();
}

} // namespace

PresetDropDecision PresetDropDecision::decide(const std::vector<DroppedURL>& urls, const std::optional<std::string>& text) {
    if (!urls.empty()) {
        const DroppedURL& first = urls.front();
        // A first URL that can't be imported ends the decision: later URLs and any dragged text
        // are not tried.
        if (!first.isLocalFile || first.localPath.empty() || !hasImportableExtension(first.localPath)) return {Ignore{}};
        return {ImportFile{first.localPath}};
    }
    if (!text) return {Ignore{}};
    // The size is tested before the encoding, so oversized text is reported even when it is not
    // valid UTF-8. Exactly 2,097,152 bytes still pass.
    if (text->size() > static_cast<size_t>(maxTextBytes)) return {TextTooLarge{}};
    if (text->empty() || text::validUTF8(*text) != *text) return {Ignore{}};
    return {ImportText{*text}};
}

// Ignore matches no branch, so such a drop ends without a banner.
void PresetDropDecision::apply(EQStore& store) const {
    if (const auto* file = std::get_if<ImportFile>(&value)) store.importPresetFile(file->path);
    else if (const auto* t = std::get_if<ImportText>(&value)) store.importPresetText(t->text, std::nullopt);
    else if (std::holds_alternative<TextTooLarge>(value))
        store.showImportStatus(L10n::tr(L10nKey::importErrorTooLarge, store.language()), true);
}

} // namespace tavrix
