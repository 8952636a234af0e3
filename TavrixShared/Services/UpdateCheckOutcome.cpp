#include "TavrixShared/Services/UpdateCheckOutcome.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <array>

namespace tavrix {

namespace {
constexpr std::array<std::string_view, 3> kReasonCases = {"invalidFeedURL", "unreachableHost", "custom"};
constexpr std::array<std::string_view, 4> kOutcomeCases = {"upToDate", "updateAvailable", "sparkleManaged",
                                                           "unavailable"};
} // namespace

std::string UpdateUnavailableReason::localizedMessage(AppLanguage lang) const {
    if (const auto* c = std::get_if<UnreachableHost>(&value))
        return formatLocalized(L10nKey::updatesErrorUnreachableHostFormat, lang, c->host);
    if (const auto* c = std::get_if<Custom>(&value)) return c->message;
    return L10n::trRaw("updatesErrorInvalidFeedURL", lang).value_or("updatesErrorInvalidFeedURL");
}

std::optional<std::string> UpdateCheckOutcome::localizedUnavailableMessage(AppLanguage lang) const {
    if (const auto* c = std::get_if<Unavailable>(&value)) return c->reason.localizedMessage(lang);
    return std::nullopt;
}

UpdateUnavailableReason json::Codec<UpdateUnavailableReason>::decode(const Value& v, const Path& p) {
    const CaseEntry e = readCase(v, p, kReasonCases, /*onlyKey=*/true);
    const ObjectReader r(*e.payload, e.path);
    if (e.name == "invalidFeedURL") return UpdateUnavailableReason::InvalidFeedURL{};
    if (e.name == "unreachableHost") return UpdateUnavailableReason::UnreachableHost{r.required<std::string>("host")};
    return UpdateUnavailableReason::Custom{r.required<std::string>("_0")};
}

json::Value json::Codec<UpdateUnavailableReason>::encode(const UpdateUnavailableReason& reason, const Path& p) {
    const std::string_view name = kReasonCases[reason.value.index()];
    ObjectWriter w(p.key(name));
    if (const auto* c = std::get_if<UpdateUnavailableReason::UnreachableHost>(&reason.value)) w.set("host", c->host);
    if (const auto* c = std::get_if<UpdateUnavailableReason::Custom>(&reason.value)) w.set("_0", c->message);
    return writeCase(name, w.take());
}

UpdateCheckOutcome json::Codec<UpdateCheckOutcome>::decode(const Value& v, const Path& p) {
    const CaseEntry e = readCase(v, p, kOutcomeCases, /*onlyKey=*/true);
    const ObjectReader r(*e.payload, e.path);
    if (e.name == "upToDate") return UpdateCheckOutcome::UpToDate{r.required<std::string>("currentVersion")};
    if (e.name == "updateAvailable") {
        UpdateCheckOutcome::UpdateAvailable u;
        u.latestVersion = r.required<std::string>("latestVersion");
        u.downloadURL = r.optional<std::string>("downloadURL");
        u.releaseNotesURL = r.optional<std::string>("releaseNotesURL");
        u.hasEdDSASignature = r.required<bool>("hasEdDSASignature");
        u.isAdHocBuild = r.required<bool>("isAdHocBuild");
        return u;
    }
    if (e.name == "sparkleManaged") return UpdateCheckOutcome::SparkleManaged{};
    return UpdateCheckOutcome::Unavailable{r.required<UpdateUnavailableReason>("reason")};
}

json::Value json::Codec<UpdateCheckOutcome>::encode(const UpdateCheckOutcome& o, const Path& p) {
    const std::string_view name = kOutcomeCases[o.value.index()];
    ObjectWriter w(p.key(name));
    if (const auto* c = std::get_if<UpdateCheckOutcome::UpToDate>(&o.value)) {
        w.set("currentVersion", c->currentVersion);
    } else if (const auto* c = std::get_if<UpdateCheckOutcome::UpdateAvailable>(&o.value)) {
        w.set("latestVersion", c->latestVersion).set("downloadURL", c->downloadURL);
        w.set("releaseNotesURL", c->releaseNotesURL).set("hasEdDSASignature", c->hasEdDSASignature);
        w.set("isAdHocBuild", c->isAdHocBuild);
    } else if (const auto* c = std::get_if<UpdateCheckOutcome::Unavailable>(&o.value)) {
        w.set("reason", c->reason);
    }
    return writeCase(name, w.take());
}

} // namespace tavrix
