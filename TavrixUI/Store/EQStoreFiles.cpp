/*
 * Carries presets and backups in and out of the store through file panels, the clipboard and a
 * work queue. An import starts in the store, is read and parsed on the file queue, and returns to
 * the main queue before it touches the store again. A parsed preset then waits in
 * pendingAutoEQImport until confirmPendingImport sends it on as a command. Outcomes are shown in
 * two timed banners, one for presets and one for backups. Panel completions and queued blocks hold
 * the store weakly, so it may go away while they are pending.
 */
#include "TavrixUI/Store/EQStore.hpp"

#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Protocol/UICommand.hpp"
#include "TavrixUI/Store/AppIconRasterCache.hpp"
#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/BoundedRead.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Services/SecureFileIO.hpp"
#include "TavrixShared/Services/TavrixBackupBundle.hpp"

#include <system_error>

namespace tavrix {

namespace fs = std::filesystem;

namespace {

// The empty fallback keeps an unusable name empty, which importPresetFile then turns into no
// suggestion at all.
std::string suggestedPresetName(std::string_view raw) {
    return InputSanitizer::sanitizePresetName(raw, "", InputSanitizer::maxPresetNameLength);
}

// Borrows the bytes without copying, so the data must outlive the view.
std::string_view asText(const BinaryData& data) {
    return {reinterpret_cast<const char*>(data.bytes.data()), data.bytes.size()};
}

} // namespace

// Created on first use without a lock, so calls must come from one thread; the blocks queued here
// do not call it themselves.
const dispatch::Queue& EQStore::fileWorkQueue() {
    if (!fileWorkQueue_) fileWorkQueue_.emplace("com.tavrix.ui.file-work", dispatch::QoS::utility);
    return *fileWorkQueue_;
}

void EQStore::presentFilePanel(const FilePanelRequest& request, bool preferSettingsWindow,
                               FilePanelCompletion completion) {
    // A request made while a panel is open is dropped, and its completion is not called.
    if (isFilePanelPresented_ || !filePanelPresenter_) return;
    // Set before the panel is shown: if the completion ran at once, setting the flag afterwards
    // would leave it stuck on and block later panels.
    isFilePanelPresented_ = true;
    if (onFilePanelPresentedChanged_) onFilePanelPresentedChanged_(true);

    // The first resolver to return a window wins. An unset resolver or a null window moves on to
    // the other one, and then to the key window.
    const std::function<UIWindowRef()>* order[] = {&resolveEditorWindow_, &resolveSettingsWindow_};
    if (preferSettingsWindow) std::swap(order[0], order[1]);
    UIWindowRef parent = nullptr;
    for (const auto* resolve : order)
        if (!parent && *resolve) parent = (*resolve)();
    if (!parent) parent = filePanelPresenter_->keyWindow();

    // The presenter may outlive the store; the caller's completion runs either way.
    FilePanelCompletion done = [weak = weakSelf(), completion = std::move(completion)](
                                   ModalResponse response, std::optional<fs::path> url) {
        if (auto self = weak.lock()) {
            (*self)->isFilePanelPresented_ = false;
            if ((*self)->onFilePanelPresentedChanged_) (*self)->onFilePanelPresentedChanged_(false);
        }
        // Runs after the flag is cleared, so a completion may open another panel without being
        // turned away by the guard above.
        if (completion) completion(response, std::move(url));
    };
    // The local copy keeps the presenter alive through the call, even if a callback replaces the
    // member.
    std::shared_ptr<FilePanelPresenter> presenter = filePanelPresenter_;
    // A sheet needs a visible window that does not carry one already; otherwise the panel stands
    // alone.
    if (parent && presenter->isWindowVisible(parent) && !presenter->hasAttachedSheet(parent))
        presenter->presentSheet(request, parent, std::move(done));
    else
        presenter->presentFreeStanding(request, std::move(done));
}

// The member pointers choose which banner is driven, so both share one timing logic while each
// keeps its own message, error flag and timer.
void EQStore::showStatus(Field<std::optional<std::string>> EQStore::*message, Field<bool> EQStore::*isError,
                         dispatch::WorkItem EQStore::*workItem, double seconds, std::string text, bool error) {
    // Without this the older timer would wipe the newer text early: with a 4 second banner, a
    // message shown at second 3 would vanish at 4 instead of 7.
    if (this->*workItem) (this->*workItem).cancel();
    (this->*message).set(std::move(text));
    (this->*isError).set(error);
    this->*workItem = dispatch::WorkItem([weak = weakSelf(), message] {
        // Only the message is cleared; the error flag keeps its last value until the next message
        // sets it.
        if (auto self = weak.lock()) ((**self).*message).set(std::nullopt);
    });
    dispatch::Queue::main().asyncAfter(seconds, this->*workItem);
}

void EQStore::showImportStatus(std::string message, bool isError) {
    showStatus(&EQStore::importStatusMessage, &EQStore::importStatusIsError, &EQStore::importBannerWorkItem_,
               importBannerSeconds, std::move(message), isError);
}

void EQStore::showBackupStatus(std::string message, bool isError) {
    showStatus(&EQStore::backupStatusMessage, &EQStore::backupStatusIsError, &EQStore::backupBannerWorkItem_,
               backupBannerSeconds, std::move(message), isError);
}

// Replaces the running import in two ways. Cancelling lets the worker stop at its next check, and
// the new generation turns away a result that was already posted to the main queue. Callers read
// the generation right after this call and carry it along with the work.
std::shared_ptr<ImportTask> EQStore::beginImportRequest() {
    ++importTaskGeneration_;
    if (activeImportTask_) activeImportTask_->cancel();
    activeImportTask_ = std::make_shared<ImportTask>();
    return activeImportTask_;
}

void EQStore::deliverImportResult(uint64_t generation, const Result<AutoEQImportResult, AutoEQImportError>& result) {
    // If import 8 began while 7 was parsing, the result of 7 stops here and leaves the active task
    // alone, since that task belongs to 8.
    if (generation != importTaskGeneration_) return;
    activeImportTask_ = nullptr;
    if (!result.ok()) {
        showImportStatus(result.error().localizedMessage(language()), true);
        return;
    }
    // Nothing is added yet; the result and an editable name wait for confirmation.
    pendingAutoEQImport.set(result.value());
    importNameText.set(result.value().suggestedName);
}

void EQStore::presentPresetImportPanel() {
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::open;
    request.title = L10n::tr(L10nKey::importFromFileItem, language());
    request.allowedExtensions = {"txt", "json", "eq", "cfg"};
    presentFilePanel(request, false, [weak = weakSelf()](ModalResponse response, std::optional<fs::path> url) {
        auto self = weak.lock();
        if (self && response == ModalResponse::ok && url) (*self)->importPresetFile(*url);
    });
}

void EQStore::importPresetFromClipboard(std::string clipboardText) {
    if (int64_t(clipboardText.size()) > maxImportBytes) {
        showImportStatus(L10n::tr(L10nKey::importErrorTooLarge, language()), true);
        return;
    }
    importPresetText(std::move(clipboardText), std::nullopt);
}

void EQStore::importPresetFile(const fs::path& url) {
    if (!presetParser_) return;
    // Language and parser are taken before the work is queued, so the worker does not read the
    // store from another thread.
    const AppLanguage lang = language();
    std::shared_ptr<ImportTask> task = beginImportRequest();
    const uint64_t generation = importTaskGeneration_;
    // Only the last extension is dropped: "Rock.v2.txt" suggests "Rock.v2" before sanitizing.
    const std::string suggested = suggestedPresetName(url.stem().string());

    fileWorkQueue().async([weak = weakSelf(), task, generation, url, suggested, lang,
                           parser = presetParser_] {
        auto text = InputSanitizer::readBoundedTextFile(url, maxImportBytes);
        // Cancellation is cooperative, so it is tested after each slow step; a read or parse under
        // way runs to its end.
        if (task->isCancelled()) return;
        if (!text.ok()) {
            dispatch::Queue::main().async([weak, generation, error = text.error()] {
                auto self = weak.lock();
                // The same generation test as in deliverImportResult, which handles parse errors
                // but not this read error.
                if (!self || (*self)->importTaskGeneration_ != generation) return;
                EQStore& store = **self;
                store.activeImportTask_ = nullptr;
                store.showImportStatus(error.localizedDescription(store.language()), true);
            });
            return;
        }
        auto result = parser->parse(*text, suggested.empty() ? std::nullopt : std::optional(suggested), lang);
        if (task->isCancelled()) return;
        dispatch::Queue::main().async([weak, generation, result = std::move(result)] {
            if (auto self = weak.lock()) (*self)->deliverImportResult(generation, result);
        });
    });
}

void EQStore::confirmPendingImport() {
    // A copy, because the published value is reset below while the preset is still needed.
    const std::optional<AutoEQImportResult> pending = pendingAutoEQImport();
    if (!pending) return;
    // The typed name comes first, then the parser's suggestion, then the fixed name, so the
    // command does not go out with an empty one.
    std::string name = InputSanitizer::sanitizePresetName(importNameText(), "");
    if (name.empty()) name = InputSanitizer::sanitizePresetName(pending->suggestedName, "Imported Preset");
    pendingAutoEQImport.set(std::nullopt);
    // The next snapshot carries the new preset; no earlier edit may hold it back.
    clientSeqState_.clearPendingProtection();
    // Built before the send, because the name is moved into the command.
    std::string banner = formatLocalized(L10nKey::importSuccessBanner, language(), name, pending->parsedFilterCount);
    send(UICommand::ImportConfirmedPreset{std::move(name), pending->preset}, false);
    showImportStatus(std::move(banner), false);
}

void EQStore::importPresetText(std::string text, std::optional<std::string> suggestedName) {
    if (!presetParser_) return;
    // Checked before beginImportRequest, so text that is too large does not cancel an import
    // already running.
    if (text.size() > static_cast<size_t>(maxImportBytes)) {
        showImportStatus(L10n::tr(L10nKey::importErrorTooLarge, language()), true);
        return;
    }
    const AppLanguage lang = language();
    std::shared_ptr<ImportTask> task = beginImportRequest();
    const uint64_t generation = importTaskGeneration_;
    if (suggestedName) suggestedName = suggestedPresetName(*suggestedName);

    fileWorkQueue().async([weak = weakSelf(), task, generation, text = std::move(text),
                           name = std::move(suggestedName), lang, parser = presetParser_] {
        auto result = parser->parse(text, name, lang);
        if (task->isCancelled()) return;
        dispatch::Queue::main().async([weak, generation, result = std::move(result)] {
            if (auto self = weak.lock()) (*self)->deliverImportResult(generation, result);
        });
    });
}

void EQStore::handleExportPanelResult(ModalResponse response, const std::optional<fs::path>& url,
                                      const EQPreset& preset, const std::string& name, PresetExportFormat format) {
    // A cancelled panel ends silently, with no banner.
    if (response != ModalResponse::ok || !url || !presetParser_) return;
    if (format == PresetExportFormat::equalizerAPO) {
        writeExportFile(presetParser_->exportEqualizerAPOText(preset, name), *url);
        return;
    }
    if (const auto encoded = presetParser_->exportJSON(preset, name)) writeExportFile(*encoded, *url);
}

void EQStore::writeExportFile(std::string_view data, const fs::path& url) {
    // Not private to the folder: the user chose it, and it must keep its own permissions.
    auto written = SecureFileIO::writePrivate(data, url, false);
    if (!written.ok()) {
        showImportStatus(written.error().errorDescription(), true);
        return;
    }
    showImportStatus(formatLocalized(L10nKey::exportSuccessBanner, language(), url.filename().string()), false);
}

// The preset and name are captured by value, so the file holds what was current when the
// completion was made, even if the preset is edited while the panel is open.
FilePanelCompletion EQStore::exportPanelCompletion(EQPreset preset, std::string name, PresetExportFormat format) {
    return [weak = weakSelf(), preset = std::move(preset), name = std::move(name),
            format](ModalResponse response, std::optional<fs::path> url) {
        if (auto self = weak.lock()) (*self)->handleExportPanelResult(response, url, preset, name, format);
    };
}

void EQStore::handleBackupImportPanelResult(ModalResponse response, const std::optional<fs::path>& url) {
    if (response != ModalResponse::ok || !url) return;
    fileWorkQueue().async([weak = weakSelf(), file = *url] {
        // Reading and decoding stay off the main queue; only the finished result goes back to it.
        auto bundle = TavrixBackupBundle::readAndDecode(file);
        dispatch::Queue::main().async([weak, bundle = std::move(bundle)] {
            auto self = weak.lock();
            if (!self) return;
            EQStore& store = **self;
            if (!bundle.ok()) {
                const AppLanguage lang = store.language();
                store.showBackupStatus(formatLocalized(L10nKey::settingsBackupImportError, lang,
                                                       bundle.error().localizedDescription(lang)),
                                       true);
                return;
            }
            // The restored state must arrive whole, not held back behind an older local edit.
            store.clientSeqState_.clearPendingProtection();
            // No success banner is shown here, because sending is not yet the outcome;
            // handleBackupImportResult shows one when a result is reported.
            store.send(UICommand::ImportBackupBundle{bundle.value()}, false);
        });
    });
}

FilePanelCompletion EQStore::backupImportPanelCompletion() {
    return [weak = weakSelf()](ModalResponse response, std::optional<fs::path> url) {
        if (auto self = weak.lock()) (*self)->handleBackupImportPanelResult(response, url);
    };
}

void EQStore::handleApplicationPickerResult(
    ModalResponse response, const std::optional<fs::path>& url,
    const std::function<void(const std::string& bundleIdentifier, const std::string& displayName)>& completion) {
    if (response != ModalResponse::ok || !url) return;
    std::error_code ec;
    // An application bundle is a directory. With the error code, a path that cannot be examined
    // gives false instead of an exception.
    if (!fs::is_directory(*url, ec)) return;
    const Bundle bundle(*url);
    const std::optional<std::string> identifier = bundle.bundleIdentifier();
    // The application cannot pick itself, and a bundle without an identifier has no key to be
    // known by. Rejected picks do not call the completion.
    if (!identifier || identifier->empty() || AppIdentity::isSelfBundleIdentifier(*identifier)) return;
    const PropertyList info = bundle.infoDictionary();
    std::string name;
    // The display name is preferred, then the bundle name, then the folder name without its
    // extension, so "Foo.app" becomes "Foo".
    if (const std::string* display = info.string("CFBundleDisplayName"))
        name = *display;
    else if (const std::string* bundleName = info.string("CFBundleName"))
        name = *bundleName;
    else
        name = url->stem().string();
    if (completion) completion(*identifier, name);
}

void EQStore::handleBackupExportPayload(const BinaryData& data, const std::string& suggestedFileName) {
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::save;
    request.allowedExtensions = {std::string(TavrixBackupBundle::fileExtension), "json"};
    request.canCreateDirectories = true;
    request.suggestedName = suggestedFileName;
    request.title = L10n::trRaw("settingsExportBackupButton", language()).value_or("settingsExportBackupButton");
    // The bytes are copied into the completion because the panel is answered after this method has
    // returned. Passing true prefers the settings window as parent.
    presentFilePanel(request, true, [weak = weakSelf(), data](ModalResponse response, std::optional<fs::path> url) {
        auto self = weak.lock();
        if (!self || response != ModalResponse::ok) return;
        (*self)->writeBackupFile(url, data);
    });
}

void EQStore::writeBackupFile(const std::optional<fs::path>& url, const BinaryData& data) {
    if (!url) return;
    // Private from creation, atomic and never through a symbolic link: the user's settings are
    // readable by no one else at any moment, and a failure is reported, not hidden.
    auto written = SecureFileIO::writePrivate(asText(data), *url, false);
    if (!written.ok()) {
        showBackupStatus(written.error().errorDescription(), true);
        return;
    }
    showBackupStatus(formatLocalized(L10nKey::settingsBackupExportSuccess, language(), url->filename().string()),
                     false);
}

void EQStore::handleBackupImportResult(bool success, const std::string& message) {
    if (success) {
        // A success may come without text and then gets the generic message; on failure the text
        // is placed inside the error format.
        showBackupStatus(message.empty() ? L10n::tr(L10nKey::settingsBackupImportGenericSuccess, language()) : message,
                         false);
        return;
    }
    showBackupStatus(formatLocalized(L10nKey::settingsBackupImportError, language(), message), true);
}

void EQStore::handleUpdateCheckResult(const UpdateCheckOutcome& outcome) {
    // Cleared before the outcome is published, so an observer of the outcome already sees the
    // check as finished.
    isCheckingForUpdates.set(false);
    latestUpdateOutcome.set(outcome);
}

void EQStore::cancelFileWork() {
    if (activeImportTask_) activeImportTask_->cancel();
    activeImportTask_ = nullptr;
    if (importBannerWorkItem_) importBannerWorkItem_.cancel();
    if (backupBannerWorkItem_) backupBannerWorkItem_.cancel();
}

} // namespace tavrix
