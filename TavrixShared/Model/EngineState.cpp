#include "TavrixShared/Model/EngineState.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/JsonFields.hpp"

#include <array>
#include <charconv>

namespace tavrix {

namespace {
constexpr std::string_view kSeparator = " \u2022 ";

template <class> inline constexpr bool alwaysFalse = false;

// "%.1f" in the C locale, whatever the process locale is.
std::string oneDecimal(double x) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 1);
    if (ec != std::errc()) return "?";
    return std::string(buf, end);
}

std::string deviceLine(L10nKey key, const std::string& deviceName, AppLanguage lang) {
    return L10n::tr(key, lang) + std::string(kSeparator) + deviceName;
}

constexpr auto deviceFields = [](auto& c, auto&& f) { f("deviceName", c.deviceName); };
constexpr auto activeFields = [](auto& c, auto&& f) {
    f("deviceName", c.deviceName);
    f("sampleRate", c.sampleRate);
    f("routedCount", c.routedCount);
};
constexpr auto surroundFields = [](auto& c, auto&& f) {
    f("deviceName", c.deviceName);
    f("channelCount", c.channelCount);
};
constexpr auto errorFields = [](auto& c, auto&& f) { f("_0", c.message); };

constexpr json::Cases engineCases{
    std::array<std::string_view, 9>{"off", "active", "sleeping", "standby", "callBypass", "exclusiveBypass",
                                    "surroundBypass", "permissionSuspectedSilentTap", "error"},
    std::tuple{json::noFields, activeFields, deviceFields, deviceFields, deviceFields, deviceFields,
               surroundFields, deviceFields, errorFields},
    /*onlyKey=*/true};
} // namespace

std::string EngineState::localizedLabel(AppLanguage lang) const {
    return std::visit(
        [&](const auto& c) -> std::string {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, Off>) {
                return L10n::tr(L10nKey::statusOff, lang);
            } else if constexpr (std::is_same_v<C, Active>) {
                std::string line = c.deviceName + std::string(kSeparator) + oneDecimal(c.sampleRate / 1000) + " kHz";
                if (c.routedCount >= 1) line += " +" + std::to_string(c.routedCount);
                return line;
            } else if constexpr (std::is_same_v<C, Sleeping>) {
                return deviceLine(L10nKey::statusSleep, c.deviceName, lang);
            } else if constexpr (std::is_same_v<C, Standby>) {
                return deviceLine(L10nKey::statusDirect, c.deviceName, lang);
            } else if constexpr (std::is_same_v<C, CallBypass>) {
                return deviceLine(L10nKey::statusCall, c.deviceName, lang);
            } else if constexpr (std::is_same_v<C, ExclusiveBypass>) {
                return deviceLine(L10nKey::statusExclusiveBypass, c.deviceName, lang);
            } else if constexpr (std::is_same_v<C, SurroundBypass>) {
                return L10n::tr(L10nKey::statusSurroundBypass, lang) + " (" +
                       formatLocalized(L10nKey::channelsShortFormat, lang, c.channelCount) + ")" +
                       std::string(kSeparator) + c.deviceName;
            } else if constexpr (std::is_same_v<C, PermissionSuspectedSilentTap>) {
                return deviceLine(L10nKey::statusSilentTapWarning, c.deviceName, lang);
            } else if constexpr (std::is_same_v<C, Error>) {
                return L10n::tr(L10nKey::statusError, lang) + ": " + c.message;
            } else {
                static_assert(alwaysFalse<C>);
            }
        },
        value);
}

EngineState json::Codec<EngineState>::decode(const Value& v, const Path& p) {
    return decodeCases<EngineState::Case>(v, p, engineCases);
}

json::Value json::Codec<EngineState>::encode(const EngineState& s, const Path& p) {
    return encodeCases(s.value, p, engineCases);
}

} // namespace tavrix
