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

/// Which part of the editor the pointer is over when its banners' room changes: the part above
/// the banners' lower edge (the header, the banners), the part below it, or neither (elsewhere).
enum class BannerPointerSide { above, below, outside };

/// The editor window's vertical span as the desktop shows it: its frame's top (the title bar's),
/// its content's top and its bottom, in screen pixels.
struct BannerWindowSpan {
    int frameTop = 0;
    int top = 0;
    int bottom = 0;
    bool operator==(const BannerWindowSpan&) const = default;
};

/// Where the window goes when its banners' room changes by `delta`, keeping still the part under
/// the pointer: it grows or shrinks at its bottom while the pointer is above the banners' edge,
/// at its top while it is below, and with the pointer elsewhere grows upward and gives back above
/// only what it took above (`grownUp`, updated; never more than `roomAfter`). Growing upward
/// stops where the frame's top meets `screenTop`, and the rest grows downward.
BannerWindowSpan fitBannerRoom(const BannerWindowSpan& window, int delta, BannerPointerSide pointer, int screenTop,
                               int roomAfter, int& grownUp);

} // namespace tavrix
