/*
 * Derives the library's texts and display states from the view model and the device store, with
 * ICU formatting the grouped counts and the ages. Nothing is kept between calls, so a caller has
 * to ask again after the view model changes. The online index may be absent, and each function
 * that reads it tests for that first; the badge, the subtitle and the pill title also treat an
 * index without entries as absent.
 */
#include "TavrixUI/Profiles/Model/ProfileLibraryTexts.hpp"

#include "TavrixShared/Presets/DeviceProfileMatcher.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

icu::Locale localeOf(AppLanguage language) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(std::string(localeIdentifier(language)), status);
    return U_FAILURE(status) ? icu::Locale::getEnglish() : locale;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

size_t characterCount(std::string_view text) {
    // Counts code points by skipping UTF-8 continuation bytes, which have the form 10xxxxxx. "é"
    // is C3 A9: A9 & 0xC0 is 0x80, so only C3 counts and the result is 1.
    return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

bool hasEntries(const ProfileLibraryViewModel& vm) {
    return vm.onlineIndex() && !vm.onlineIndex()->entries().empty();
}

} // namespace

std::string formattedCount(int64_t n, AppLanguage language) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = localeOf(language);
    // ICU calls do nothing once status holds a failure, so one test after the chain covers both
    // steps. The fallback is plain digits without grouping.
    const icu::UnicodeString text =
        icu::number::NumberFormatter::withLocale(locale).formatInt(n, status).toString(status);
    if (U_FAILURE(status) || text.isEmpty()) return std::to_string(n);
    return utf8(text);
}

