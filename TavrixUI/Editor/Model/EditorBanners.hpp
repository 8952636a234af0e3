#pragma once
// The one-line banners between the editor's header and its graph, in their order, from the
// sections the window shows. The silent-tap banner is a widget of its own and not listed here.
// Any thread (plain values).

#include "TavrixUI/Editor/Model/EQEditorDerived.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"

#include <string>
#include <vector>

namespace tavrix {

struct EditorBanner {
    enum class Kind { exclusive, surround, deletedPreset, importError, importSuccess };
    Kind kind = Kind::exclusive;
    std::string text;
    bool operator==(const EditorBanner&) const = default;
};

/// The engine bypass banner first (the silent-tap banner follows it), then the deleted preset,
/// then the import status.
std::vector<EditorBanner> editorBanners(const EditorSections& sections, AppLanguage lang);

/// Which part of the editor the pointer is over when its banners' room changes: the header, a
/// banner, the graph or what follows it, or neither (elsewhere).
enum class BannerPointerSide { header, banner, below, outside };

/// The editor window's vertical span as the desktop shows it: its frame's top (the title bar's),
/// its content's top and its bottom, in screen pixels.
struct BannerWindowSpan {
    int frameTop = 0;
    int top = 0;
    int bottom = 0;
    bool operator==(const BannerWindowSpan&) const = default;
};

/// Where the banners' room came from: above the window's top, out of the graph's height, below
/// the window's bottom.
struct BannerRoomTaken {
    int above = 0;
    int graph = 0;
    int below = 0;
    bool operator==(const BannerRoomTaken&) const = default;
};

/// Where the window goes when its banners' room changes by `delta`, keeping still the part under
/// the pointer, and what the room took (`taken`, updated). Room comes from below while the pointer
/// is on the header; otherwise from above as far as the frame's top stays at or below `screenTop`,
/// then, with the pointer on the graph or below it, out of the graph (at most `graphSpare`), then
/// from below. Room goes back where it came from, above first, so the window ends where it was put;
/// only with the pointer on the header does the window's bottom give back what came from above.
BannerWindowSpan fitBannerRoom(const BannerWindowSpan& window, int delta, BannerPointerSide pointer,
                               int screenTop, int graphSpare, BannerRoomTaken& taken);

} // namespace tavrix
