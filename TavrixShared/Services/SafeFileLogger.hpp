#pragma once
// The private event log: one line per message, "[<UTC time to the second>] <message>", with
// personal data redacted and the message cut to one clean line of at most 1,024 Unicode
// scalars. Rotated to "<name>.1" once the file holds the rotation size. It never fails toward
// the caller: a message that cannot be written is dropped.
//
// Any thread. One lock per instance covers the whole of `log` (redaction and file I/O), so
// lines of one process never interleave and keep the order in which callers took the lock.
// The core and the UI both write the same file; an advisory lock on the log folder serializes
// their appends and rotations with each other. Not for the real-time audio thread.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

namespace tavrix {

class SafeFileLogger {
public:
    static constexpr uint64_t defaultMaxLogFileSizeBytes = 262144;
    static constexpr size_t maxMessageScalars = 1024;

    /// Without a log file: Tavrix.log in the log folder of the home folder, which is made
    /// private at once, and private-folder enforcement on unless the flag says otherwise.
    /// With a log file: that file, enforcement off unless asked. Either way the bits of the
    /// folder (when enforced) and of the two log files that exist already are repaired.
    explicit SafeFileLogger(std::optional<std::filesystem::path> logURL = std::nullopt,
                            uint64_t maxLogFileSizeBytes = defaultMaxLogFileSizeBytes,
                            std::optional<bool> enforceParentDir0700 = std::nullopt);
    SafeFileLogger(const SafeFileLogger&) = delete;
    SafeFileLogger& operator=(const SafeFileLogger&) = delete;

    /// The process-wide writer at the default location, created on first use.
    static SafeFileLogger& shared();

    void log(std::string_view message);
    /// Turns the writer off for good; a line being written meanwhile completes first.
    void disable();
    /// `disable()` of the shared writer.
    static void disableShared();
    bool isDisabled() const;

    const std::filesystem::path& logURL() const { return logURL_; }

private:
    void append(std::string_view line) const;

    mutable std::mutex lock_;
    std::filesystem::path logURL_;
    uint64_t maxLogFileSizeBytes_;
    bool enforceParentDir0700_;
    bool disabled_ = false;
};

/// Logs through the shared writer; the one entry point the rest of the system uses.
void logMsg(std::string_view message);

} // namespace tavrix
