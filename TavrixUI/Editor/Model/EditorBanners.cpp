#include "TavrixUI/Editor/Model/EditorBanners.hpp"

#include "TavrixShared/Localization/L10n.hpp"

namespace tavrix {

std::vector<EditorBanner> editorBanners(const EditorSections& sections, AppLanguage lang) {
    using Kind = EditorBanner::Kind;
    std::vector<EditorBanner> out;
    if (const auto& e = sections.engineBypass) {
        if (e->kind == EngineBypassBanner::Kind::exclusive)
            out.push_back({Kind::exclusive, formatLocalized(L10nKey::exclusiveBypassBanner, lang, e->deviceName)});
        else
            out.push_back({Kind::surround, formatLocalized(L10nKey::surroundBypassBanner, lang, e->channelCount, e->deviceName)});
    }
    if (sections.deletedPresetBanner) out.push_back({Kind::deletedPreset, *sections.deletedPresetBanner});
    if (sections.importStatus)
        out.push_back({sections.importStatusIsError ? Kind::importError : Kind::importSuccess, *sections.importStatus});
    return out;
}

} // namespace tavrix
