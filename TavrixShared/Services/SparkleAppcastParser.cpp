/*
 * Reads releases out of an update feed with expat's streaming callbacks, and decides whether one
 * release is newer than another. The parse call checks the size, registers static callbacks that
 * find their delegate through expat's user data, and feeds the whole document at once. An opening
 * item tag starts a fresh record, enclosure attributes and child elements fill it, and the closing
 * tag stores it if it has a version. The comparison shares no state with the parser: it turns
 * version texts into lists of integers and falls back to the build numbers.
 */
#include "TavrixShared/Services/SparkleAppcastParser.hpp"

#include "TavrixShared/Support/URLSyntax.hpp"

#include "TavrixShared/Support/Unicode.hpp"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace tavrix {

// Only a malformed feed uses the detail; the other two reasons are created with an empty one.
std::string AppcastParseError::description() const {
    switch (reason) {
    case Reason::emptyFeed:
        return "The update feed is empty.";
    case Reason::feedTooLarge:
        return "The update feed is larger than " + std::to_string(SparkleAppcastParser::maxFeedBytes) + " bytes.";
    case Reason::malformedFeed:
        break;
    }
    return "The update feed could not be read: " + detail + ".";
}

namespace {

// Accepts one optional sign and then ASCII digits up to the end of the text: "+12" gives 12 and
// "-3" gives -3, while "", "+", "1a" and "+-5" give none.
std::optional<int64_t> parseInt64(std::string_view s) {
    std::string_view digits = s;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    // std::from_chars reads a minus but not a plus, so the plus is dropped here, after the digit
    // check has ruled out a second sign.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Overflow ends here as none: 9223372036854775808 is one above the largest signed 64-bit
    // value.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through untouched.
std::string lowercased(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// A URL as a strict parser reads it: a scheme, then only characters a URL may hold, with every
// "%" starting an escape. The text itself when it is an HTTPS URL.
std::optional<std::string> httpsURL(std::string_view text) {
    const auto colon = wellFormedURLSchemeEnd(text);
    // The scheme is compared without regard to case, but the caller gets the text back in its
    // original spelling.
    if (!colon || lowercased(text.substr(0, *colon)) != "https") return std::nullopt;
    return std::string(text);
}

// Collects items while expat walks the document. Element names are lowercased before they are
// matched, attribute names must match exactly, and nothing outside an item is recorded.
class ParserDelegate {
public:
    explicit ParserDelegate(XML_Parser parser) : parser_(parser) {}

    std::vector<AppcastItem> items;

    static void onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        static_cast<ParserDelegate*>(self)->start(name, attributes);
    }
    static void onEnd(void* self, const XML_Char* name) { static_cast<ParserDelegate*>(self)->end(name); }
    // Expat may deliver one run of text in several calls and does not null-terminate it, hence the
    // append with an explicit length. CDATA content arrives here too, and the flag set between the
    // two CDATA callbacks keeps it out.
    static void onCharacters(void* self, const XML_Char* text, int length) {
        auto* d = static_cast<ParserDelegate*>(self);
        if (d->inItem_ && !d->inCdata_) d->textBuffer_.append(text, size_t(length));
    }
    static void onCdataStart(void* self) { static_cast<ParserDelegate*>(self)->inCdata_ = true; }
    static void onCdataEnd(void* self) { static_cast<ParserDelegate*>(self)->inCdata_ = false; }
    // A feed never needs entities; refusing every declaration stops expansion bombs and
    // external entities before they are read.
    static void onEntityDeclaration(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                    const XML_Char*, const XML_Char*, const XML_Char*) {
        auto* d = static_cast<ParserDelegate*>(self);
        d->refusedEntity = true;
        // XML_FALSE makes the stop final rather than resumable, so XML_Parse returns an error. The
        // flag set before it lets the caller report the refusal instead of expat's general abort
        // text.
        XML_StopParser(d->parser_, XML_FALSE);
    }

    bool refusedEntity = false;

private:
    // Expat passes names and values alternately in one null-terminated array, hence the step of
    // two.
    static const XML_Char* attribute(const XML_Char** attributes, const char* name) {
        for (size_t i = 0; attributes[i]; i += 2)
            if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
        return nullptr;
    }
    // The fallback name counts only when the first one is absent; a first attribute that is
    // present but empty still wins.
    static const XML_Char* attribute(const XML_Char** attributes, const char* name, const char* fallback) {
        const XML_Char* value = attribute(attributes, name);
        return value ? value : attribute(attributes, fallback);
    }
    // A missing or empty attribute leaves the field as an earlier element set it.
    static void setTrimmedIfNotEmpty(const XML_Char* value, std::string& field) {
        if (value && *value) field = trimmingWhitespaceAndNewlines(value);
    }

    void start(const XML_Char* rawName, const XML_Char** attributes) {
        // The buffer is emptied at every opening and closing tag, so an element is read from the
        // text after the last tag inside it: "1", a nested element, then "2" reads as "2".
        textBuffer_.clear();
        const std::string name = lowercased(rawName);
        if (name == "item") {
            inItem_ = true;
            // A fresh record keeps an item from inheriting fields of the one before it.
            current_ = AppcastItem{};
        } else if (name == "enclosure" && inItem_) {
            if (const XML_Char* url = attribute(attributes, "url")) {
                // A URL that is refused does not erase one already found, so with several
                // enclosures the last acceptable URL stays.
                if (auto https = httpsURL(trimmingWhitespaceAndNewlines(url))) current_.downloadURL = std::move(https);
            }
            setTrimmedIfNotEmpty(attribute(attributes, "sparkle:shortVersionString", "shortVersionString"),
                                 current_.shortVersion);
            setTrimmedIfNotEmpty(attribute(attributes, "sparkle:version", "version"), current_.buildVersion);
            if (const XML_Char* signature = attribute(attributes, "sparkle:edSignature", "edSignature");
                signature && *signature)
                current_.edSignature = trimmingWhitespaceAndNewlines(signature);
        }
    }

    void end(const XML_Char* rawName) {
        const std::string name = lowercased(rawName);
        const std::string text = trimmingWhitespaceAndNewlines(textBuffer_);
        if (inItem_) {
            // Versions given as child elements fill the same fields as the enclosure attributes;
            // where both are present, the later one in the document wins.
            if (name == "sparkle:shortversionstring" || name == "shortversionstring") {
                if (!text.empty()) current_.shortVersion = text;
            } else if (name == "sparkle:version" || name == "version") {
                if (!text.empty()) current_.buildVersion = text;
            } else if (name == "sparkle:releasenoteslink" || name == "releasenoteslink") {
                if (auto https = httpsURL(text)) current_.releaseNotesURL = std::move(https);
            } else if (name == "item") {
                if (!current_.shortVersion.empty() || !current_.buildVersion.empty()) {
                    // Keeps the short version filled in stored items: an item with only build "42"
                    // gets "42" for both. An item with neither is dropped.
                    if (current_.shortVersion.empty()) current_.shortVersion = current_.buildVersion;
                    items.push_back(current_);
                }
                inItem_ = false;
            }
        }
        textBuffer_.clear();
    }

    XML_Parser parser_;
    bool inItem_ = false;
    bool inCdata_ = false;
    std::string textBuffer_;
    AppcastItem current_;
};

struct ParserHandle {
    // Created without namespace processing, so names arrive as written, prefix included, and
    // "sparkle:version" can be matched literally. The result is null when memory runs out, which
    // the caller must check.
    XML_Parser parser = XML_ParserCreate(nullptr);
    ~ParserHandle() {
        if (parser) XML_ParserFree(parser);
    }
};

// Version components: trimmed, "v" stripped at both ends, cut at the first hyphen after any
// leading ones, split at "." without empty pieces, each piece a signed 64-bit integer or 0.
std::vector<int64_t> components(std::string_view text) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(text);
    std::string_view version = trimmed;
    while (!version.empty() && (version.front() == 'v' || version.front() == 'V')) version.remove_prefix(1);
    while (!version.empty() && (version.back() == 'v' || version.back() == 'V')) version.remove_suffix(1);
    // Leading hyphens go first so that the cut cannot leave an empty text: "-1.2-rc" becomes
    // "1.2". A text of hyphens alone stays whole and is later read as the single component 0.
    if (const size_t first = version.find_first_not_of('-'); first != std::string_view::npos) {
        version.remove_prefix(first);
        version = version.substr(0, version.find('-'));
    }
    std::vector<int64_t> result;
    while (!version.empty()) {
        const size_t dot = version.find('.');
        const std::string_view piece = version.substr(0, dot);
        // "1..4" gives 1 and 4, because the empty piece is skipped, but "1.x.4" gives 1, 0 and 4,
        // because an unreadable piece keeps its place.
        if (!piece.empty()) result.push_back(parseInt64(piece).value_or(0));
        version = dot == std::string_view::npos ? std::string_view() : version.substr(dot + 1);
    }
    return result;
}

} // namespace

