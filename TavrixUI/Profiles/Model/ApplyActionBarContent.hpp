#pragma once
// What the profile library's apply bar shows: the bind checkbox's caption naming the current
// output, and the apply button's title and colours, which follow the binding choice and the
// tab. A plain value: any thread.

#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Profiles/Model/ProfileLibraryViewModel.hpp"

#include <string>
#include <string_view>

namespace tavrix {

struct ApplyActionBarContent {
    /// "Apply and bind (<device>)".
    std::string bindCaption;
    std::string buttonTitle;
    PaletteColor buttonFill;
    PaletteColor buttonInk;

    static ApplyActionBarContent of(bool bindToCurrentDevice, std::string_view deviceName,
                                    ProfileLibraryTab tab, AppLanguage language, const ThemePalette& palette);
};

} // namespace tavrix
