#pragma once
// The equalizer's quickest controls, built from one set in two places: the compact popover's
// EQ card (mixer capsule, status pill, bass enhancement, open editor, then the engine-off note
// or the preset line) and the sound strip's status row (full or bypassed). Everything comes
// from the store; every press is a store operation. Main thread only.

#include "TavrixUI/Mixer/Model/MixerPopoverModel.hpp"
#include "TavrixUI/Mixer/Model/MixerSoundMagicStripModel.hpp"

#include <QWidget>

#include <functional>

namespace tavrix {

class EQSparklineView;
class GlassMenuPill;
class DrawnButton;
class TextLine;

/// The preset menu pill with its dial (or scene) symbol, name, automatic-profile mark and chevron.
class PresetPill final : public QWidget {
public:
    PresetPill(EQStore& store, bool inStrip, QWidget* parent = nullptr);
    void refresh(const ThemePalette& palette, std::function<void()> scenesAction);
    GlassMenuPill* pill() const { return pill_; }

private:
    EQStore& store_;
    bool inStrip_;
    GlassMenuPill* pill_;
    QWidget* label_;
    std::function<void()> scenesAction_;
};

/// One row of controls and its second line; `inStrip` picks the strip's variants.
class EQStatusControls final : public QWidget {
public:
    EQStatusControls(EQStore& store, bool inStrip, QWidget* parent = nullptr);
    void refresh(const ThemePalette& palette, const PaletteColor& statusDotColor,
                 const MixerPopoverModel::PopoverCallbacks& callbacks, bool reduceTransparency);

    DrawnButton* statusButton() const { return status_; }
    DrawnButton* bassMagicButton() const { return bass_; }
    DrawnButton* openEditorButton() const { return openEditor_; }
    DrawnButton* enableButton() const { return enable_; }
    PresetPill* presetPill() const { return preset_; }
    QWidget* secondLine() const { return secondLine_; }
    EQSparklineView* sparkline() const { return sparkline_; }

private:
    EQStore& store_;
    bool inStrip_;
    const MixerPopoverModel::PopoverCallbacks* callbacks_ = nullptr;
    DrawnButton* mixer_;
    DrawnButton* status_;
    DrawnButton* bass_;
    DrawnButton* openEditor_;
    QWidget* secondLine_;
    DrawnButton* offDot_;
    TextLine* offNote_;
    DrawnButton* enable_;
    PresetPill* preset_;
    QWidget* sparklineButton_;
    EQSparklineView* sparkline_;
};

} // namespace tavrix
