#pragma once
// A tab of the settings window. Its id and its wire text are its name.

#include "TavrixShared/Support/JsonDeclarations.hpp"

namespace tavrix {

enum class SettingsTab { general, audio, controls, appearance, updates };

template <> struct json::EnumCases<SettingsTab> {
    static constexpr std::array cases = {
        std::pair{SettingsTab::general, std::string_view("general")},
        std::pair{SettingsTab::audio, std::string_view("audio")},
        std::pair{SettingsTab::controls, std::string_view("controls")},
        std::pair{SettingsTab::appearance, std::string_view("appearance")},
        std::pair{SettingsTab::updates, std::string_view("updates")},
    };
};

constexpr std::string_view id(SettingsTab t) { return json::toRaw(t); }

} // namespace tavrix
