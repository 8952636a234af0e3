/*
 * Splits a URL into its parts and decides whether it lies strictly inside one https folder. The
 * constructor takes the base apart once and keeps its lowered host, its port and its normalized
 * path for later checks. A candidate first passes tests on its parts, then a scan of its raw text
 * for refused sequences, then an exact prefix match and last a comparison of decoded paths. The
 * scan has to come before the decoding, which resolves "." segments but not "..".
 */
#include "TavrixUI/Profiles/Model/AutoEQURLAllowList.hpp"

#include "TavrixShared/Policies/URLCommandPolicy.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace tavrix {

namespace {

char lowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string loweredASCII(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerASCII(c);
    return out;
}

/// A URL split by the generic syntax: scheme ":" "//" authority path ["?" query] ["#" fragment],
/// the authority as [user [":" password] "@"] host [":" port]. Nothing is decoded.
struct URLParts {
    std::string_view scheme;
    bool hasAuthority = false;
    bool hasUserInfo = false;
    std::string_view host;
    std::optional<std::string_view> port;
    std::string_view path;
    bool hasQuery = false;
    bool hasFragment = false;

    // Gives nothing for text without a scheme, with a character a scheme cannot hold, or with an
    // unclosed "[" host. The parts are views into `text`, which must outlive them.
    static std::optional<URLParts> split(std::string_view text) {
        URLParts u;
        const size_t colon = text.find(':');
        if (colon == std::string_view::npos || colon == 0) return std::nullopt;
        u.scheme = text.substr(0, colon);
        for (size_t i = 0; i < u.scheme.size(); ++i) {
            const char c = u.scheme[i];
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
            if (!(letter || (i > 0 && other))) return std::nullopt;
        }
        std::string_view rest = text.substr(colon + 1);
        // The fragment is cut off first because a "?" after "#" belongs to it: "a#b?c" has a
        // fragment and no query.
        if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
            u.hasFragment = true;
            rest = rest.substr(0, hash);
        }
        if (const size_t question = rest.find('?'); question != std::string_view::npos) {
            u.hasQuery = true;
            rest = rest.substr(0, question);
        }
        if (rest.starts_with("//")) {
            u.hasAuthority = true;
            rest.remove_prefix(2);
            const size_t slash = rest.find('/');
            std::string_view authority = rest.substr(0, slash);
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
            // The last "@" ends the user part, so in "a@b@host" the host is what follows the
            // second one.
            if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
                u.hasUserInfo = true;
                authority = authority.substr(at + 1);
            }
            // A bracketed IPv6 literal holds colons of its own.
            const size_t close = authority.starts_with('[') ? authority.find(']') : 0;
            if (close == std::string_view::npos) return std::nullopt;
            // A colon with nothing after it still yields a port, an empty one, which isAllowed
            // refuses.
            if (const size_t portColon = authority.find(':', close); portColon != std::string_view::npos) {
                u.port = authority.substr(portColon + 1);
                authority = authority.substr(0, portColon);
            }
            u.host = authority;
        }
        u.path = rest;
        return u;
    }
};

/// The decoded path with "." segments removed; a ".." never gets here (refused as text).
std::string standardizedPath(std::string_view path) {
    const std::string decoded = percentDecoded(path);
    std::string out;
    out.reserve(decoded.size());
    size_t start = 0;
    while (start <= decoded.size()) {
        size_t slash = decoded.find('/', start);
        const bool last = slash == std::string::npos;
        if (last) slash = decoded.size();
        const std::string_view segment = std::string_view(decoded).substr(start, slash - start);
        if (segment == ".") {
            // "a/./b" keeps one slash; a final "." leaves the folder's trailing slash.
            if (!out.empty() && out.back() != '/') out += '/';
        } else {
            out += segment;
            if (!last) out += '/';
        }
        // After the last segment this is size + 1, which ends the loop. "/a/" splits into "", "a"
        // and "", and the final empty piece adds nothing, so the result is "/a/" again.
        start = slash + 1;
    }
    return out;
}

// These are searched in lowered text, so "%2E" is caught as well. The NUL entry states its length
// because a view made from the bare literal would be empty, and an empty needle is found in every
// URL.
constexpr std::array<std::string_view, 11> refusedSequences = {
    "..", "%2e%2e", "%2e.", ".%2e", "\\", "%5c", "%2f", "%00", std::string_view("\0", 1), "\r", "\n",
};

} // namespace

AutoEQURLAllowList::AutoEQURLAllowList(std::string_view baseURL) : baseURL_(baseURL) {
    const auto parts = URLParts::split(baseURL);
    if (!parts || loweredASCII(parts->scheme) != "https" || !parts->hasAuthority || parts->host.empty() ||
        parts->hasUserInfo || parts->hasQuery || parts->hasFragment || !parts->path.starts_with('/') ||
        !parts->path.ends_with('/')) {
        std::fprintf(stderr, "AutoEQURLAllowList: the results base URL %.*s is no https folder URL\n",
                     int(baseURL.size()), baseURL.data());
        std::abort();
    }
    host_ = loweredASCII(parts->host);
    port_ = std::string(parts->port.value_or(""));
    basePath_ = standardizedPath(parts->path);
}

bool AutoEQURLAllowList::isAllowed(std::string_view url) const {
    const auto parts = URLParts::split(url);
    if (!parts || loweredASCII(parts->scheme) != "https") return false;
    if (!parts->hasAuthority || parts->host.empty() || loweredASCII(parts->host) != host_) return false;
    if (parts->port && !(*parts->port == "443" || (!port_.empty() && *parts->port == port_))) return false;
    if (parts->hasUserInfo || parts->hasQuery || parts->hasFragment) return false;
    const std::string lowered = loweredASCII(url);
    for (std::string_view refused : refusedSequences)
        if (lowered.find(refused) != std::string::npos) return false;
    if (!url.starts_with(baseURL_)) return false;
    const std::string path = standardizedPath(parts->path);
    // Both paths went through the same normalization and the base path ends in "/", so a sibling
    // folder whose name merely begins alike cannot match. The size test refuses the folder itself:
    // the base followed by "./" passes the prefix check but normalizes to the base path.
    return path.size() > basePath_.size() && path.starts_with(basePath_);
}

} // namespace tavrix
