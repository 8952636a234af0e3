#pragma once
// Holds the engine's one process activity: begun while pipelines start, wake or process audio,
// ended when the engine idles. Beginning while one is held keeps the first (and its reason).
// Main thread.

#include "Platform/Process/ProcessActivities.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrix {

class ActivityAssertionController {
public:
    /// User-initiated work that allows idle system sleep, latency-critical.
    static constexpr std::uint64_t options = 0xff00efffffULL;
    static constexpr std::string_view processingReason = " real-time audio processing";
    static constexpr std::string_view instantWakeReason = " instant audio wake";
    static constexpr std::string_view mainStartReason = " main pipeline start";

    explicit ActivityAssertionController(process::ProcessActivities& activities) : activities_(activities) {}

    /// Begins an activity whose reason is the application name followed by `reasonSuffix`,
    /// unless one is held.
    void begin(std::string_view reasonSuffix);
    void end();

    std::optional<process::ActivityToken> token;

private:
    process::ProcessActivities& activities_;
};

} // namespace tavrix
