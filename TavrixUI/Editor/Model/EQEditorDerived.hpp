#pragma once
// Values several sections of the editor derive from the store on every redraw, and which of
// the optional sections the window shows. Main thread only (they read the store).

#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixShared/Model/EngineState.hpp"
#include "TavrixShared/Model/ToneTrim.hpp"

#include <optional>
#include <string>

namespace tavrix {

class EQStore;

/// The equalizer is on and neither bypass holds it back.
bool isEQAudiblyActive(bool isOn, bool isBypassed, bool isMomentaryBypassed);
bool isEQAudiblyActive(const EQStore& store);

/// The dot of the engine status in the header.
PaletteColor engineStatusColor(const EngineState& state, const ThemePalette& palette);

struct LoudnessBoostPreview {
    double bassDB = 0;
    double trebleDB = 0;
    bool operator==(const LoudnessBoostPreview&) const = default;
};
/// The boosts the loudness contour adds at `amount` (clamped to 0…1).
LoudnessBoostPreview loudnessBoostPreviewDB(double amount);

/// The Quick EQ chip shows while some offset is more than 0.05 dB from 0.
bool isQuickEQChipShown(const QuickEQOffset& offset);
/// "%+.0f/%+.0f/%+.0f" of bass, mid and treble.
std::string quickEQOffsetsText(const QuickEQOffset& offset);

/// The processing card's Vura Variz is heard: an effective amount and an audible equalizer.
bool isBassMagicAudible(const EQStore& store);

/// The engine bypass the banner under the header explains.
struct EngineBypassBanner {
    enum class Kind { exclusive, surround };
    Kind kind = Kind::exclusive;
    std::string deviceName;
    int64_t channelCount = 0;
    bool operator==(const EngineBypassBanner&) const = default;
};

/// The optional sections of the editor, each present or absent.
struct EditorSections {
    std::optional<EngineBypassBanner> engineBypass;
    bool silentTapBanner = false;
    std::optional<std::string> deletedPresetBanner;
    std::optional<std::string> importStatus;
    bool importStatusIsError = false;
    bool operator==(const EditorSections&) const = default;
};
EditorSections editorSections(const EQStore& store);

} // namespace tavrix
