/*
 * Derives an entry's id, form factor and source rank from its path and labels, and converts
 * entries to and from JSON. The id is the start of the path's digest, so equal paths give equal
 * ids on every run. makeID does not check the path; folderComponents does that and has to be
 * called first. Decoding takes the stored id and path as they are.
 */
#include "TavrixUI/Profiles/Model/AutoEQCatalogEntry.hpp"

#include "TavrixShared/Support/JsonFields.hpp"
#include "TavrixShared/Support/Unicode.hpp"

#include <openssl/evp.h>

#include <cstdio>

namespace tavrix {

AutoEQFormFactor guessAutoEQFormFactor(std::string_view text) {
    const std::string lowered = unicodeLowercased(text);
    struct Rule {
        std::string_view word;
        AutoEQFormFactor formFactor;
    };
    // "iem" counts inside any word: folder names write "IEMs", "iem-rig" and the like.
    static constexpr Rule rules[] = {
        {"in-ear", AutoEQFormFactor::inEar},   {"iem", AutoEQFormFactor::inEar},
        {"earbud", AutoEQFormFactor::earbud},  {"over-ear", AutoEQFormFactor::overEar},
        {"on-ear", AutoEQFormFactor::overEar},
    };
    // Rule order decides, not position in the text: "iem-rig/over-ear" gives inEar because "iem"
    // is tried before "over-ear". On-ear models count as overEar, since the enum has no case for
    // them.
    for (const Rule& rule : rules)
        if (lowered.find(rule.word) != std::string::npos) return rule.formFactor;
    return AutoEQFormFactor::other;
}

std::string AutoEQCatalogEntry::pathDigest(std::string_view relativePath) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // There is no error to return: without a full digest no id can be formed, so a failure ends
    // the process.
    if (EVP_Digest(relativePath.data(), relativePath.size(), digest, &length, EVP_sha256(), nullptr) != 1 ||
        length != 32) {
        std::fputs("AutoEQCatalogEntry: SHA-256 is unavailable\n", stderr);
        std::abort();
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string out(64, '0');
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of the byte comes first: 0xA7 becomes "a7", and 32 bytes fill all 64
        // characters.
        out[2 * i] = hex[digest[i] >> 4];
        out[2 * i + 1] = hex[digest[i] & 0xF];
    }
    return out;
}

std::string AutoEQCatalogEntry::makeID(std::string_view relativePath) { return pathDigest(relativePath).substr(0, 16); }

bool containsControlCharacters(std::string_view text) {
    // Every byte of a multi-byte UTF-8 sequence is 0x80 or above, so the bytes tell.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// The returned views point into the caller's text, which has to outlive them.
std::optional<std::vector<std::string_view>> AutoEQCatalogEntry::folderComponents(std::string_view relativePath) {
    std::vector<std::string_view> components;
    for (size_t start = 0;;) {
        const size_t slash = relativePath.find('/', start);
        const std::string_view piece = relativePath.substr(start, slash == std::string_view::npos ? slash : slash - start);
        // A leading, trailing or doubled slash shows up as an empty piece and refuses the path.
        // The count is tested before adding, so a seventh component is refused.
        if (piece.empty() || piece == "." || piece == ".." || piece.find('\\') != std::string_view::npos ||
            containsControlCharacters(piece) || components.size() == maxPathComponents)
            return std::nullopt;
        components.push_back(piece);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (components.size() < minPathComponents) return std::nullopt;
    return components;
}

int AutoEQCatalogEntry::sourcePriority() const {
    const std::string lowered = unicodeLowercased(source);
    for (const auto& rank : AutoEQSourcePriority::ranks)
        if (lowered == rank.loweredSource) return rank.priority;
    return AutoEQSourcePriority::fallback;
}

std::string AutoEQCatalogEntry::sourceLabel() const {
    if (rig && !rig->empty()) return source + " \u00B7 " + *rig;
    return source;
}

namespace {
// One list serves both directions, so a renamed key changes what is written and what can be read
// back.
constexpr auto entryFields = [](auto& e, auto&& f) {
    f("id", e.id);
    f("modelName", e.modelName);
    f("source", e.source);
    f("rig", e.rig);
    f("formFactor", e.formFactor);
    f("relativePath", e.relativePath);
};
} // namespace

AutoEQCatalogEntry json::Codec<AutoEQCatalogEntry>::decode(const Value& v, const Path& p) {
    auto e = decodeFields<AutoEQCatalogEntry>(v, p, entryFields);
    // Restores the rule that a missing rig is absent, never an empty string; otherwise two equal
    // entries could compare unequal.
    if (e.rig && e.rig->empty()) e.rig.reset();
    return e;
}

json::Value json::Codec<AutoEQCatalogEntry>::encode(const AutoEQCatalogEntry& e, const Path& p) {
    return encodeFields(e, p, entryFields);
}

} // namespace tavrix
