#include "Tavrix/Devices/HALEventQueue.hpp"

#include "TavrixShared/Services/AppIdentity.hpp"

#include <string>

namespace tavrix {

dispatch::Queue halEventQueue() {
    // Never destroyed: listener blocks may still be queued while static objects go away.
    static auto* queue = new dispatch::Queue(std::string(AppIdentity::halEventQueueLabel), dispatch::QoS::userInitiated);
    return *queue;
}

} // namespace tavrix
