/*
 * Turns URL text into a decoded ParsedURL, then into an allowed command or a typed refusal. The
 * parser cuts scheme, fragment, query, authority and path in that order and decodes each piece
 * only after it is cut, so an escaped separator never splits anything. The evaluator takes the
 * command word from the host, and only the preset command also reads the path or query. Its checks
 * run from refusals that no setting can lift, through commands that are open to all callers, to
 * those that need external automation.
 */
#include "TavrixShared/Policies/URLCommandPolicy.hpp"

#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <unicode/utf8.h>

#include <utility>

namespace tavrix {

namespace {

// The value 0 to 15 of a hex digit in either case, or -1, which percentDecoded reads as a
// malformed escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isValidUTF8(std::string_view s) {
    int32_t i = 0;
    const auto length = static_cast<int32_t>(s.size());
    while (i < length) {
        UChar32 c;
        // U8_NEXT moves i past one sequence and sets c negative when that sequence is ill-formed,
        // so the loop needs no step of its own.
        U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, length, c);
        if (c < 0) return false;
    }
    return true;
}

bool isSchemeStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSchemeChar(char c) {
    return isSchemeStart(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

} // namespace

// All or nothing: one bad escape returns the whole input unchanged, including escapes already
// decoded. "a%41" gives "aA", but "%41%4" stays "%41%4". A "+" is not turned into a space.
std::string percentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size()) return std::string(s);
        const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
        if (hi < 0 || lo < 0) return std::string(s);
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // Checked on the finished text, because one character may be spread over several escapes:
    // "%C3%A9" is valid only as a pair, and "%C3" alone comes back as written.
    return isValidUTF8(out) ? out : std::string(s);
}

ParsedURL ParsedURL::parse(std::string_view text) {
    ParsedURL url;
    std::string_view rest = text;

    // Requiring colon > 0 also guarantees that rest[0] exists. If the text before the colon is not
    // a valid scheme, nothing is removed and it is parsed as part of the rest.
    if (const size_t colon = rest.find(':'); colon != std::string_view::npos && colon > 0 && isSchemeStart(rest[0])) {
        bool valid = true;
        for (char c : rest.substr(0, colon)) valid = valid && isSchemeChar(c);
        if (valid) {
            url.scheme = std::string(rest.substr(0, colon));
            rest.remove_prefix(colon + 1);
        }
    }

    // The fragment goes before the query is looked for, so a "?" behind "#" does not start a
    // query.
    if (const size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);

    std::optional<std::string_view> query;
    if (const size_t q = rest.find('?'); q != std::string_view::npos) {
        query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        // User info and port are dropped: "user@eq-on:80" leaves "eq-on". A colon with a "]" after
        // it lies inside a bracketed address, so "[::1]" stays whole while "[::1]:80" loses only
        // its port.
        if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
        if (const size_t colon = authority.rfind(':');
            colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos)
            authority = authority.substr(0, colon);
        url.host = percentDecoded(authority);
    }

    // Split before decoding, so an encoded "/" stays inside its component.
    for (size_t start = 0; start <= rest.size();) {
        size_t end = rest.find('/', start);
        if (end == std::string_view::npos) end = rest.size();
        // Empty segments are skipped, so "/a//b/" gives "a" and "b".
        if (end > start) url.pathComponents.push_back(percentDecoded(rest.substr(start, end - start)));
        start = end + 1;
    }

    if (query) {
        std::vector<QueryItem> items;
        // A bare "?" gives an empty list, which differs from no list at all. Otherwise empty
        // pieces are kept: "a&" gives the item "a" and one with an empty name.
        if (!query->empty()) {
            for (size_t start = 0; start <= query->size();) {
                size_t end = query->find('&', start);
                if (end == std::string_view::npos) end = query->size();
                const std::string_view piece = query->substr(start, end - start);
                // Only the first "=" separates, so "name=a=b" has the value "a=b".
                const size_t eq = piece.find('=');
                if (eq == std::string_view::npos) items.push_back({percentDecoded(piece), std::nullopt});
                else items.push_back({percentDecoded(piece.substr(0, eq)), percentDecoded(piece.substr(eq + 1))});
                start = end + 1;
            }
        }
        url.queryItems = std::move(items);
    }
    return url;
}

