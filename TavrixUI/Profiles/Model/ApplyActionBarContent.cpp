/*
 * Builds the bar's texts and colours afresh from its arguments and keeps nothing between calls, so
 * a change of device, tab, language, palette or binding needs a new value.
 */
#include "TavrixUI/Profiles/Model/ApplyActionBarContent.hpp"

#include "TavrixShared/Localization/L10n.hpp"

namespace tavrix {

ApplyActionBarContent ApplyActionBarContent::of(bool bindToCurrentDevice, std::string_view deviceName,
                                                ProfileLibraryTab tab, AppLanguage language,
                                                const ThemePalette& palette) {
    ApplyActionBarContent out;
    const std::string bindTitle = L10n::tr(L10nKey::autoEQApplyAndBindButton, language);
    // The caption names the device whether or not binding is on; only the button's title switches.
    out.bindCaption = bindTitle + " (" + std::string(deviceName) + ")";
    out.buttonTitle = bindToCurrentDevice ? bindTitle : L10n::tr(L10nKey::autoEQApplyButton, language);
    out.buttonFill =
        tab == ProfileLibraryTab::onlineHeadphones ? palette.accentViolet() : palette.accentBlue();
    out.buttonInk = palette.onAccentForeground();
    return out;
}

} // namespace tavrix
