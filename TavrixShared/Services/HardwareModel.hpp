#pragma once
// The computer's hardware model name as the firmware reports it (the DMI product name here),
// for choosing the built-in speaker profile. Any thread; nothing is cached.

#include <functional>
#include <string>

namespace tavrix {

/// The model in the system's own letter case, trimmed of the trailing line break; empty when
/// it cannot be read.
std::string readHardwareModel();

/// Replaces where the model comes from (the simulated machine, tests); none restores the
/// firmware's.
void setHardwareModelReader(std::function<std::string()> reader);

} // namespace tavrix