std::string relativeAge(std::chrono::system_clock::time_point date, std::chrono::system_clock::time_point now,
                        AppLanguage language) {
    // A date later than `now` is pulled back to it, giving age 0 and the text for "now" instead of
    // a negative age.
    const double seconds = std::chrono::duration<double>(now - std::min(date, now)).count();
    UErrorCode status = U_ZERO_ERROR;
    const icu::RelativeDateTimeFormatter formatter(localeOf(language), nullptr, UDAT_STYLE_SHORT,
                                                   UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString text;
    struct Unit {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // Must stay ordered from largest to smallest, because the search takes the first unit that
    // fits. Months count as 30 days and years as 365: 10 days is 864,000 seconds, less than a
    // month, and 864,000 / 604,800 floors to 1 week; 364 days gives 12 months.
    static constexpr Unit units[] = {{365.0 * 86400, UDAT_REL_UNIT_YEAR}, {30.0 * 86400, UDAT_REL_UNIT_MONTH},
                                     {7.0 * 86400, UDAT_REL_UNIT_WEEK},   {86400, UDAT_REL_UNIT_DAY},
                                     {3600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE},
                                     {1, UDAT_REL_UNIT_SECOND}};
    // Below one second no unit fits and the locale's word for "now" is used. Otherwise the count
    // is passed as a negative number, which ICU words as the past.
    const auto unit = std::find_if(std::begin(units), std::end(units), [&](const Unit& u) { return seconds >= u.seconds; });
    if (unit == std::end(units))
        formatter.format(UDAT_DIRECTION_PLAIN, UDAT_ABSOLUTE_NOW, text, status);
    else
        formatter.formatNumeric(-std::floor(seconds / unit->seconds), unit->unit, text, status);
    if (U_FAILURE(status)) return {};
    return utf8(text);
}

std::optional<LibraryCountBadge> libraryCountBadge(const ProfileLibraryViewModel& vm, AppLanguage language) {
    // The reference tab shows a badge even for an empty catalogue, as "0" and without digit
    // grouping; the online tab needs at least one entry and groups its digits.
    if (vm.activeTab() == ProfileLibraryTab::referenceProfiles) {
        if (!vm.catalog()) return std::nullopt;
        return LibraryCountBadge{std::to_string(vm.catalog()->entries.size()), false};
    }
    if (!hasEntries(vm)) return std::nullopt;
    return LibraryCountBadge{formattedCount(int64_t(vm.onlineIndex()->entries().size()), language), true};
}

std::string librarySubtitle(const ProfileLibraryViewModel& vm, AppLanguage language) {
    if (vm.activeTab() == ProfileLibraryTab::referenceProfiles) return L10n::tr(L10nKey::autoEQLibrarySubtitle, language);
    if (!hasEntries(vm)) return L10n::tr(L10nKey::autoEQOnlineTabSubtitle, language);
    return formatLocalized(L10nKey::autoEQOnlineTabSubtitleCountFormat, language,
                           formattedCount(int64_t(vm.onlineIndex()->entries().size()), language));
}

std::string onlinePillTitle(const ProfileLibraryViewModel& vm, AppLanguage language) {
    if (!hasEntries(vm)) return L10n::tr(L10nKey::profileTabHeadphoneDBTitle, language);
    return formatLocalized(L10nKey::profileTabHeadphoneDBCountFormat, language,
                           formattedCount(int64_t(vm.onlineIndex()->entries().size()), language));
}

std::optional<std::string> deviceSearchHint(const EQStore& store) {
    if (!store.currentDeviceIsHeadphones() && !store.currentDeviceIsBT()) return std::nullopt;
    std::string name = DeviceProfileMatcher::normalizeDeviceName(store.currentDeviceName());
    // Measured after normalising and in code points, not bytes: a two-character name that takes
    // six bytes is still too short.
    if (characterCount(name) < 3) return std::nullopt;
    // These are substring matches on the normalised name, so each word must be spelled the way
    // normalizeDeviceName writes it, and "display" also rules out a name containing "displayport".
    for (std::string_view word : {"macbook", "built in", "display"})
        if (name.find(word) != std::string::npos) return std::nullopt;
    return name;
}

bool showsDeviceSuggestion(const ProfileLibraryViewModel& vm, const EQStore& store) {
    // An index without entries is enough here, unlike for the badge.
    if (!vm.onlineIndex() || !deviceSearchHint(store)) return false;
    const std::string& text = vm.onlineSearchText();
    // True for an empty search and for one of ASCII white space alone, so a stray space does not
    // hide the suggestion.
    return text.find_first_not_of(" \t\n\r\v\f") == std::string::npos;
}

std::string indexStatusText(const ProfileLibraryViewModel& vm, AppLanguage language,
                            std::chrono::system_clock::time_point now) {
    if (!vm.onlineIndex()) return {};
    const int64_t count = int64_t(vm.onlineIndex()->entries().size());
    // Tested before the cache case because the service marks a stale fallback as coming from the
    // cache too; in the other order an expired copy would be announced as a fresh one.
    if (vm.onlineIsStaleFallback()) return formatLocalized(L10nKey::autoEQOnlineCacheStaleFormat, language, count);
    if (vm.onlineFromCache() && vm.onlineFetchedAt())
        return formatLocalized(L10nKey::autoEQOnlineCacheFreshFormat, language, count,
                               relativeAge(*vm.onlineFetchedAt(), now, language));
    return formatLocalized(L10nKey::autoEQOnlineLiveCountFormat, language, count);
}

std::vector<AutoEQCatalogEntry> onlineResults(const ProfileLibraryViewModel& vm) {
    if (!vm.onlineIndex()) return {};
    return vm.onlineIndex()->search(vm.onlineSearchText(), vm.onlineSourceFilter(), onlineResultLimit);
}

OnlineMainArea onlineMainArea(const ProfileLibraryViewModel& vm, bool hasResults) {
    // Error and loading take over the area only while no index is held, so a running or failed
    // refresh leaves the earlier results visible. The error is tested first: during a retry,
    // loading appears only once the old error has been cleared.
    if (vm.onlineIndexError() && !vm.onlineIndex()) return OnlineMainArea::indexError;
    if (vm.isLoadingOnlineIndex() && !vm.onlineIndex()) return OnlineMainArea::indexLoading;
    return hasResults ? OnlineMainArea::results : OnlineMainArea::noResults;
}

OnlineDetailState onlineDetailState(const ProfileLibraryViewModel& vm) {
    // The order sets the precedence: loading hides an earlier error or profile, and an error hides
    // a profile that is still held.
    if (vm.isLoadingOnlineProfile()) return OnlineDetailState::loading;
    if (vm.onlineProfileError()) return OnlineDetailState::error;
    if (vm.fetchedOnlineProfile()) return OnlineDetailState::loaded;
    return OnlineDetailState::empty;
}

} // namespace tavrix
