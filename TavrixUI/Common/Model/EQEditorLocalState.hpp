#pragma once
// The view state of one editor window: how the band inspector shows the bands, whether the
// Vura Variz popover, the save sheet or the delete alert is open, the texts typed into the save
// sheet and the numeric entry, and whether a drag hovers over the window. Made with the window and released with it;
// never stored or sent. Main thread only.

#include "TavrixShared/Support/JsonDeclarations.hpp"
#include "TavrixUI/Store/Published.hpp"

#include <string>

namespace tavrix {

enum class EQBandViewMode { inspector, list };

template <> struct json::EnumCases<EQBandViewMode> {
    static constexpr std::array cases = {std::pair{EQBandViewMode::inspector, std::string_view("inspector")},
                                         std::pair{EQBandViewMode::list, std::string_view("list")}};
};

class EQEditorLocalState {
public:
    EQEditorLocalState() = default;
    EQEditorLocalState(const EQEditorLocalState&) = delete;
    EQEditorLocalState& operator=(const EQEditorLocalState&) = delete;

    ChangeNotifier notifier;
    Published<EQBandViewMode> bandViewMode{notifier, EQBandViewMode::inspector};
    Published<bool> showBassMagicPopover{notifier, false};
    Published<bool> showSaveSheet{notifier, false};
    Published<std::string> newPresetName{notifier, ""};
    Published<bool> showDeletePresetConfirm{notifier, false};
    Published<bool> isDropTargeted{notifier, false};
    Published<std::string> numericEditText{notifier, ""};
};

} // namespace tavrix
