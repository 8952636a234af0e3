#include "Platform/EventTap/EventTap.hpp"

namespace tavrix::eventtap {

// No display backend yet: a tap on X11 would grab exactly the combinations the policy
// intercepts, so every other one passes by itself.
std::shared_ptr<EventTapBackend> makeSystemEventTapBackend() { return nullptr; }

} // namespace tavrix::eventtap
