#include "TavrixShared/Policies/MicLockStatus.hpp"
#include "TavrixShared/Support/JsonFields.hpp"
#include "TavrixShared/Support/TextJoin.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Services/PrivacyRedactor.hpp"

#include <array>

namespace tavrix {

namespace {
constexpr std::array<std::string_view, 3> kOutcomeCases = {"hardwareLocked", "partiallyLocked",
                                                           "uncontrollable"};

constexpr auto savedStateFields = [](auto& s, auto&& f) {
    f("hasMute", s.hasMute);
    f("mute", s.mute);
    f("hasVolume", s.hasVolume);
    f("volume", s.volume);
};

constexpr auto deviceReportFields = [](auto& d, auto&& f) {
    f("deviceID", d.deviceID);
    f("safeName", d.safeName);
    f("transportLabel", d.transportLabel);
    f("channelCount", d.channelCount);
    f("outcome", d.outcome);
};

constexpr auto statusFields = [](auto& s, auto&& f) {
    f("isLocked", s.isLocked);
    f("totalInputs", s.totalInputs);
    f("lockedInputCount", s.lockedInputCount);
    f("uncontrollableInputs", s.uncontrollableInputs);
    f("reports", s.reports);
};
} // namespace

SavedElementState json::Codec<SavedElementState>::decode(const Value& v, const Path& p) {
    return decodeFields<SavedElementState>(v, p, savedStateFields);
}

json::Value json::Codec<SavedElementState>::encode(const SavedElementState& s, const Path& p) {
    return encodeFields(s, p, savedStateFields);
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
    return decodeFields<MicDeviceLockReport>(v, p, deviceReportFields);
}

json::Value json::Codec<MicDeviceLockReport>::encode(const MicDeviceLockReport& d, const Path& p) {
    return encodeFields(d, p, deviceReportFields);
}

MicLockStatus json::Codec<MicLockStatus>::decode(const Value& v, const Path& p) {
    return decodeFields<MicLockStatus>(v, p, statusFields);
}

json::Value json::Codec<MicLockStatus>::encode(const MicLockStatus& s, const Path& p) {
    return encodeFields(s, p, statusFields);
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
