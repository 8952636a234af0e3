#include "TavrixShared/Policies/MicLockStatus.hpp"
#include "TavrixShared/Support/Json.hpp"
#include "TavrixShared/Support/TextJoin.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Services/PrivacyRedactor.hpp"

#include <array>

namespace tavrix {

namespace {
constexpr std::array<std::string_view, 3> kOutcomeCases = {"hardwareLocked", "partiallyLocked",
                                                           "uncontrollable"};
} // namespace

SavedElementState json::Codec<SavedElementState>::decode(const Value& v, const Path& p) {
    const ObjectReader r(v, p);
    SavedElementState out;
    out.hasMute = r.required<bool>("hasMute");
    out.mute = r.optional<uint32_t>("mute");
    out.hasVolume = r.required<bool>("hasVolume");
    out.volume = r.optional<float>("volume");
    return out;
}

json::Value json::Codec<SavedElementState>::encode(const SavedElementState& s, const Path& p) {
    ObjectWriter w(p);
    w.set("hasMute", s.hasMute).set("mute", s.mute).set("hasVolume", s.hasVolume).set("volume", s.volume);
    return w.take();
}

MicInputLockOutcome json::Codec<MicInputLockOutcome>::decode(const Value& v, const Path& p) {
    const CaseEntry e = readCase(v, p, kOutcomeCases);
    const ObjectReader r(*e.payload, e.path);
    if (e.name == "hardwareLocked")
        return MicInputLockOutcome::HardwareLocked{r.required<std::vector<uint32_t>>("verifiedElements"),
                                                   r.required<std::string>("method")};
    if (e.name == "partiallyLocked")
        return MicInputLockOutcome::PartiallyLocked{r.required<std::vector<uint32_t>>("lockedElements"),
                                                    r.required<std::vector<uint32_t>>("uncoveredChannels")};
    return MicInputLockOutcome::Uncontrollable{r.required<std::string>("reason")};
}

json::Value json::Codec<MicInputLockOutcome>::encode(const MicInputLockOutcome& o, const Path& p) {
    const std::string_view name = kOutcomeCases[o.value.index()];
    ObjectWriter w(p.key(name));
    if (const auto* c = std::get_if<MicInputLockOutcome::HardwareLocked>(&o.value)) {
        w.set("verifiedElements", c->verifiedElements).set("method", c->method);
    } else if (const auto* c = std::get_if<MicInputLockOutcome::PartiallyLocked>(&o.value)) {
        w.set("lockedElements", c->lockedElements).set("uncoveredChannels", c->uncoveredChannels);
    } else {
        w.set("reason", std::get<MicInputLockOutcome::Uncontrollable>(o.value).reason);
    }
    return writeCase(name, w.take());
}

MicDeviceLockReport json::Codec<MicDeviceLockReport>::decode(const Value& v, const Path& p) {
    const ObjectReader r(v, p);
    MicDeviceLockReport out;
    out.deviceID = r.required<uint32_t>("deviceID");
    out.safeName = r.required<std::string>("safeName");
    out.transportLabel = r.required<std::string>("transportLabel");
    out.channelCount = r.required<uint32_t>("channelCount");
    out.outcome = r.required<MicInputLockOutcome>("outcome");
    return out;
}

json::Value json::Codec<MicDeviceLockReport>::encode(const MicDeviceLockReport& d, const Path& p) {
    ObjectWriter w(p);
    w.set("deviceID", d.deviceID).set("safeName", d.safeName).set("transportLabel", d.transportLabel);
    w.set("channelCount", d.channelCount).set("outcome", d.outcome);
    return w.take();
}

MicLockStatus json::Codec<MicLockStatus>::decode(const Value& v, const Path& p) {
    const ObjectReader r(v, p);
    MicLockStatus out;
    out.isLocked = r.required<bool>("isLocked");
    out.totalInputs = r.required<int64_t>("totalInputs");
    out.lockedInputCount = r.required<int64_t>("lockedInputCount");
    out.uncontrollableInputs = r.required<std::vector<std::string>>("uncontrollableInputs");
    out.reports = r.required<std::vector<MicDeviceLockReport>>("reports");
    return out;
}

json::Value json::Codec<MicLockStatus>::encode(const MicLockStatus& s, const Path& p) {
    ObjectWriter w(p);
    w.set("isLocked", s.isLocked)
        .set("totalInputs", s.totalInputs)
        .set("lockedInputCount", s.lockedInputCount);
    w.set("uncontrollableInputs", s.uncontrollableInputs).set("reports", s.reports);
    return w.take();
}

std::string MicLockStatus::diagnosticsSummary() const {
    if (!isLocked) return "Off";
    if (totalInputs == 0) return "Locked (0 inputs present)";
    const std::string counts =
        std::to_string(lockedInputCount) + "/" + std::to_string(totalInputs) + " verified";
    if (!uncontrollableInputs.empty())
        return "Partial (" + counts + "; uncontrollable: " + joined(uncontrollableInputs, ", ") + ")";
    return "Locked (" + counts + ")";
}

std::string MicLockStatus::localizedSummary(AppLanguage lang, bool includeNames) const {
    if (!isLocked) return L10n::tr(L10nKey::diagMicLockOff, lang);
    if (totalInputs == 0) return L10n::tr(L10nKey::diagMicLockZeroInputs, lang);
    if (!uncontrollableInputs.empty()) {
        std::vector<std::string> shown;
        shown.reserve(uncontrollableInputs.size());
        for (const std::string& n : uncontrollableInputs)
            shown.push_back(PrivacyRedactor::redactDeviceName(n, includeNames));
        return formatLocalized(L10nKey::diagMicLockPartialFormat, lang, lockedInputCount, totalInputs,
                               joined(shown, ", "));
    }
    return formatLocalized(L10nKey::diagMicLockVerifiedFormat, lang, lockedInputCount, totalInputs);
}

} // namespace tavrix
