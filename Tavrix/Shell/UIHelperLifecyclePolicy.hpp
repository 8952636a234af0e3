#pragma once
// When the UI program may exit on its own and when a lost one comes back: an idle exit is
// refused shortly after a UI command, and respawns after crashes back off and stop once too
// many crashes fall within a window. A value kept by UIHelperSupervisor; main thread.

#include "TavrixShared/Protocol/CoreToUIMessage.hpp"

#include <limits>
#include <optional>
#include <vector>

namespace tavrix {

struct UIHelperLifecyclePolicy {
    /// The current child was allowed to exit and is on its way out.
    bool isDrainingForShutdown = false;
    /// Uptime of the last message that counts as a UI command.
    double lastOutboundUICommandUptime = -std::numeric_limits<double>::infinity();
    /// Uptimes of the unexpected exits the crash policy counted.
    std::vector<double> recentUnexpectedCrashUptimes;
    double idleDenyGraceSeconds = 0.5;
    /// Earlier crashes inside the window at which respawning stops.
    int maxCrashesInWindow = 5;
    double crashWindowSeconds = 30.0;

    /// The windows the UI opens: a crash that lost one of these brings the UI back.
    static bool isWindowRequest(const CoreToUIMessage& message);
    /// Window requests, toasts and the volume display: what the user is about to see.
    static bool isUICommand(const CoreToUIMessage& message);

    /// Refused while messages wait for the child or within the grace after a UI command.
    bool allowsIdleShutdown(double now, bool hasPendingMessages) const;

    /// Counts an unexpected exit at `now` and answers the delay before the respawn: 0 for the
    /// first in the window, then 0.125 s doubling up to 2 s; none once `maxCrashesInWindow`
    /// earlier ones lie within the window (the exit is counted all the same).
    std::optional<double> recordUnexpectedCrash(double now);

    bool operator==(const UIHelperLifecyclePolicy&) const = default;
};

} // namespace tavrix
