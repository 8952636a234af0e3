/*
 * Pure decisions on message kinds and on times the caller passes in; no clock is read here. The
 * crash list is the only state this code changes, and it is pruned on each count.
 */
#include "Tavrix/Shell/UIHelperLifecyclePolicy.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

bool UIHelperLifecyclePolicy::isWindowRequest(const CoreToUIMessage& message) {
    using M = CoreToUIMessage;
    return message.is<M::ShowMixer>() || message.is<M::ShowEQ>() || message.is<M::ShowSettings>() ||
           message.is<M::ShowOnboarding>() || message.is<M::ShowDiagnostics>() ||
           message.is<M::ShowHotKeys>() || message.is<M::ShowAbout>();
}

bool UIHelperLifecyclePolicy::isUICommand(const CoreToUIMessage& message) {
    return isWindowRequest(message) || message.is<CoreToUIMessage::ShowHUDMessage>() ||
           message.is<CoreToUIMessage::ShowHUDVolume>();
}

bool UIHelperLifecyclePolicy::allowsIdleShutdown(double now, bool hasPendingMessages) const {
    // With a command at 10.0 and the 0.5 s grace, 10.3 is refused and 10.5 allowed. The initial
    // minus infinity makes the difference infinite, so it never refuses.
    return !hasPendingMessages && !(now - lastOutboundUICommandUptime < idleDenyGraceSeconds);
}

std::optional<double> UIHelperLifecyclePolicy::recordUnexpectedCrash(double now) {
    const double windowStart = now - crashWindowSeconds;
    std::erase_if(recentUnexpectedCrashUptimes, [&](double t) { return t < windowStart; });
    const auto earlier = int64_t(recentUnexpectedCrashUptimes.size());
    recentUnexpectedCrashUptimes.push_back(now);
    if (earlier >= maxCrashesInWindow) return std::nullopt;
    if (earlier == 0) return 0.0;
    // With the default limit of 5, successive crashes in one window get 0, 0.125, 0.25, 0.5 and 1
    // s, and the sixth gets none.
    return std::min(2.0, 0.125 * std::exp2(double(earlier - 1)));
}

} // namespace tavrix
