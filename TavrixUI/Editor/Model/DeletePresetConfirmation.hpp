#pragma once
// The delete-preset alert's decision. The command it sends names no preset, so a confirm only
// goes out while the preset the alert named is still the active one: an automatic device
// profile or scene that switched the preset while the alert was open would otherwise make the
// core delete a preset the user never confirmed. Main thread only.

#include <optional>
#include <string>

namespace tavrix {

class EQEditorLocalState;
class EQStore;

class DeletePresetConfirmation {
public:
    /// The alert opens while `activePresetID` is active.
    void open(std::string activePresetID) { openedFor_ = std::move(activePresetID); }
    bool isOpen() const { return openedFor_.has_value(); }
    /// Closes the alert; true when the delete is to be sent.
    bool confirm(const std::string& activePresetIDNow);
    void close() { openedFor_.reset(); }

    /// Confirms against the store and sends `deleteActiveCustomPreset` when that holds; clears
    /// the window's alert flag either way.
    static void confirm(DeletePresetConfirmation& alert, EQStore& store, EQEditorLocalState& local);
    static void cancel(DeletePresetConfirmation& alert, EQEditorLocalState& local);

private:
    std::optional<std::string> openedFor_;
};

struct DeletePresetAlertTexts {
    std::string title;
    std::string message;
    std::string cancel;
    std::string destructive;
};
/// The title names the active preset as `shownName` (by default its whole display name).
DeletePresetAlertTexts deletePresetAlertTexts(const EQStore& store);
DeletePresetAlertTexts deletePresetAlertTexts(const EQStore& store, const std::string& shownName);

} // namespace tavrix
