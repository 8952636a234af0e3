#pragma once
// The one serial queue on which every CoreAudio property listener of the core is delivered.
// Listener blocks do at most a property read or a cache invalidation there and hop to the
// main thread for anything else. Created on first use, once per process; any thread.

#include "Platform/Dispatch/Queue.hpp"

namespace tavrix {

dispatch::Queue halEventQueue();

} // namespace tavrix
