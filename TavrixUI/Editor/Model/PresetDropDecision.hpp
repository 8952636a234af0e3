#pragma once
// What a drop on the editor window does with what was dragged: the first dragged URL when there
// is any (a local file with no extension or a text, JSON, .eq or .cfg one is imported, anything
// else is ignored), else the dragged text (imported; over 2 MiB the too-large banner; empty or
// not UTF-8, nothing). Qt-free. Main thread only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrix {

class EQStore;

struct DroppedURL {
    bool isLocalFile = false;
    /// The local path of a file URL.
    std::filesystem::path localPath;
};

struct PresetDropDecision {
    struct Ignore {
        bool operator==(const Ignore&) const = default;
    };
    struct ImportFile {
        std::filesystem::path path;
        bool operator==(const ImportFile&) const = default;
    };
    struct ImportText {
        std::string text;
        bool operator==(const ImportText&) const = default;
    };
    struct TextTooLarge {
        bool operator==(const TextTooLarge&) const = default;
    };
    std::variant<Ignore, ImportFile, ImportText, TextTooLarge> value;
    bool operator==(const PresetDropDecision&) const = default;

    static constexpr int64_t maxTextBytes = 2'097'152;

    /// Whether a drag with these kinds of items is taken at all.
    static bool accepts(bool hasURLs, bool hasText) { return hasURLs || hasText; }
    /// `text` is the dragged text's raw bytes, when the drag carries text.
    static PresetDropDecision decide(const std::vector<DroppedURL>& urls, const std::optional<std::string>& text);
    /// Hands the decision to the store's import.
    void apply(EQStore& store) const;
};

} // namespace tavrix
