#pragma once
// The card at the bottom of the expanded popover: the sound strip row (bass enhancement, quick
// tone, engine dot and version) and, while opened and the EQ is active, the Quick EQ panel with
// its three zone tracks, the bass-enhancement track, the loudness toggle and the crossfeed pill. A bypassed EQ keeps the card to one
// line. Every press and drag ends in a store operation; drags are bracketed as one undo step.
// Main thread only.

#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Mixer/Model/MixerPopoverModel.hpp"
#include "TavrixUI/Mixer/Model/MixerSoundMagicStripModel.hpp"

#include <QWidget>

#include <array>
#include <functional>

namespace tavrix {

class EQStatusControls;
class FeatureHelpPopoverButton;
class GlassMenuPill;
class DrawnButton;
class QuickEQMacroTrack;
class TactileIntensityTrack;
class TextLine;

class MixerSoundMagicStrip final : public QWidget {
public:
    MixerSoundMagicStrip(EQStore& store, QWidget* parent = nullptr);
    void refresh(const ThemePalette& palette, const PaletteColor& statusDotColor,
                 const MixerPopoverModel::PopoverCallbacks& callbacks, bool reduceTransparency);
    void setHaptics(HapticPlayer* haptics);
    std::function<void()> onOpenAbout;

    EQStatusControls* statusRow() const { return statusRow_; }
    DrawnButton* bassMagicCapsule() const { return bassCapsule_; }
    QWidget* soundRow() const { return soundRow_; }
    QWidget* quickEQPanel() const { return panel_; }
    DrawnButton* resetAll() const { return resetAll_; }
    QuickEQMacroTrack* zoneTrack(size_t i) const { return tracks_[i]; }
    DrawnButton* bassMagicSymbol() const { return bassSymbol_; }
    TactileIntensityTrack* bassMagicTrack() const { return bassTrack_; }
    DrawnButton* loudnessToggle() const { return loudness_; }
    GlassMenuPill* scenePill() const { return scenePill_; }
    DrawnButton* scenePillLabel() const { return sceneLabel_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EQStore& store_;
    ThemePalette palette_;
    PaletteColor statusDot_;
    EQStatusControls* statusRow_;
    QWidget* soundRow_;
    DrawnButton* bassCapsule_;
    DrawnButton* quickTone_;
    DrawnButton* dot_;
    DrawnButton* version_;
    QWidget* panel_;
    TextLine* offsetBadge_;
    TextLine* hint_;
    DrawnButton* resetAll_;
    std::array<DrawnButton*, 3> zoneDots_{};
    std::array<TextLine*, 3> titles_{};
    std::array<QuickEQMacroTrack*, 3> tracks_{};
    std::array<TextLine*, 3> values_{};
    DrawnButton* bassSymbol_;
    TextLine* bassTitle_;
    FeatureHelpPopoverButton* bassHelp_;
    TactileIntensityTrack* bassTrack_;
    TextLine* bassValue_;
    DrawnButton* loudness_;
    GlassMenuPill* scenePill_;
    DrawnButton* sceneLabel_;
};

} // namespace tavrix
