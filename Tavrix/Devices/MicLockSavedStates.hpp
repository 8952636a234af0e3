#pragma once
// The microphones' pre-lock states on disk. They are written as soon as they are taken, so a
// lock that ends without a release (a crash, a forced quit) still gives every element back
// exactly as it was at the next release. Keyed by device UID, which survives restarts and
// re-plugging, and by element. Main thread (the file calls block briefly).

#include "TavrixShared/Policies/MicLockStatus.hpp"
#include "TavrixShared/Support/HomeFolder.hpp"
#include "Platform/Result.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace tavrix {

/// Pre-lock states by device UID, then element.
using SavedDeviceStates = std::map<std::string, std::map<std::uint32_t, SavedElementState>>;

class MicLockSavedStates {
public:
    explicit MicLockSavedStates(std::filesystem::path file);

    /// MicLockSavedStates.json in the application support folder of the home folder.
    static std::filesystem::path defaultFile(const std::filesystem::path& home = homeDirectory());

    /// Empty when there is no file. An unreadable file is kept beside itself as a corrupt copy and
    /// the failure is described.
    Result<SavedDeviceStates, std::string> load() const;
    /// Written privately and atomically; an empty set removes the file.
    Status<std::string> save(const SavedDeviceStates& states) const;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

} // namespace tavrix