Result<std::vector<AppcastItem>, AppcastParseError> SparkleAppcastParser::parse(std::string_view xmlData) {
    using Reason = AppcastParseError::Reason;
    if (xmlData.empty()) return makeErr(AppcastParseError{Reason::emptyFeed, {}});
    // The limit also keeps the size within the int that XML_Parse takes.
    if (xmlData.size() > maxFeedBytes) return makeErr(AppcastParseError{Reason::feedTooLarge, {}});

    ParserHandle handle;
    if (!handle.parser) return makeErr(AppcastParseError{Reason::malformedFeed, "out of memory"});
    XML_Parser parser = handle.parser;
    ParserDelegate delegate(parser);
    // Expat hands this pointer to the callbacks as their first argument, so the delegate must stay
    // in place until parsing ends.
    XML_SetUserData(parser, &delegate);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetElementHandler(parser, ParserDelegate::onStart, ParserDelegate::onEnd);
    XML_SetCharacterDataHandler(parser, ParserDelegate::onCharacters);
    XML_SetCdataSectionHandler(parser, ParserDelegate::onCdataStart, ParserDelegate::onCdataEnd);
    XML_SetEntityDeclHandler(parser, ParserDelegate::onEntityDeclaration);

    // XML_TRUE marks the data as the last chunk, so a document that stops before its root element
    // closes is an error. Items collected before an error are discarded with the delegate.
    if (XML_Parse(parser, xmlData.data(), int(xmlData.size()), XML_TRUE) != XML_STATUS_OK) {
        const std::string what = delegate.refusedEntity ? std::string("entity declarations are not accepted")
                                                        : XML_ErrorString(XML_GetErrorCode(parser));
        return makeErr(AppcastParseError{Reason::malformedFeed,
                                         what + " at line " + std::to_string(XML_GetCurrentLineNumber(parser)) +
                                             ", column " + std::to_string(XML_GetCurrentColumnNumber(parser))});
    }
    return std::move(delegate.items);
}

bool AppcastVersionComparator::isNewer(std::string_view candidateVersion, std::string_view candidateBuild,
                                       std::string_view currentVersion, std::string_view currentBuild) {
    const std::vector<int64_t> candidate = components(candidateVersion);
    const std::vector<int64_t> current = components(currentVersion);
    // The first differing component decides: "1.10" is newer than "1.9" because 10 > 9, and "1.2"
    // equals "1.2.0" because the shorter list is padded with zeros.
    for (size_t i = 0; i < std::max(candidate.size(), current.size()); ++i) {
        const int64_t a = i < candidate.size() ? candidate[i] : 0;
        const int64_t b = i < current.size() ? current[i] : 0;
        if (a != b) return a > b;
    }
    const auto candidateNumber = parseInt64(trimmingWhitespaceAndNewlines(candidateBuild));
    const auto currentNumber = parseInt64(trimmingWhitespaceAndNewlines(currentBuild));
    // For equal versions, build 105 is newer than 104. With the same build, the result is false,
    // so a release is not newer than itself.
    return candidateNumber && currentNumber && *candidateNumber > *currentNumber;
}

} // namespace tavrix
