#pragma once
// A frame from the core that does not decode is dropped, but not silently: strict decoding
// loses a whole snapshot over one field the two programs disagree on, and without a line in
// the log the UI would just show defaults. One line names the case (when the frame has one)
// and the decoder's error; the same error is logged at most once a minute, so a stream of
// identical bad frames cannot flood the log. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tavrix {

class UndecodableFrameLog {
public:
    static constexpr double repeatIntervalSeconds = 60;
    /// Distinct errors remembered at once; older ones are forgotten first.
    static constexpr size_t maxRememberedErrors = 64;

    explicit UndecodableFrameLog(std::function<void(std::string)> writeLine) : writeLine_(std::move(writeLine)) {}

    /// `payload` is the frame, `error` the decoder's description of why it failed.
    /// Returns whether a line was written.
    bool report(std::string_view payload, std::string_view error, double now);

    /// The one key of a JSON object with exactly one key; empty otherwise.
    static std::string caseNameOf(std::string_view payload);

private:
    struct Logged {
        double at = 0;
        /// Orders errors logged at the same time, oldest first.
        uint64_t order = 0;
    };
    std::function<void(std::string)> writeLine_;
    std::map<std::string, Logged> lastLogged_;
    uint64_t nextOrder_ = 0;
};

} // namespace tavrix
