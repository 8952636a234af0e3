/*
 * Turns the store's update-check state into plain values for the about window to show, with no
 * widgets involved. AboutUpdateSection::of() reads the store and passes a finished outcome to
 * aboutUpdateResult(), which words it in the store's language. Nothing is cached, so a new outcome
 * or language needs a new call.
 */
#include "TavrixUI/About/Model/AboutViewModel.hpp"

#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Store/EQStore.hpp"

namespace tavrix {

AboutUpdateSection AboutUpdateSection::of(const EQStore& store) {
    AboutUpdateSection section;
    // A stored outcome takes precedence over a running check: while one is present the section
    // reads as result, even if the store is checking.
    if (const auto& outcome = store.latestUpdateOutcome()) {
        section.state = AboutUpdateState::result;
        section.result = aboutUpdateResult(*outcome, store.language());
    } else {
        section.state = store.isCheckingForUpdates() ? AboutUpdateState::checking : AboutUpdateState::idle;
    }
    return section;
}

AboutUpdateResult aboutUpdateResult(const UpdateCheckOutcome& outcome, AppLanguage lang) {
    using K = L10nKey;
    AboutUpdateResult r;
    // Chosen at compile time by the outcome's type; the final else takes every remaining
    // alternative. Branches that set no colour keep the muted default and show no buttons.
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, UpdateCheckOutcome::UpToDate>) {
                r.text = formatLocalized(K::updatesUpToDateFormat, lang, c.currentVersion);
                r.color = AboutResultColor::green;
            } else if constexpr (std::is_same_v<C, UpdateCheckOutcome::UpdateAvailable>) {
                r.text = formatLocalized(K::aboutUpdateAvailableFormat, lang, c.latestVersion);
                r.color = AboutResultColor::blue;
                r.showsDownload = true;
                r.showsCopyCommand = c.isAdHocBuild;
                r.isAdHocBuild = c.isAdHocBuild;
                r.downloadURL = c.downloadURL;
            } else if constexpr (std::is_same_v<C, UpdateCheckOutcome::Unavailable>) {
                r.text = formatLocalized(K::updatesCheckFailedFormat, lang, c.reason.localizedMessage(lang));
            } else {
                r.text = L10n::tr(K::updatesSparkleOpened, lang);
            }
        },
        outcome.value);
    return r;
}

std::string aboutVersionLine(AppLanguage lang) {
    return formatLocalized(L10nKey::aboutVersionFormat, lang, AppIdentity::version(), AppIdentity::buildNumber());
}

} // namespace tavrix
