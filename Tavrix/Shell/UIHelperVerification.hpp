#pragma once
// Whether a UI program may be started and whether a started one is still that program. The
// executable must sit at its fixed place inside the core's bundle, reached through no
// symbolic link, writable by its owner only; its signature must be valid, share the core's
// team when the core has one and, when the core runs from an ".app" bundle, carry the UI's
// identifier. A running child must still be the very code that was verified.
//
// Each failure writes its one "Security: " line to the given log. Stateless; any thread.

#include "Platform/Security/CodeSignature.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tavrix::UIHelperVerification {

using LogSink = std::function<void(std::string_view line)>;

/// <bundle>/Contents/Helpers/TavrixUI.app/Contents/MacOS/TavrixUI.
std::filesystem::path executablePath(const std::filesystem::path& bundlePath);
/// `executablePath` when it passes `validatePath` below the bundle, else none.
std::optional<std::filesystem::path> locateExecutable(const std::filesystem::path& bundlePath);
/// `candidate` lies below `root`, nothing between them is a symbolic link, and it is a regular
/// executable file that others cannot write.
bool validatePath(const std::filesystem::path& candidate, const std::filesystem::path& root);

/// The core's own team: the non-empty team of a valid signature, else none (ad hoc).
std::optional<std::string>
teamOf(const Result<security::SigningInformation, security::CodeSignatureError>& own);

struct StaticVerdict {
    bool valid = false;
    /// The digests a running child must match; this platform's signature has one.
    std::set<std::string> cdHashes;
    bool operator==(const StaticVerdict&) const = default;
};

/// Checks the executable's signature on disk.
StaticVerdict verifyStatically(const std::filesystem::path& executable,
                               const std::filesystem::path& bundlePath,
                               const std::optional<std::string>& expectedTeam, const LogSink& log);

/// Checks the code process `pid` runs against the verified digests.
bool verifyLive(pid_t pid, const std::optional<std::string>& expectedTeam,
                const std::set<std::string>& expectedCDHashes, const LogSink& log);

} // namespace tavrix::UIHelperVerification
