#pragma once
// What a tavrix:// URL means, decided without side effects: a command to perform or a typed
// refusal. Execution, logging and messages belong to the callers. Any thread.

#include "TavrixShared/Policies/URLCommand.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

/// A URL split the generic way (scheme ":" ["//" authority] path ["?" query] ["#" fragment]).
/// The host and the path components are percent-decoded, the query items too; an escape that
/// does not decode to valid text stays as written.
struct ParsedURL {
    struct QueryItem {
        std::string name;
        /// None for an item without "=".
        std::optional<std::string> value;
        bool operator==(const QueryItem&) const = default;
    };

    /// As written; none when the text has no scheme.
    std::optional<std::string> scheme;
    /// None without an authority ("tavrix:eq-on").
    std::optional<std::string> host;
    /// The non-empty path segments in order.
    std::vector<std::string> pathComponents;
    /// None without a "?".
    std::optional<std::vector<QueryItem>> queryItems;

    static ParsedURL parse(std::string_view text);

    bool operator==(const ParsedURL&) const = default;
};

/// One percent-decoding; the text as written when an escape is malformed or the bytes are not
/// valid UTF-8.
std::string percentDecoded(std::string_view s);

namespace URLCommandPolicy {

/// Unlocking the microphone is possible only from the windows or a hot key.
const std::set<std::string, std::less<>>& permanentlyForbiddenCommands();
/// Always refused.
const std::set<std::string, std::less<>>& debugOnlyCommands();

URLCommandDecision evaluate(const ParsedURL& url, bool allowExternalAutomation);

} // namespace URLCommandPolicy

} // namespace tavrix
