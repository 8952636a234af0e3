/*
 * Turns save requests into tasks on the persistence queue and keeps track of the files those tasks
 * must not overwrite. Debounced saves wait on the main queue as work items and then take the same
 * two save methods as direct ones. Those methods build the document before queueing, and submit
 * either waits for the task's answer or drops it. On the queue, writeDocument asks clearToWrite
 * first, then encodes and writes. FileGuard is used by both the main thread and the tasks, so its
 * sets are touched only under its lock.
 */
#include "Tavrix/Core/SettingsPersistence.hpp"

#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/SecureFileIO.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <utility>

namespace tavrix {

namespace fs = std::filesystem;

// Shared with the write tasks, which run on the persistence queue.
struct SettingsPersistence::FileGuard {
    std::mutex lock;
    // Paths compare by spelling, so an entry protects a file only when it is spelled like the URL
    // the save uses.
    std::set<fs::path> unread;
    std::set<fs::path> reported;
};

namespace {

// May the file be replaced? Sets a protected file aside first; false while that fails.
bool clearToWrite(SettingsPersistence::FileGuard& guard, const fs::path& url, std::string_view name,
                  std::chrono::system_clock::time_point now, const SettingsLogSink& log);

// The failure's description, none when the file was written.
template <class Document>
std::optional<std::string> writeDocument(const Document& document, const fs::path& url, std::string_view name,
                                         SettingsPersistence::FileGuard& guard,
                                         std::chrono::system_clock::time_point now, const SettingsLogSink& log) {
    if (!clearToWrite(guard, url, name, now, log))
        return std::string(name) + " could not be read and has no copy, so it was left as it is";
    auto bytes = json::encode(document);
    if (!bytes) {
        log("Error encoding " + std::string(name) + ": " + bytes.error().description());
        return bytes.error().description();
    }
    if (auto written = SecureFileIO::writePrivate(*bytes, url, true); !written) {
        log("Error saving " + std::string(name) + ": " + written.error().errorDescription());
        return written.error().errorDescription();
    }
    return std::nullopt;
}

bool clearToWrite(SettingsPersistence::FileGuard& guard, const fs::path& url, std::string_view name,
                  std::chrono::system_clock::time_point now, const SettingsLogSink& log) {
    std::lock_guard hold(guard.lock);
    if (!guard.unread.count(url)) return true;
    if (auto moved = SettingsQuarantine::setAside(url, now)) {
        // Without this, the next save would set aside the document just written instead of
        // replacing it.
        guard.unread.erase(url);
        log("Warn: " + std::string(name) + " quarantined to " + moved->filename().string() + " before saving");
        return true;
    }
    // insert reports true only for a new path: ten skipped saves of one file log one warning,
    // while each still returns its failure.
    if (guard.reported.insert(url).second)
        log("Warn: not saving " + std::string(name) + ": it could not be read and has no copy -> left as it is");
    return false;
}

} // namespace

SettingsPersistence::SettingsPersistence(fs::path home, Documents documents, SettingsLogSink log, SettingsWallClock now)
    : home_(std::move(home)),
      documents_(std::move(documents)),
      log_(std::move(log)),
      now_(std::move(now)),
      persistenceQueue_(std::string(AppIdentity::persistenceQueueLabel), dispatch::QoS::utility),
      guard_(std::make_shared<FileGuard>()) {}

// Writes already asked for still land: a queue that goes away drops what it holds.
SettingsPersistence::~SettingsPersistence() {
    // Debounced saves that are not due yet are dropped here, not written; an owner that wants them
    // on disk has to save before destruction.
    cancelPendingSaves();
    waitForQueuedWrites();
}

void SettingsPersistence::protectUnreadFiles(const std::vector<fs::path>& files) {
    std::lock_guard hold(guard_->lock);
    guard_->unread.insert(files.begin(), files.end());
}

std::optional<std::string> SettingsPersistence::submit(bool synchronously,
                                                       std::function<std::optional<std::string>()> write) {
    if (!synchronously) {
        // The answer has no receiver here, so a failed write shows only in the log line
        // writeDocument made.
        persistenceQueue_.async([write = std::move(write)] { (void)write(); });
        return std::nullopt;
    }
    std::optional<std::string> failure;
    // sync returns after the task has run, which keeps the by-reference captures valid. Writes
    // queued earlier finish first, so the wait can cover more than this one.
    persistenceQueue_.sync([&] { failure = write(); });
    return failure;
}

std::optional<std::string> SettingsPersistence::saveMixerConfig(bool synchronously) {
    if (skipPersistenceOnShutdown_) return std::string(savingStoppedDescription);
    // The captures are evaluated now, on the calling thread: edits made after the request do not
    // reach this write, and a quarantine name carries the time of the request. The task holds its
    // own share of the guard and no `this`.
    return submit(synchronously, [document = documents_.makeMixerConfig(), url = AppIdentity::mixerFileURL(home_),
                                  guard = guard_, now = now_(), log = log_] {
        return writeDocument(document, url, "mixer.json", *guard, now, log);
    });
}

std::optional<std::string> SettingsPersistence::savePresetLibrary(bool synchronously) {
    if (skipPersistenceOnShutdown_) return std::string(savingStoppedDescription);
    return submit(synchronously, [document = documents_.makePresetLibrary(), url = AppIdentity::presetsFileURL(home_),
                                  guard = guard_, now = now_(), log = log_] {
        return writeDocument(document, url, "presets.json", *guard, now, log);
    });
}

void SettingsPersistence::scheduleSave(dispatch::WorkItem& field,
                                       std::optional<std::string> (SettingsPersistence::*save)(bool)) {
    if (skipPersistenceOnShutdown_) return;
    field.cancel();
    // The main queue may still hold the item when this object is gone; the weak pointer then fails
    // to lock and `this` is not touched.
    field = dispatch::WorkItem([this, alive = std::weak_ptr<int>(alive_), save] {
        if (alive.lock()) (void)(this->*save)(false);
    });
    // The document is built when the item fires, so it includes the whole burst: edits at 0, 0.10
    // and 0.20 s give one save at 0.35 s.
    dispatch::Queue::main().asyncAfter(debounceSeconds, field);
}

void SettingsPersistence::scheduleMixerSave() { scheduleSave(mixerSaveWorkItem_, &SettingsPersistence::saveMixerConfig); }
void SettingsPersistence::schedulePresetSave() { scheduleSave(saveWorkItem_, &SettingsPersistence::savePresetLibrary); }

void SettingsPersistence::cancelPendingSaves() {
    saveWorkItem_.cancel();
    mixerSaveWorkItem_.cancel();
    saveWorkItem_ = {};
    mixerSaveWorkItem_ = {};
}

void SettingsPersistence::waitForQueuedWrites() {
    persistenceQueue_.sync([] {});
}

void SettingsPersistence::stopSavingForGood() {
    // Only new requests check this flag; writes already on the queue still run.
    skipPersistenceOnShutdown_ = true;
    cancelPendingSaves();
}

} // namespace tavrix
