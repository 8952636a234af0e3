/*
 * Gives the microphone lock's values their JSON form and words the lock's state as one line of
 * text. Each struct has one field table used for both decoding and encoding, while the outcome, a
 * variant, has a table of cases. The two summaries read the same members in the same order of
 * precedence, one in fixed English and one localized with names passed through the redactor.
 */
#include "TavrixShared/Policies/MicLockStatus.hpp"
#include "TavrixShared/Support/JsonFields.hpp"
#include "TavrixShared/Support/TextJoin.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Services/PrivacyRedactor.hpp"

#include <array>

namespace tavrix {

namespace {
// Names, field lists and the alternatives of `MicInputLockOutcome::Case` correspond by position,
// so all three must keep the same order. The field lists name members of their own alternative,
// but the names are bare strings: swapping two of them would still compile and mislabel outcomes.
constexpr json::Cases outcomeCases{
    std::array<std::string_view, 3>{"hardwareLocked", "partiallyLocked", "uncontrollable"},
    std::tuple{[](auto& c, auto&& f) {
                   f("verifiedElements", c.verifiedElements);
                   f("method", c.method);
               },
               [](auto& c, auto&& f) {
                   f("lockedElements", c.lockedElements);
                   f("uncoveredChannels", c.uncoveredChannels);
               },
               [](auto& c, auto&& f) { f("reason", c.reason); }}};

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

// Only stored members are listed; answers such as `isFullyProtected` are worked out again by
// whoever holds the decoded status.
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
    // The helper works on the bare variant, and the converting constructor wraps the result on
    // return.
    return decodeCases<MicInputLockOutcome::Case>(v, p, outcomeCases);
}

json::Value json::Codec<MicInputLockOutcome>::encode(const MicInputLockOutcome& o, const Path& p) {
    return encodeCases(o.value, p, outcomeCases);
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

// The order of the tests matters: a released lock hides any leftover counts, and zero inputs are
// reported before the list is looked at. The list, not the counts, decides between partial and
// locked. With 1 of 2 inputs locked and "USB Mic" listed, the result is "Partial (1/2 verified;
// uncontrollable: USB Mic)"; with an empty list the same counts give "Locked (1/2 verified)".
std::string MicLockStatus::diagnosticsSummary() const {
    if (!isLocked) return "Off";
    if (totalInputs == 0) return "Locked (0 inputs present)";
    const std::string counts =
        std::to_string(lockedInputCount) + "/" + std::to_string(totalInputs) + " verified";
    if (!uncontrollableInputs.empty())
        return "Partial (" + counts + "; uncontrollable: " + joined(uncontrollableInputs, ", ") + ")";
    return "Locked (" + counts + ")";
}

// Keep the branches in step with `diagnosticsSummary`, or the two texts could describe one status
// differently.
std::string MicLockStatus::localizedSummary(AppLanguage lang, bool includeNames) const {
    if (!isLocked) return L10n::tr(L10nKey::diagMicLockOff, lang);
    if (totalInputs == 0) return L10n::tr(L10nKey::diagMicLockZeroInputs, lang);
    if (!uncontrollableInputs.empty()) {
        std::vector<std::string> shown;
        shown.reserve(uncontrollableInputs.size());
        // Each entry is redacted on its own before joining, because the redactor takes a single
        // device name, not a comma-separated line.
        for (const std::string& n : uncontrollableInputs)
            shown.push_back(PrivacyRedactor::redactDeviceName(n, includeNames));
        return formatLocalized(L10nKey::diagMicLockPartialFormat, lang, lockedInputCount, totalInputs,
                               joined(shown, ", "));
    }
    return formatLocalized(L10nKey::diagMicLockVerifiedFormat, lang, lockedInputCount, totalInputs);
}

} // namespace tavrix
