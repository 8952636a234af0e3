#pragma once
// Application icons by name, as the desktop's icon themes lay them out: the user's theme, the
// themes it inherits from, then hicolor, then the unthemed folders; of each theme the folder
// whose size fits best. Only PNG and SVG files are answered, the formats the UI draws.
// Themes' index files are read on first use and kept; the icon files are looked for on each
// lookup. Safe from any thread.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::workspace {

class IconTheme {
public:
    struct Options {
        /// Folders holding themes, searched in order ($HOME/.icons, then each data folder's icons/).
        std::vector<std::string> baseFolders;
        /// Searched after the themes for a bare <name>.png or .svg.
        std::vector<std::string> unthemedFolders;
        /// The user's theme; hicolor alone when empty.
        std::string themeName;
    };

    explicit IconTheme(Options options);

    /// The file for an icon name (or an absolute path to a PNG or SVG file) at `size` pixels.
    std::optional<std::string> find(std::string_view icon, int size = 48) const;
    /// Forgets the themes' index files (a theme installed or changed).
    void reload();

private:
    struct Folder {
        std::string name;
        int size = 0, minSize = 0, maxSize = 0, threshold = 2, scale = 1;
        enum class Type { fixed, scalable, threshold } type = Type::threshold;
        bool matches(int wanted) const;
        int distance(int wanted) const;
    };
    struct Theme {
        std::vector<Folder> folders;
        std::vector<std::string> inherits;
    };

    std::shared_ptr<const Theme> theme(const std::string& name) const;
    std::optional<std::string> lookUp(const std::string& themeName, const std::string& icon, int size) const;

    Options options_;
    mutable std::mutex m_;
    mutable std::map<std::string, std::shared_ptr<const Theme>> themes_; // null: no such theme
};

/// The user's icon theme as the desktop's toolkit settings name it ($XDG_CONFIG_HOME/gtk-3.0 or
/// gtk-4.0 settings.ini), or empty.
std::string configuredIconTheme(const std::string& configHome);

} // namespace tavrix::workspace
