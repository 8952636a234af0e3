/*
 * Builds the editor header's texts and menus from the store at each call, keeping nothing itself,
 * so a menu is a snapshot to be rebuilt when the store changes. Menu entries carry handlers that
 * later write to the store or to the window's local state, and both must outlive the menu because
 * the handlers hold references to them. The two file exports share one path: the active preset's
 * name gives the suggested file name, and the store presents the panel together with a completion
 * that does the export.
 */
#include "TavrixUI/Editor/Model/EditorHeaderModel.hpp"

#include "TavrixShared/Model/HiResSampleRateFormatter.hpp"
#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/NumberText.hpp"
#include "TavrixUI/Common/Model/EQEditorLocalState.hpp"
#include "TavrixUI/Editor/Model/EQEditorDerived.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <cmath>

namespace tavrix {

namespace fs = std::filesystem;

namespace EditorHeaderModel {

namespace {

// The two flags are positional, so a destructive entry has to pass `checked` as well, as the
// delete entry does with `false, true`.
PillMenuItem action(std::string title, std::optional<std::string> icon, std::function<void()> handler,
                    bool checked = false, bool destructive = false) {
    PillMenuItem::Action a;
    a.title = std::move(title);
    a.icon = std::move(icon);
    a.checked = checked;
    a.destructive = destructive;
    a.handler = std::move(handler);
    return PillMenuItem{std::move(a)};
}

std::string tr(L10nKey key, const EQStore& store) { return L10n::tr(key, store.language()); }

} // namespace

std::string engineTileTooltip(const EQStore& store) {
    return std::string(AppIdentity::appName) + " \u2014 " + store.engineState().localizedLabel(store.language());
}

std::optional<std::string> sceneBadgeText(const EQStore& store) {
    if (!isEQAudiblyActive(store)) return std::nullopt;
    return store.activeAppSceneBadgeText();
}

std::optional<std::string> hiResBadge(const EQStore& store) {
    return HiResSampleRateFormatter::badgeText(store.currentSampleRate(), store.language());
}

std::string outputDeviceTooltip(const EQStore& store) {
    const double rate = store.currentSampleRate();
    // The badge serves here only as a test for a hi-res rate; its text is not used. Both wordings
    // take kilohertz, so without a badge a rate of 44100 reads "44.1 kHz".
    if (hiResBadge(store))
        return store.currentDeviceName() + " \u00B7 " +
               formatLocalized(L10nKey::hiResTooltipFormat, store.language(), rate / 1000);
    return tr(L10nKey::deviceSelectorTooltip, store) + ": " + store.currentDeviceName() + " (" +
           fixedText(rate / 1000, 1) + " kHz)";
}

std::vector<PillMenuItem> outputDeviceMenuItems(EQStore& store) {
    std::vector<PillMenuItem> items;
    const auto& devices = store.outputDevices();
    for (const AudioDeviceInfo& d : devices) {
        // The handler keeps the id by value, because it runs after the loop and the device list
        // may have changed by then; a reference to `d` could dangle.
        const uint32_t id = d.id;
        items.push_back(action(d.name, std::string(d.symbolName()),
                               [&store, id] { store.selectOutputDevice(id); },
                               d.id == store.defaultOutputDeviceID()));
    }
    // The note comes after the entries: one device gives its entry, a separator and the note, and
    // an empty list gives just the separator and the note.
    if (devices.size() < 2) {
        items.push_back(PillMenuItem{PillMenuItem::Separator{}});
        items.push_back(PillMenuItem{PillMenuItem::Header{tr(L10nKey::noExtraOutputDevices, store)}});
    }
    return items;
}

bool isActivePresetBuiltIn(const EQStore& store) {
    for (const NamedPreset& p : store.presets())
        if (p.id == store.activePresetID()) return p.isBuiltIn;
    // An active id that matches no listed preset counts as not built-in, so the import/export menu
    // then offers the delete entry.
    return false;
}

std::vector<PillMenuItem> importExportMenuItems(EQStore& store, EQEditorLocalState& local,
                                                const ImportExportActions& actions) {
    std::vector<PillMenuItem> items;
    // The name is cleared before the sheet is shown, so the sheet opens empty rather than with
    // what was typed the last time.
    items.push_back(action(tr(L10nKey::savePresetTooltip, store), "square.and.arrow.down", [&local] {
        local.newPresetName.set("");
        local.showSaveSheet.set(true);
    }));
    items.push_back(action(
        tr(L10nKey::autoProfileOn, store), "headphones.circle",
        [&store] { store.toggleAutoDeviceProfiles(); }, store.autoDeviceProfiles()));
    items.push_back(PillMenuItem{PillMenuItem::Separator{}});
    items.push_back(PillMenuItem{PillMenuItem::Header{tr(L10nKey::importExportHeader, store)}});
    // The callbacks are copied into the entries, so `actions` itself may go away once the menu is
    // built.
    items.push_back(action(tr(L10nKey::importFromFileItem, store), "doc.badge.plus", actions.importFromFile));
    items.push_back(action(tr(L10nKey::importFromClipboardItem, store), "doc.on.clipboard", actions.importFromClipboard));
    items.push_back(PillMenuItem{PillMenuItem::Separator{}});
    items.push_back(action(tr(L10nKey::exportAPOFileItem, store), "square.and.arrow.up", actions.exportEqualizerAPOFile));
    items.push_back(action(tr(L10nKey::exportJSONFileItem, store), "curlybraces", actions.exportJSONFile));
    items.push_back(action(tr(L10nKey::copyAPOTextItem, store), "doc.on.doc", actions.copyEqualizerAPOText));
    // Built-in presets get no delete entry. For the others the entry only raises the confirmation
    // flag; nothing is deleted from here.
    if (!isActivePresetBuiltIn(store)) {
        items.push_back(PillMenuItem{PillMenuItem::Separator{}});
        items.push_back(action(tr(L10nKey::deletePresetTooltip, store), "trash",
                               [&local] { local.showDeletePresetConfirm.set(true); }, false, true));
    }
    return items;
}

std::string exportFileName(std::string_view displayName, ExportKind kind) {
    // The limit of 80 applies to the stem alone and the suffix is added afterwards, so the whole
    // name can be longer. A name that cleaning leaves as "My EQ" becomes "My EQ_AutoEQ.txt" or "My
    // EQ.json".
    const std::string stem = InputSanitizer::sanitizeExportFilename(displayName, "Preset", 80);
    return stem + (kind == ExportKind::equalizerAPO ? "_AutoEQ.txt" : ".json");
}

void importPresetFromFile(EQStore& store) { store.presentPresetImportPanel(); }

void importPresetFromClipboard(EQStore& store, const std::string& text) { store.importPresetFromClipboard(text); }

namespace {

/// The save panel for the active preset, named `name`, in the format `kind`.
FilePanelRequest exportPanelRequest(const EQStore& store, L10nKey title, const std::string& name, ExportKind kind) {
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::save;
    request.title = tr(title, store);
    request.suggestedName = exportFileName(name, kind);
    // The extension is given without its dot and has to agree with the suffix that
    // exportFileName() appends.
    request.allowedExtensions = {kind == ExportKind::equalizerAPO ? "txt" : "json"};
    request.canCreateDirectories = true;
    return request;
}

} // namespace

void exportEqualizerAPOFile(EQStore& store) {
    // The name is read once, so the suggested file name and the completion agree. The completion
    // is built before the panel is presented, from the preset as it is now.
    const std::string name = store.activePresetDisplayName();
    store.presentFilePanel(exportPanelRequest(store, L10nKey::exportAPOFileItem, name, ExportKind::equalizerAPO), false,
                           store.exportPanelCompletion(store.preset(), name));
}

void exportJSONFile(EQStore& store) {
    const std::string name = store.activePresetDisplayName();
    store.presentFilePanel(exportPanelRequest(store, L10nKey::exportJSONFileItem, name, ExportKind::json), false,
                           store.exportPanelCompletion(store.preset(), name, ExportKind::json));
}

// Without a parser it returns before the banner, so no confirmation appears for a copy that can't
// happen. The text is returned rather than copied because this code has no clipboard access; the
// caller has to put it there.
std::optional<std::string> copyEqualizerAPOText(EQStore& store) {
    if (!store.presetParser()) return std::nullopt;
    std::string text =
        store.presetParser()->exportEqualizerAPOText(store.preset(), store.activePresetDisplayName());
    store.showImportStatus(tr(L10nKey::exportCopiedBanner, store), false);
    return text;
}

} // namespace EditorHeaderModel

} // namespace tavrix
