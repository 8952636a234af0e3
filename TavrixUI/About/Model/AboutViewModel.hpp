#pragma once
// The about window's state: whether the legal sheet is up (one model per window, so a new window
// starts with it closed), and the update section the store's check state calls for: the check
// button (idle or checking) or the row of the last result. Main thread only.

#include "TavrixShared/Services/UpdateCheckOutcome.hpp"
#include "TavrixUI/Store/Published.hpp"

#include <optional>
#include <string>

namespace tavrix {

class EQStore;

class AboutViewModel {
public:
    ChangeNotifier notifier;
    Published<bool> showLegalSheet{notifier, false};
};

enum class AboutUpdateState { idle, checking, result };

enum class AboutResultColor { green, blue, muted };

/// The result row of one outcome.
struct AboutUpdateResult {
    std::string text;
    AboutResultColor color = AboutResultColor::muted;
    /// An update is available: the download button follows the text.
    bool showsDownload = false;
    /// Below them, for a build without a team identifier: the copy-command button.
    bool showsCopyCommand = false;
    bool isAdHocBuild = false;
    std::optional<std::string> downloadURL;
    bool operator==(const AboutUpdateResult&) const = default;
};

struct AboutUpdateSection {
    AboutUpdateState state = AboutUpdateState::idle;
    /// With `result` only.
    std::optional<AboutUpdateResult> result;

    static AboutUpdateSection of(const EQStore& store);
};

AboutUpdateResult aboutUpdateResult(const UpdateCheckOutcome& outcome, AppLanguage lang);

/// "Version 1.2.0 (345)" in the language.
std::string aboutVersionLine(AppLanguage lang);

} // namespace tavrix
