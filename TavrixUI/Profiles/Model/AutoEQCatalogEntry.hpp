#pragma once
// One headphone profile of the online catalogue, as a line of the published index names it:
// model, measurement source, optional rig, a form factor guessed from the folder, and the
// percent-decoded folder path below the results folder, from which its identity is derived.
// Immutable values: any thread.

#include "TavrixShared/Support/JsonDeclarations.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

enum class AutoEQFormFactor { overEar, inEar, earbud, other };

template <> struct json::EnumCases<AutoEQFormFactor> {
    static constexpr std::array cases = {
        std::pair{AutoEQFormFactor::overEar, std::string_view("over-ear")},
        std::pair{AutoEQFormFactor::inEar, std::string_view("in-ear")},
        std::pair{AutoEQFormFactor::earbud, std::string_view("earbud")},
        std::pair{AutoEQFormFactor::other, std::string_view("other")},
    };
};

/// The first of "in-ear", "iem", "earbud", "over-ear" and "on-ear" that the lowered text
/// contains decides; `other` when none does.
AutoEQFormFactor guessAutoEQFormFactor(std::string_view text);

struct AutoEQCatalogEntry {
    static constexpr size_t maxModelNameLength = 120;
    static constexpr size_t maxSourceLength = 64;
    static constexpr size_t minPathComponents = 2;
    static constexpr size_t maxPathComponents = 6;

    /// The first 16 digits of `pathDigest(relativePath)`.
    std::string id;
    std::string modelName;
    /// The label as the index writes it ("Rtings").
    std::string source;
    /// Never empty: absent instead.
    std::optional<std::string> rig;
    AutoEQFormFactor formFactor = AutoEQFormFactor::other;
    /// "Rtings/over-ear/Model A": 2 to 6 components joined by "/".
    std::string relativePath;

    static std::string makeID(std::string_view relativePath);
    /// SHA-256 of the path's UTF-8 bytes in 64 lowercase hexadecimal digits.
    static std::string pathDigest(std::string_view relativePath);
    /// The components of a path that names a profile folder: 2 to 6, none empty, "." or "..",
    /// none with a backslash or a control character. None for any other path.
    static std::optional<std::vector<std::string_view>> folderComponents(std::string_view relativePath);

    /// How far the source is trusted, by its lowered label compared exactly.
    int sourcePriority() const;
    /// "Lab · Rig 4", or the source alone without a rig.
    std::string sourceLabel() const;

    bool operator==(const AutoEQCatalogEntry&) const = default;
};

/// True when a Unicode scalar of the text is below U+0020 or is U+007F.
bool containsControlCharacters(std::string_view text);

/// The lowered source labels with a priority of their own, best first; every other source
/// has `AutoEQSourcePriority::fallback`.
namespace AutoEQSourcePriority {
inline constexpr int fallback = 10;
struct Rank {
    std::string_view loweredSource;
    int priority;
};
inline constexpr std::array<Rank, 7> ranks = {{
    {"oratory1990", 95},
    {"crinacle", 85},
    {"rtings", 70},
    {"innerfidelity", 60},
    {"super review", 50},
    // The retailer's old measurement set keeps its own label in the published data.
    {"headphone.com legacy", 40},
    {"vandrel", 35},
}};
} // namespace AutoEQSourcePriority

template <> struct json::Codec<AutoEQCatalogEntry> {
    static AutoEQCatalogEntry decode(const Value& v, const Path& p);
    static Value encode(const AutoEQCatalogEntry& e, const Path& p);
};

} // namespace tavrix
