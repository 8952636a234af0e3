#pragma once
// Choices over the reference catalogue's entries: which ones a search lists and in which
// order, which one fits the current output device, and which one fits this computer's
// built-in speakers or a studio display by its hardware model. Pure functions over the given
// entries: any thread.

#include "TavrixShared/Presets/ReferenceProfile.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavrix::ReferenceProfileCatalogStore {

/// The entries the filter admits that hold every word of the query (split at white space,
/// "-" and "/"), best match first; in catalogue order for a query without words. Outside
/// English the localized name, summary and category title are searched as well.
std::vector<ReferenceProfileEntry> search(std::string_view query,
                                          ReferenceProfileCategoryFilter categoryFilter, AppLanguage language,
                                          std::span<const ReferenceProfileEntry> entries);

/// The entry proposed for an output device: by the hardware rules for a built-in output or a
/// name naming such hardware, else the best whole-word match of the normalized name on names
/// and keywords (listening styles never, built-in hardware only for a built-in output).
/// Without `hardwareModel` the system's is read.
std::optional<ReferenceProfileEntry> matchingEntry(std::string_view deviceName, bool isBuiltIn,
                                                   const std::optional<std::string>& hardwareModel,
                                                   std::span<const ReferenceProfileEntry> entries);

/// The built-in or display entry for an already normalized device name (may be empty) and a
/// hardware model; the system's model is read when none is given and the name does not
/// settle it. None when the rules choose nothing or the catalogue lacks the chosen entry.
std::optional<ReferenceProfileEntry> detectMacHardwareEntry(std::string_view deviceName,
                                                            const std::optional<std::string>& hardwareModel,
                                                            std::span<const ReferenceProfileEntry> entries);

} // namespace tavrix::ReferenceProfileCatalogStore
