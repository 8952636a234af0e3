/*
 * Decides whether the helper executable inside a bundle may be launched, and whether a running
 * process is still that executable. locateExecutable builds the fixed location and returns it only
 * if validatePath accepts it. verifyStatically then checks the signature on disk and yields
 * digests, which verifyLive compares with the code of a given pid. The caller carries the team,
 * the path and the digests from step to step.
 */
#include "Tavrix/Shell/UIHelperVerification.hpp"

#include "TavrixShared/Services/AppIdentity.hpp"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::UIHelperVerification {

namespace fs = std::filesystem;

namespace {

const std::string kName(AppIdentity::uiHelperName);

// Works on the text of the path, so symbolic links stay in it for validatePath to find.
// "/Apps/X.app/" normalizes to a path with an empty last component; taking the parent drops the
// slash.
fs::path standardized(const fs::path& p) {
    fs::path s = fs::absolute(p).lexically_normal();
    if (!s.has_filename() && s.has_parent_path() && s != s.root_path()) s = s.parent_path();
    return s;
}

bool signingInfoMatches(const security::SigningInformation& info,
                        const std::optional<std::string>& expectedTeam, bool checkIdentifier,
                        const LogSink& log) {
    // With no expected team the comparison is skipped; with one, code that has no team counts as a
    // mismatch.
    if (expectedTeam && info.teamIdentifier != expectedTeam) {
        log("Security: " + kName + " TeamID mismatch; refusing launch");
        return false;
    }
    if (checkIdentifier && info.identifier != AppIdentity::uiHelperBundleIdentifier) {
        log("Security: " + kName + " signing identifier mismatch; refusing launch");
        return false;
    }
    return true;
}

} // namespace

fs::path executablePath(const fs::path& bundlePath) {
    return bundlePath / "Contents" / "Helpers" / (kName + ".app") / "Contents" / "MacOS" / kName;
}

std::optional<fs::path> locateExecutable(const fs::path& bundlePath) {
    fs::path candidate = executablePath(bundlePath);
    if (!validatePath(candidate, bundlePath)) return std::nullopt;
    return candidate;
}

bool validatePath(const fs::path& candidate, const fs::path& root) {
    const fs::path c = standardized(candidate);
    const fs::path r = standardized(root);
    // The closing slash makes the match end at a component: root "/Apps/X.app" does not admit
    // "/Apps/X.app2/tool". The size test below also refuses the root itself.
    const std::string prefix = r.string() == "/" ? "/" : r.string() + "/";
    if (c.string().size() <= prefix.size() || c.string().compare(0, prefix.size(), prefix) != 0) return false;

    struct stat st {};
    fs::path walked = r;
    for (const auto& piece : c.lexically_relative(r)) {
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") return false;
        walked /= piece;
        // lstat reports on a link itself instead of following it, so a linked directory at any
        // level below the root is caught here.
        if (::lstat(walked.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
    }
    if (::lstat(c.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWOTH) != 0) return false;
    return ::access(c.c_str(), X_OK) == 0;
}

std::optional<std::string>
teamOf(const Result<security::SigningInformation, security::CodeSignatureError>& own) {
    // An empty team becomes none because a set expected team switches the team comparisons on.
    if (!own || !own->teamIdentifier || own->teamIdentifier->empty()) return std::nullopt;
    return own->teamIdentifier;
}

StaticVerdict verifyStatically(const fs::path& executable, const fs::path& bundlePath,
                               const std::optional<std::string>& expectedTeam, const LogSink& log) {
    std::string extension = standardized(bundlePath).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char ch) { return char(std::tolower(ch)); });
    // The extension was lowercased, so "X.APP" also gets the identifier check.
    const bool checkIdentifier = extension == ".app";

    const auto info = security::checkStaticCode(executable);
    if (!info) {
        if (info.error() == security::CodeSignatureError::codeNotFound)
            log("Security: SecStaticCodeCreateWithPath failed for " + kName);
        else
            log("Security: " + kName +
                " static code signature invalid (status=" + std::to_string(int32_t(info.error())) + ")");
        return {};
    }
    if (!signingInfoMatches(*info, expectedTeam, checkIdentifier, log)) return {};
    StaticVerdict verdict{true, {}};
    // An empty digest is left out, since it would match any live code that also reports none. The
    // verdict is then valid with an empty set, which verifyLive refuses for every pid.
    if (!info->unique.empty()) verdict.cdHashes.insert(info->unique);
    return verdict;
}

bool verifyLive(pid_t pid, const std::optional<std::string>& expectedTeam,
                const std::set<std::string>& expectedCDHashes, const LogSink& log) {
    const std::string id = std::to_string(pid);
    const auto info = security::checkGuest(pid);
    if (!info) {
        log("Security: SecCodeCopyGuestWithAttributes failed for helper pid=" + id +
            " (status=" + std::to_string(int32_t(info.error())) + ")");
        return false;
    }
    if (expectedTeam && info->teamIdentifier != expectedTeam) {
        log("Security: live helper TeamID mismatch for pid=" + id);
        return false;
    }
    if (!expectedCDHashes.contains(info->unique)) {
        log("Security: live helper CDHash mismatch for pid=" + id);
        return false;
    }
    return true;
}

} // namespace tavrix::UIHelperVerification
