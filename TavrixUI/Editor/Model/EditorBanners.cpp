#include "TavrixUI/Editor/Model/EditorBanners.hpp"

#include "TavrixShared/Localization/L10n.hpp"

#include <algorithm>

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

BannerWindowSpan fitBannerRoom(const BannerWindowSpan& window, int delta, BannerPointerSide pointer, int screenTop,
                               int roomAfter, int& grownUp) {
    int up = 0;
    if (delta > 0) {
        if (pointer != BannerPointerSide::above) up = std::min(std::max(0, window.frameTop - screenTop), delta);
        grownUp += up;
    } else if (delta < 0) {
        const int shrink = -delta;
        if (pointer == BannerPointerSide::below) up = -shrink;
        else if (pointer == BannerPointerSide::outside) up = -std::min(shrink, grownUp);
        grownUp = std::max(0, grownUp + up);
    }
    grownUp = std::clamp(grownUp, 0, std::max(0, roomAfter));
    return {window.frameTop - up, window.top - up, window.bottom + delta - up};
}

} // namespace tavrix

