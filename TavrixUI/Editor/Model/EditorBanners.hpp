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

} // namespace tavrix