namespace URLCommandPolicy {

namespace {

constexpr size_t kMaxLoggedSchemeLength = 32;
constexpr size_t kMaxLoggedWordLength = 64;
constexpr size_t kMaxPresetQueryLength = 80;

using C = URLCommand::Case;

// The commands that need external automation switched on.
constexpr std::pair<std::string_view, C> kAutomationCommands[] = {
    {"mic-lock", C::micLock},
    {"toggle-eq", C::toggleEQ},
    {"eq-on", C::eqOn},
    {"eq-off", C::eqOff},
    {"toggle-loudness", C::toggleLoudness},
    {"toggle-ab", C::toggleAB},
    {"toggle-focus", C::toggleFocus},
    {"toggle-mixer", C::toggleMixer},
    {"toggle-eq-window", C::toggleEQWindow},
    {"open-diagnostics", C::openDiagnostics},
    {"diagnostics", C::openDiagnostics},
    {"open-hotkeys", C::openHotKeys},
    {"hotkeys", C::openHotKeys},
    {"preset", C::selectPreset},
};

// The path's components joined with "/", else the first "name" or "id" query item. Both are
// already percent-decoded by the URL split; decoding again would turn a preset literally
// named "100%41" into "100A".
std::string presetQuery(const ParsedURL& url) {
    // Any path component makes the query items irrelevant: "preset/rock/2?name=jazz" asks for
    // "rock/2". The first "name" or "id" item ends the search even without a value, so
    // "?name&id=5" does not fall through to "5".
    std::string query;
    if (!url.pathComponents.empty()) {
        for (const auto& c : url.pathComponents) {
            if (!query.empty()) query += '/';
            query += c;
        }
    } else if (url.queryItems) {
        for (const auto& item : *url.queryItems) {
            if (item.name != "name" && item.name != "id") continue;
            query = item.value.value_or("");
            break;
        }
    }
    return InputSanitizer::sanitizePresetName(query, "", kMaxPresetQueryLength);
}

URLCommandDecision reject(URLCommandRejection::Case c, std::string payload) {
    return URLCommandDecision::reject(URLCommandRejection::of(c, std::move(payload)));
}

} // namespace

// The words in this set and the next must be lower case, since evaluate lowercases the host before
// looking it up.
const std::set<std::string, std::less<>>& permanentlyForbiddenCommands() {
    static const std::set<std::string, std::less<>> words = {"mic-unlock", "toggle-mic"};
    return words;
}

const std::set<std::string, std::less<>>& debugOnlyCommands() {
    static const std::set<std::string, std::less<>> words = {"set-theme", "close-windows", "toggle-mode"};
    return words;
}

// The order of the checks decides which refusal the caller sees, so moving one changes behaviour
// and not just speed.
URLCommandDecision evaluate(const ParsedURL& url, bool allowExternalAutomation) {
    using R = URLCommandRejection::Case;

    const std::string scheme = unicodeLowercased(url.scheme.value_or(""));
    if (scheme != AppIdentity::urlScheme)
        return reject(R::invalidScheme, InputSanitizer::sanitizeURLForLog(scheme, kMaxLoggedSchemeLength));

    // The host is already percent-decoded here, so "%20EQ-On" also becomes "eq-on".
    const std::string word = trimmingWhitespaceAndNewlines(unicodeLowercased(url.host.value_or("")));

    // Comes before everything that can allow a command, and does not look at
    // allowExternalAutomation.
    if (permanentlyForbiddenCommands().contains(word)) return reject(R::forbiddenMicUnlock, word);

    // These three commands are allowed even while external automation is off.
    if (word == "open-mixer") return URLCommandDecision::allow(URLCommand::of(C::openMixer));
    if (word == "open-eq") return URLCommandDecision::allow(URLCommand::of(C::openEQ));
    if (word == "open-settings" || word == "settings") return URLCommandDecision::allow(URLCommand::of(C::openSettings));

    if (debugOnlyCommands().contains(word)) return reject(R::debugOnlyCommand, word);

    std::optional<URLCommand> command;
    for (const auto& [w, c] : kAutomationCommands) {
        if (w != word) continue;
        command = c == C::selectPreset ? URLCommand::selectPreset(presetQuery(url)) : URLCommand::of(c);
        break;
    }
    // Unknown words are reported before the automation switch is consulted, so a misspelt command
    // is called unknown even with automation off. This word is arbitrary outside text and is
    // sanitized; the other refusals carry a word that matched a fixed list.
    if (!command) return reject(R::unknownCommand, InputSanitizer::sanitizeURLForLog(word, kMaxLoggedWordLength));

    if (!allowExternalAutomation) return reject(R::automationDisabled, word);
    return URLCommandDecision::allow(std::move(*command));
}

} // namespace URLCommandPolicy

} // namespace tavrix
