/*
 * Turns the editor's optional sections into a list of banners with finished texts, and works out
 * how the window makes room for them. The caller keeps BannerRoomTaken between calls: growing
 * records where the room came from, and shrinking gives it back to the same places.
 */
#include "TavrixUI/Editor/Model/EditorBanners.hpp"

#include "TavrixShared/Localization/L10n.hpp"

#include <algorithm>

namespace tavrix {

std::vector<EditorBanner> editorBanners(const EditorSections& sections, AppLanguage lang) {
    using Kind = EditorBanner::Kind;
    // The order is fixed: engine bypass, deleted preset, import status.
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

BannerWindowSpan fitBannerRoom(const BannerWindowSpan& window, int delta, BannerPointerSide pointer,
                               int screenTop, int graphSpare, BannerRoomTaken& taken) {
    using Side = BannerPointerSide;
    int up = 0;   // the top's rise
    int down = 0; // the bottom's fall
    // A negative limit, as when the frame is already above the screen top, takes nothing. rest
    // must not be negative, or the clamp range would be invalid.
    const auto take = [](int& from, int& rest, int most) {
        const int part = std::clamp(most, 0, rest);
        from += part;
        rest -= part;
    };
    const auto giveBack = [](int& from, int& rest) {
        const int part = std::min(from, rest);
        from -= part;
        rest -= part;
        return part;
    };
    if (delta > 0) {
        int rest = delta;
        // With the pointer in the header the top edge stays put, so the growth goes to the bottom.
        if (pointer != Side::header) {
            const int before = taken.above;
            take(taken.above, rest, window.frameTop - screenTop);
            // taken.above adds up over calls, so this call's rise is the difference.
            up = taken.above - before;
        }
        // The graph's share moves neither edge. For a delta of 50 with 30 free above and 15 spare
        // in the graph, the bottom falls by 5.
        if (pointer == Side::below) take(taken.graph, rest, graphSpare);
        taken.below += rest;
        down = rest;
    } else if (delta < 0) {
        int rest = -delta;
        if (pointer == Side::header) {
            down = -giveBack(taken.below, rest);
            giveBack(taken.graph, rest);
            down -= giveBack(taken.above, rest) + rest;
        } else {
            up = -giveBack(taken.above, rest);
            giveBack(taken.graph, rest);
            down = -giveBack(taken.below, rest) - rest;
        }
    }
    // Frame top and content top move together, which keeps the distance between them.
    return {window.frameTop - up, window.top - up, window.bottom + down};
}

} // namespace tavrix

