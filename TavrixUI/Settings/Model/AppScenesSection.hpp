#pragma once
// What the app-scenes card of the Audio tab shows, worked out from the store when it publishes:
// the installed suggestions, the rule rows in name order, the recommended summary and the map
// the apply button adopts, and the add-rule menu. Names are resolved once per rebuild and
// ordered by a case-insensitive collator in the store's language. Main thread only.

#include "TavrixShared/Presets/AppSceneCatalog.hpp"
#include "TavrixUI/Store/PillMenuItem.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

class EQStore;

struct AppSceneRuleRow {
    std::string appKey;
    std::string displayName;
    std::optional<std::string> bundlePath;
    bool isActive = false;
    /// The rule's preset, or the active preset when the rule has gone.
    std::string selectedPresetID;

    bool operator==(const AppSceneRuleRow&) const = default;
};

/// One item of a rule row's preset picker.
struct ScenePresetChoice {
    std::string presetID;
    std::string displayName;

    bool operator==(const ScenePresetChoice&) const = default;
};

struct AppScenesSection {
    std::vector<RecommendedAppScene> suggestions;
    std::vector<AppSceneRuleRow> rows;
    /// The items of every row's picker: the library's presets in order, by their shown names,
    /// so a saved, renamed or deleted preset changes the section and the rows are rebuilt.
    std::vector<ScenePresetChoice> presetChoices;
    /// The first three suggestions with their presets' names; empty without suggestions.
    std::string recommendedSummary;
    /// Every suggestion's key to its preset; a later suggestion with the same key wins.
    std::map<std::string, std::string> applyMap;

    bool operator==(const AppScenesSection&) const = default;
};

AppScenesSection makeAppScenesSection(const EQStore& store, const AppLocationResolver& locate);

/// "builtin_cinema" when the library has it, else the active preset.
std::string defaultNewScenePresetID(const EQStore& store);

/// The add-rule menu: running applications without a rule, the suggestions, then the
/// application chooser, which calls `chooseApplication` with the default preset of a new rule.
std::vector<PillMenuItem> appSceneAddRuleMenuItems(EQStore& store, const std::vector<RecommendedAppScene>& suggestions,
                                                   std::function<void(const std::string& defaultPresetID)> chooseApplication);

/// Opens the picker in `directory`; the picked application's rule gets `defaultPresetID`.
void addSceneRuleFromApplicationPicker(EQStore& store, std::optional<std::string> directory,
                                       const std::string& defaultPresetID);

} // namespace tavrix
