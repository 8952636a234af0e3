#pragma once
// One application as a Linux desktop describes it: a desktop entry file (`.desktop`), read for
// what the workspace needs to name a running process and to show it: its names, its icon, the
// program it starts and the names a sandbox gives it. Text values are valid UTF-8, and
// names one clean line of bounded length (`text::oneLineName`).

#include "Platform/Result.hpp"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::workspace {

struct DesktopEntry {
    /// The file name without ".desktop", folders below applications/ joined by '-'.
    std::string id;
    std::string path;
    /// `Name` by locale, "" for the unlocalized one (always present).
    std::map<std::string, std::string, std::less<>> names;
    std::string icon;
    /// The program of `Exec` (its first word, past an `env` prefix), unquoted.
    std::string execProgram;
    std::string tryExec;
    std::string startupWMClass;
    /// The sandboxes' own names of the application (X-Flatpak, X-SnapInstanceName).
    std::string flatpakID;
    std::string snapName;
    bool noDisplay = false;
    /// Deleted by the user: hides an entry of the same id further down the search path.
    bool hidden = false;

    /// `Name[<locale>]` for the first language that has one, trying lang_COUNTRY@MODIFIER,
    /// lang_COUNTRY, lang@MODIFIER and lang of each, else the unlocalized name. Languages are
    /// written as locales ("de_AT") or language tags ("pt-BR", "zh-Hans").
    std::string localizedName(std::span<const std::string> languages) const;
    bool operator==(const DesktopEntry&) const = default;
};

enum class DesktopEntryProblem { tooLarge, malformed, notAnApplication, noName };
const char* toString(DesktopEntryProblem problem);

/// Files above this size are refused unread.
constexpr size_t maximumDesktopEntrySize = 256 * 1024;

/// Parses the text of an entry file. An entry whose type is not Application (a link, a folder)
/// is refused as `notAnApplication`.
Result<DesktopEntry, DesktopEntryProblem> parseDesktopEntry(std::string_view text);

/// Reads and parses the file; `id` and `path` filled in.
Result<DesktopEntry, DesktopEntryProblem> readDesktopEntry(const std::string& path, std::string id);

/// The entry id of a file at this path relative to an applications folder ("kde/konsole.desktop"
/// gives "kde-konsole"); none for a file that is not an entry.
std::optional<std::string> desktopEntryID(std::string_view relativePath);

} // namespace tavrix::workspace
