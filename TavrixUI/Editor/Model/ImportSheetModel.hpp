#pragma once
// What the import confirmation sheet shows and does. Nothing reaches the core before the user
// confirms. Main thread only (it reads and writes the store).

#include "TavrixShared/Localization/AppLanguage.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

class EQStore;
struct AutoEQImportResult;

namespace ImportSheetModel {

inline constexpr int nameFieldWidth = 300;

struct Texts {
    std::string title;
    /// Format, filter count and preamp.
    std::string summary;
    /// Only when the band limit left filters out.
    std::optional<std::string> truncationWarning;
    std::string placeholder;
    std::string cancel;
    std::string confirm;
    bool operator==(const Texts&) const = default;
};

Texts texts(const AutoEQImportResult& result, AppLanguage lang);
/// The button needs more than white space; Return confirms regardless, falling back to the
/// suggested name.
bool canConfirm(std::string_view name);
void confirm(EQStore& store);
/// The typed name stays for the next look at the same result.
void cancel(EQStore& store);

} // namespace ImportSheetModel

} // namespace tavrix
