#pragma once
// The five actions that have a global shortcut. The raw value is also the key in stored maps.

#include "TavrixShared/Model/HotKeyBinding.hpp"

#include <cstdint>
#include <optional>

namespace tavrix {

enum class HotKeyAction { toggleMixer, toggleEQ, toggleMicLock, toggleAB, toggleFocusBubble };

template <> struct json::EnumCases<HotKeyAction> {
    static constexpr std::array cases = {
        std::pair{HotKeyAction::toggleMixer, std::string_view("toggleMixer")},
        std::pair{HotKeyAction::toggleEQ, std::string_view("toggleEQ")},
        std::pair{HotKeyAction::toggleMicLock, std::string_view("toggleMicLock")},
        std::pair{HotKeyAction::toggleAB, std::string_view("toggleAB")},
        std::pair{HotKeyAction::toggleFocusBubble, std::string_view("toggleFocusBubble")},
    };
};

/// The identifier a registered shortcut reports back: the case index plus 1.
constexpr uint32_t numericID(HotKeyAction a) { return static_cast<uint32_t>(a) + 1; }
std::optional<HotKeyAction> hotKeyActionFrom(uint32_t numericID);
/// Control-option with the action's letter (M, E, K, A, F), enabled.
HotKeyBinding defaultBinding(HotKeyAction a);

} // namespace tavrix
