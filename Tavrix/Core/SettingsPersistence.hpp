#pragma once
// Writes mixer.json and presets.json on the persistence queue: at once (waiting for the write
// or not) or debounced, so a burst of edits is written once, 0.15 s after the last.
//
// The documents are built on the calling (main) thread by the providers the owner gives;
// only the copies cross to the queue, which is serial, so writes of one file land in the
// order they were asked for. Each write is atomic: the file on disk is always the previous
// complete document or the new one. A document that cannot be encoded or a write that fails
// is logged and leaves the previous file in place.
//
// A file the loader could neither read nor copy is not overwritten: before each save of it
// the persistence tries again to set it aside, and skips the save while that fails.
//
// Main thread, except the writes themselves (persistence queue).

#include "Tavrix/Core/SettingsQuarantine.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "TavrixShared/Model/MixerConfig.hpp"
#include "TavrixShared/Model/PresetLibrary.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

class SettingsPersistence {
public:
    static constexpr double debounceSeconds = 0.15;

    struct Documents {
        std::function<MixerConfig()> makeMixerConfig;
        std::function<PresetLibrary()> makePresetLibrary;
    };

    SettingsPersistence(std::filesystem::path home, Documents documents, SettingsLogSink log = programLog(),
                        SettingsWallClock now = systemNow);
    ~SettingsPersistence();
    SettingsPersistence(const SettingsPersistence&) = delete;
    SettingsPersistence& operator=(const SettingsPersistence&) = delete;

    /// The loader's `unreadFilesWithoutCopy`.
    void protectUnreadFiles(const std::vector<std::filesystem::path>& files);

    static constexpr std::string_view savingStoppedDescription = "Settings are no longer saved";

    /// A synchronous save answers why the file was not written (a skipped save included),
    /// none once it is on disk; an asynchronous one answers none once queued, or the skip.
    std::optional<std::string> saveMixerConfig(bool synchronously);
    std::optional<std::string> savePresetLibrary(bool synchronously);
    /// Restarts the 0.15 s wait of that document's debounced save.
    void scheduleMixerSave();
    void schedulePresetSave();

    /// Drops both pending debounced saves (shutdown writes synchronously instead).
    void cancelPendingSaves();
    /// Waits until every write queued so far has finished.
    void waitForQueuedWrites();
    /// skipPersistenceOnShutdown: pending saves dropped, and no save of any kind happens again.
    void stopSavingForGood();
    bool skipPersistenceOnShutdown() const { return skipPersistenceOnShutdown_; }

    /// The files that must not be replaced; shared with the queued writes.
    struct FileGuard;

private:

    void scheduleSave(dispatch::WorkItem& field, std::optional<std::string> (SettingsPersistence::*save)(bool));
    std::optional<std::string> submit(bool synchronously, std::function<std::optional<std::string>()> write);

    std::filesystem::path home_;
    Documents documents_;
    SettingsLogSink log_;
    SettingsWallClock now_;
    dispatch::Queue persistenceQueue_;
    std::shared_ptr<FileGuard> guard_;
    dispatch::WorkItem saveWorkItem_;
    dispatch::WorkItem mixerSaveWorkItem_;
    bool skipPersistenceOnShutdown_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace tavrix
