/*
 * Answers where the home folder is, with one process-wide override that takes precedence over the
 * real one. The override sits behind a mutex, and ScopedHomeDirectory swaps it in and out.
 */
#include "TavrixShared/Support/HomeFolder.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace tavrix {

namespace {

struct HomeState {
    std::mutex lock;
    std::optional<std::filesystem::path> override;
};

HomeState& state() {
    static HomeState s;
    return s;
}

std::optional<std::filesystem::path> currentOverride() {
    std::lock_guard guard(state().lock);
    return state().override;
}

std::filesystem::path realHome() {
    // An empty or relative $HOME is skipped, as paths built from it would depend on the working
    // directory.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry; only `found` tells.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return "/";
}

} // namespace

std::filesystem::path homeDirectory() {
    if (auto o = currentOverride()) return *o;
    return realHome();
}

void setHomeDirectoryOverride(std::optional<std::filesystem::path> directory) {
    std::lock_guard guard(state().lock);
    state().override = std::move(directory);
}

// The old override is saved before the new one is set.
ScopedHomeDirectory::ScopedHomeDirectory(std::filesystem::path directory) : previous_(currentOverride()) {
    setHomeDirectoryOverride(std::move(directory));
}

ScopedHomeDirectory::~ScopedHomeDirectory() {
    setHomeDirectoryOverride(previous_);
}

} // namespace tavrix
