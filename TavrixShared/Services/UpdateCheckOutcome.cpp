/*
 * Turns update-check results into JSON and back, and into text for the user. Each variant has one
 * table of case names and field lists, and both its `decode` and its `encode` go through that
 * table, so the two directions cannot drift apart. The message of an unavailable outcome is left
 * to its reason.
 */
#include "TavrixShared/Services/UpdateCheckOutcome.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/JsonFields.hpp"

#include <array>

namespace tavrix {

namespace {
// The names and field lists stand in the order of the alternatives of
// `UpdateUnavailableReason::Case`; a new case belongs at the same position in all three.
constexpr json::Cases reasonCases{
    std::array<std::string_view, 3>{"invalidFeedURL", "unreachableHost", "custom"},
    std::tuple{json::noFields, [](auto& c, auto&& f) { f("host", c.host); },
               [](auto& c, auto&& f) { f("_0", c.message); }},
    /*onlyKey=*/true};

// `auto& c` lets one list serve both a const value being written and a mutable one being read.
constexpr auto availableFields = [](auto& c, auto&& f) {
    f("latestVersion", c.latestVersion);
    f("downloadURL", c.downloadURL);
    f("releaseNotesURL", c.releaseNotesURL);
    f("hasEdDSASignature", c.hasEdDSASignature);
    f("isAdHocBuild", c.isAdHocBuild);
};
constexpr json::Cases outcomeCases{
    std::array<std::string_view, 4>{"upToDate", "updateAvailable", "sparkleManaged", "unavailable"},
    std::tuple{[](auto& c, auto&& f) { f("currentVersion", c.currentVersion); }, availableFields,
               json::noFields, [](auto& c, auto&& f) { f("reason", c.reason); }},
    /*onlyKey=*/true};
} // namespace

std::string UpdateUnavailableReason::localizedMessage(AppLanguage lang) const {
    if (const auto* c = std::get_if<UnreachableHost>(&value))
        return formatLocalized(L10nKey::updatesErrorUnreachableHostFormat, lang, c->host);
    if (const auto* c = std::get_if<Custom>(&value)) return c->message;
    // What remains is InvalidFeedURL, which a default-constructed reason holds too. Without a
    // translation the key itself is shown.
    return L10n::trRaw("updatesErrorInvalidFeedURL", lang).value_or("updatesErrorInvalidFeedURL");
}

std::optional<std::string> UpdateCheckOutcome::localizedUnavailableMessage(AppLanguage lang) const {
    if (const auto* c = std::get_if<Unavailable>(&value)) return c->reason.localizedMessage(lang);
    return std::nullopt;
}

UpdateUnavailableReason json::Codec<UpdateUnavailableReason>::decode(const Value& v, const Path& p) {
    return decodeCases<UpdateUnavailableReason::Case>(v, p, reasonCases);
}

json::Value json::Codec<UpdateUnavailableReason>::encode(const UpdateUnavailableReason& reason, const Path& p) {
    return encodeCases(reason.value, p, reasonCases);
}

UpdateCheckOutcome json::Codec<UpdateCheckOutcome>::decode(const Value& v, const Path& p) {
    return decodeCases<UpdateCheckOutcome::Case>(v, p, outcomeCases);
}

json::Value json::Codec<UpdateCheckOutcome>::encode(const UpdateCheckOutcome& o, const Path& p) {
    return encodeCases(o.value, p, outcomeCases);
}

} // namespace tavrix
