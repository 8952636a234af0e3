#pragma once
// The symbol that stands for a ready-made profile's category, in the library's rows and on the
// onboarding's calibration card alike. Any thread.

#include "TavrixShared/Presets/ReferenceProfile.hpp"

#include <string>

namespace tavrix {

std::string categorySymbol(ReferenceProfileCategory category);

} // namespace tavrix
