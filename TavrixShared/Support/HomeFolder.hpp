#pragma once
// The user's home folder. Every path under home (settings, logs, caches, the local socket) is
// built from this one value, so tests point the whole process at a temporary folder instead
// of the real home.

#include <filesystem>
#include <optional>

namespace tavrix {

/// The override when one is set; else $HOME when it is an absolute path; else the home folder
/// of the user database entry of the real user. Any thread.
std::filesystem::path homeDirectory();

/// Replaces the home folder for the whole process; none restores the real one.
void setHomeDirectoryOverride(std::optional<std::filesystem::path> directory);

/// Points the home folder at a directory for the life of the object, then restores the
/// override that was in force before.
class ScopedHomeDirectory {
public:
    explicit ScopedHomeDirectory(std::filesystem::path directory);
    ~ScopedHomeDirectory();
    ScopedHomeDirectory(const ScopedHomeDirectory&) = delete;
    ScopedHomeDirectory& operator=(const ScopedHomeDirectory&) = delete;

private:
    std::optional<std::filesystem::path> previous_;
};

} // namespace tavrix
