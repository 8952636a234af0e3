#include "TavrixShared/Model/EngineState.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixShared/Support/Json.hpp"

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

constexpr std::array<std::string_view, 9> kCaseNames = {
    "off",         "active",         "sleeping",       "standby", "callBypass", "exclusiveBypass",
    "surroundBypass", "permissionSuspectedSilentTap", "error",
};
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
    const CaseEntry e = readCase(v, p, kCaseNames, /*onlyKey=*/true);
    const ObjectReader r(*e.payload, e.path);
    const auto device = [&] { return r.required<std::string>("deviceName"); };
    if (e.name == "off") return EngineState::Off{};
    if (e.name == "active")
        return EngineState::Active{device(), r.required<double>("sampleRate"), r.required<int64_t>("routedCount")};
    if (e.name == "sleeping") return EngineState::Sleeping{device()};
    if (e.name == "standby") return EngineState::Standby{device()};
    if (e.name == "callBypass") return EngineState::CallBypass{device()};
    if (e.name == "exclusiveBypass") return EngineState::ExclusiveBypass{device()};
    if (e.name == "surroundBypass") return EngineState::SurroundBypass{device(), r.required<int64_t>("channelCount")};
    if (e.name == "permissionSuspectedSilentTap") return EngineState::PermissionSuspectedSilentTap{device()};
    return EngineState::Error{r.required<std::string>("_0")};
}

json::Value json::Codec<EngineState>::encode(const EngineState& s, const Path& p) {
    const std::string_view name = kCaseNames[s.value.index()];
    ObjectWriter w(p.key(name));
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, EngineState::Active>) {
                w.set("deviceName", c.deviceName).set("sampleRate", c.sampleRate).set("routedCount", c.routedCount);
            } else if constexpr (std::is_same_v<C, EngineState::SurroundBypass>) {
                w.set("deviceName", c.deviceName).set("channelCount", c.channelCount);
            } else if constexpr (std::is_same_v<C, EngineState::Error>) {
                w.set("_0", c.message);
            } else if constexpr (!std::is_same_v<C, EngineState::Off>) {
                w.set("deviceName", c.deviceName);
            }
        },
        s.value);
    return writeCase(name, w.take());
}

} // namespace tavrix
