#pragma once
// The master volume's levels as the UI reads them. The core applies its own copy when it takes
// the volume; these only keep the local copy and what the windows show in line with it.

namespace tavrix::MasterVolumeLevels {

/// In software, a level at or above this is taken as exactly full.
inline constexpr float softwareUnitySnap = 0.992f;
/// A level above this unmutes the output; at or below it the master is silent.
inline constexpr float audibleAbove = 0.005f;
/// Below this the software master attenuates.
inline constexpr float fullLevel = 0.995f;

} // namespace tavrix::MasterVolumeLevels
