#pragma once
// The master volume's levels as the UI reads them, from the one description the core clamps
// and snaps with (TavrixShared/Model/ParameterRange.hpp).

#include "TavrixShared/Model/ParameterRange.hpp"

namespace tavrix::MasterVolumeLevels {

/// In software, a level at or above this is taken as exactly full.
inline constexpr float softwareUnitySnap = MasterVolume::level.snapsToUpperFrom;
/// A level above this unmutes the output; at or below it the master is silent.
inline constexpr float audibleAbove = MasterVolume::audibleAbove;
/// Below this the software master attenuates.
inline constexpr float fullLevel = MasterVolume::fullLevel;

} // namespace tavrix::MasterVolumeLevels
