#pragma once
// Where tavrix:// URLs enter the running core: the command line at launch, open-URL events
// and the local-instance socket. Every URL passes one gate — a rate limit of 8 per 2 s, then
// `URLCommandPolicy` — and each outcome has its log line; an allowed command is carried out
// through `URLCommandActions`, with its toast. URLs that arrive before the deferred start are
// held (8 at most) and run, in order, when it comes.
//
// Main thread only: every entry point, and every call into the actions.

#include "Tavrix/Shell/URLCommandActions.hpp"
#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Policies/URLCommand.hpp"
#include "TavrixShared/Policies/URLCommandRateLimiter.hpp"
#include "TavrixShared/Protocol/HUDSymbol.hpp"

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

class URLCommandIntake {
public:
    static constexpr size_t maxURLBytes = InputSanitizer::maxIPCPayloadBytes;
    static constexpr size_t maxPendingStartupURLs = 8;
    static constexpr int64_t commandsPerWindow = 8;
    static constexpr double rateWindowSeconds = 2.0;
    static constexpr double automationHintIntervalSeconds = 2.5;
    static constexpr size_t loggedURLLength = InputSanitizer::maxLogURLLength;

    static constexpr std::string_view sourceLaunch = "url";
    static constexpr std::string_view sourceOpenURL = "openURL";
    static constexpr std::string_view sourceSocket = "ipc";

    using LogSink = std::function<void(std::string_view line)>;

    /// `actions` must outlive the intake. `log` receives every line; `logMsg` when unset.
    explicit URLCommandIntake(URLCommandActions& actions, LogSink log = {});

    /// Whether a text can be read as a URL: not empty, valid UTF-8 and without control characters.
    static bool isParsableURL(std::string_view text);

    /// The launch's arguments, the program's path first: holds each later argument that begins
    /// with "tavrix://" in any case, is at most 2,048 bytes and parses; nothing is logged.
    void collectLaunchArguments(const std::vector<std::string>& arguments);
    bool hasPendingStartupURLs() const { return !pendingStartupURLs_.empty(); }
    bool hasStartedEngine() const { return hasStartedEngine_; }
    /// The deferred start: from now on open-URL events go straight to the gate, and the held
    /// URLs go there now, in arrival order, with the source "url". Returns whether any were held.
    bool engineDidStart();

    /// One URL of an open-URL event (absolute text).
    void handleOpenURL(std::string_view url);
    /// A `url` request of the local-instance socket.
    void handleIPCURL(std::string_view text);
    /// A `showMixer` request of the local-instance socket.
    void handleIPCShowMixer();

    /// The gate.
    void handleURLCommand(std::string_view url, std::string_view source);
    void executeURLCommand(const URLCommand& command);

private:
    void showAutomationHintIfDue();
    void toast(HUDSymbol icon, std::string message, HUDTintName tint);
    void log(const std::string& line) const;

    URLCommandActions& actions_;
    const LogSink log_;
    URLCommandRateLimiter urlRateLimiter_;
    URLCommandRateLimiter showMixerRateLimiter_;
    double lastAutomationHintToastUptime_ = -std::numeric_limits<double>::infinity();
    std::vector<std::string> pendingStartupURLs_;
    bool hasStartedEngine_ = false;
};

} // namespace tavrix
