/*
 * Maps reported identifiers back to actions and supplies each action's default shortcut.
 */
#include "TavrixShared/Model/HotKeyAction.hpp"

namespace tavrix {

std::optional<HotKeyAction> hotKeyActionFrom(uint32_t id) {
    for (auto a : json::allCases<HotKeyAction>())
        if (numericID(a) == id) return a;
    return std::nullopt;
}

HotKeyBinding defaultBinding(HotKeyAction a) {
    // Indexed by the enum value, so the codes must keep the order of `HotKeyAction`.
    static constexpr uint32_t keyCodes[] = {46, 14, 40, 0, 3};
    return HotKeyBinding{keyCodes[static_cast<int>(a)], CarbonModifier::control | CarbonModifier::option, true};
}

} // namespace tavrix
