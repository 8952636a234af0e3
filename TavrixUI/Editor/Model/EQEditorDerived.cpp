/*
 * Computes what the editor shows from the store's current state: whether the equalizer is heard,
 * the status colour, the Quick EQ and loudness values, and the optional sections. Nothing is kept
 * between calls, so each result is only as fresh as its call.
 */
#include "TavrixUI/Editor/Model/EQEditorDerived.hpp"

#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixShared/Support/PrintfFormat.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

bool isEQAudiblyActive(bool isOn, bool isBypassed, bool isMomentaryBypassed) {
    return isOn && !isBypassed && !isMomentaryBypassed;
}

bool isEQAudiblyActive(const EQStore& store) {
    return isEQAudiblyActive(store.isOn(), store.isBypassed(), store.isMomentaryBypassed());
}

PaletteColor engineStatusColor(const EngineState& state, const ThemePalette& palette) {
    return std::visit(
        [&](const auto& s) -> PaletteColor {
            using S = std::decay_t<decltype(s)>;
            // The type is tested at compile time. A state without a branch of its own falls to the
            // last one and gets orange, so a newly added state compiles without a warning here.
            if constexpr (std::is_same_v<S, EngineState::Active>)
                return palette.accentGreen();
            else if constexpr (std::is_same_v<S, EngineState::Standby>)
                return palette.accentBlue().opacity(0.8);
            else if constexpr (std::is_same_v<S, EngineState::ExclusiveBypass> ||
                               std::is_same_v<S, EngineState::SurroundBypass>)
                return palette.accentBlue();
            else if constexpr (std::is_same_v<S, EngineState::Error>)
                return StandardColors::red;
            else if constexpr (std::is_same_v<S, EngineState::Off>)
                return StandardColors::grey;
            else
                return palette.accentOrange();
        },
        state.value);
}

LoudnessBoostPreview loudnessBoostPreviewDB(double amount) {
    // Both NaN and infinity count as 0, so an infinite amount does not become a full boost. An
    // amount of 0.5 gives 2.75 dB of bass and 1.2 dB of treble.
    const double a = std::isfinite(amount) ? std::clamp(amount, 0.0, 1.0) : 0.0;
    return {5.5 * a, 2.4 * a};
}

bool isQuickEQChipShown(const QuickEQOffset& o) {
    // Each band is tested on its own, so offsets that cancel in sum still show the chip.
    return std::abs(o.bassDB) > 0.05 || std::abs(o.midDB) > 0.05 || std::abs(o.trebleDB) > 0.05;
}

std::string quickEQOffsetsText(const QuickEQOffset& o) {
    // Bass 3, mid 0 and treble -2 read "+3/+0/-2". An offset of 0.3 shows the chip but reads "+0".
    // A failed format gives an empty text.
    const FormatArg args[] = {o.bassDB, o.midDB, o.trebleDB};
    return formatPrintf("%+.0f/%+.0f/%+.0f", args).value_or("");
}

bool isBassMagicAudible(const EQStore& store) {
    // The momentary bypass counts too, so this turns false while the compare button is held.
    return store.effectiveBassMagicAmount() > EQPreset::bassMagicActivationThreshold && isEQAudiblyActive(store);
}

EditorSections editorSections(const EQStore& store) {
    EditorSections sections;
    const EngineState& state = store.engineState();
    // The state holds one alternative at a time, so at most one bypass banner is set; in other
    // states it stays empty.
    if (const auto* e = std::get_if<EngineState::ExclusiveBypass>(&state.value))
        sections.engineBypass = EngineBypassBanner{EngineBypassBanner::Kind::exclusive, e->deviceName, 0};
    else if (const auto* s = std::get_if<EngineState::SurroundBypass>(&state.value))
        sections.engineBypass = EngineBypassBanner{EngineBypassBanner::Kind::surround, s->deviceName, s->channelCount};
    sections.silentTapBanner = store.isCapturePermissionMissing() || store.shouldShowSilentTapBanner();
    sections.deletedPresetBanner = store.deletedPresetUndoBanner();
    sections.importStatus = store.importStatusMessage();
    // The error flag counts only together with a message. Without one it stays false, so sections
    // that look the same also compare equal.
    sections.importStatusIsError = sections.importStatus && store.importStatusIsError();
    return sections;
}

} // namespace tavrix
