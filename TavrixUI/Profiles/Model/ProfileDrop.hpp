#pragma once
// What a drop on the profile library imports: the first dragged item that offers a file URL
// or plain text decides; its file URL wins over its text. A file URL item must name a local
// file and text must not be empty, or the drop is taken and nothing is imported. Pure: any
// thread.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrix {

struct DropProvider {
    /// The file-URL item as a URL's text ("file:///…"), when the item offers one.
    std::optional<std::string> fileURL;
    /// The plain-text item's bytes, when the item offers text.
    std::optional<std::string> text;
};

struct DropRefused {};
struct DropIgnored {};
struct DropImportFile {
    std::filesystem::path path;
};
struct DropImportText {
    std::string text;
};
using DropOutcome = std::variant<DropRefused, DropIgnored, DropImportFile, DropImportText>;

DropOutcome chooseDrop(const std::vector<DropProvider>& providers);

/// The local path of a "file:" URL (percent escapes decoded, host empty or "localhost");
/// none for any other URL or text that is no URL.
std::optional<std::filesystem::path> fileURLPath(std::string_view url);

} // namespace tavrix
