#pragma once
// What the editor's header shows and does, derived from the store: the status tile's tooltip and
// scene badge, the output-device selector's badge, tooltip and menu, the preset and
// import/export menus, and the five import and export actions behind the latter.
// Qt-free (the clipboard is handed in). Main thread only.

#include "TavrixUI/Store/PillMenuItem.hpp"
#include "TavrixUI/Store/PresetFileParser.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

class EQEditorLocalState;
class EQStore;

namespace EditorHeaderModel {
/// "Tavrix — <status>".
std::string engineTileTooltip(const EQStore& store);
/// The automatic scene's badge, only while the equalizer is audible.
std::optional<std::string> sceneBadgeText(const EQStore& store);

std::optional<std::string> hiResBadge(const EQStore& store);
std::string outputDeviceTooltip(const EQStore& store);
/// Every output device, the default checked, each choice sending `selectOutputDevice`; a note
/// after a separator while there are fewer than two.
std::vector<PillMenuItem> outputDeviceMenuItems(EQStore& store);

bool isActivePresetBuiltIn(const EQStore& store);

/// What the import/export entries run; the widget gives the clipboard-bound ones.
struct ImportExportActions {
    std::function<void()> importFromFile;
    std::function<void()> importFromClipboard;
    std::function<void()> exportEqualizerAPOFile;
    std::function<void()> exportJSONFile;
    std::function<void()> copyEqualizerAPOText;
};
std::vector<PillMenuItem> importExportMenuItems(EQStore& store, EQEditorLocalState& local,
                                                const ImportExportActions& actions);

using ExportKind = PresetExportFormat;
/// The cleaned display name (80 characters at most, "Preset" when nothing is left) and the
/// kind's suffix.
std::string exportFileName(std::string_view displayName, ExportKind kind);

void importPresetFromFile(EQStore& store);
/// Refuses more than 2 MiB of text; an empty text goes on to the import like any other.
void importPresetFromClipboard(EQStore& store, const std::string& clipboardText);
/// The preset and name are those of the moment the entry is chosen, whenever the panel closes.
void exportEqualizerAPOFile(EQStore& store);
void exportJSONFile(EQStore& store);
/// The text for the clipboard, and the confirmation shown; none without an exporter.
std::optional<std::string> copyEqualizerAPOText(EQStore& store);
} // namespace EditorHeaderModel

} // namespace tavrix
