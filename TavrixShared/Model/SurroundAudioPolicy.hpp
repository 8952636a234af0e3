#pragma once
// What the engine does when the output device has more than two channels.

#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <string>

namespace tavrix {

enum class SurroundAudioPolicy { autoBypass, stereoEQPassThrough };

template <> struct json::EnumCases<SurroundAudioPolicy> {
    static constexpr std::array cases = {
        std::pair{SurroundAudioPolicy::autoBypass, std::string_view("autoBypass")},
        std::pair{SurroundAudioPolicy::stereoEQPassThrough, std::string_view("stereoEQPassThrough")}};
};

std::string localizedLabel(SurroundAudioPolicy p, AppLanguage lang);

} // namespace tavrix
