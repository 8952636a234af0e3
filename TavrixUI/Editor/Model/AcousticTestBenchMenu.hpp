#pragma once
// What the test bench control shows: the symbol and title of the pill for the playing signal
// (or idle), and the menu of the four signals with a stop item while one plays. Qt-free. Main
// thread only.

#include "TavrixShared/Localization/L10nKey.hpp"
#include "TavrixUI/Editor/Model/AcousticTestBenchSynthesizer.hpp"
#include "TavrixUI/Store/PillMenuItem.hpp"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrix::AcousticTestBenchMenu {

/// The pill's and the menu's symbol; "tuningfork" when idle.
std::string_view symbol(std::optional<AcousticTestSignal> signal);
L10nKey menuTitleKey(AcousticTestSignal signal);

/// Header, the four signals (the playing one checked), then only while one plays a separator
/// and the destructive stop item.
std::vector<PillMenuItem> items(std::optional<AcousticTestSignal> playing, AppLanguage lang,
                                const std::function<void(AcousticTestSignal)>& onToggleSignal,
                                const std::function<void()>& onStop);

} // namespace tavrix::AcousticTestBenchMenu
