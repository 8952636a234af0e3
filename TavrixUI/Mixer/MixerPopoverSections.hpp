#pragma once
// The popover's header (device pill, layout button, gear pill), the expanded mixer's header row
// (apps title, count, help, ducking badge, reset-all, mixer capsule) and its banners. Each is
// rebuilt by the popover from the store; every press ends in a store operation.
// Main thread only.

#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"
#include "TavrixUI/Mixer/Model/MixerPopoverModel.hpp"

#include <QWidget>

#include <functional>
#include <optional>

namespace tavrix {

class FeatureHelpPopoverButton;
class GlassMenuPill;
class TextLine;

/// The dot and the word of the mixer's state on a capsule, green while it is active.
ButtonLook statusDotLook(bool active, double textSize, double paddingX, double paddingY,
                         const ThemePalette& palette, const std::string& text);
/// A drawn button for `statusDotLook`, sized by its content.
DrawnButton* statusDotCapsule(QWidget* parent);

/// A banner row: a symbol or the focus glyph, a message, an optional small badge, and an
/// optional capsule button, on a rounded tinted surface.
class MixerBanner final : public QWidget {
public:
    struct Look {
        std::string symbol;
        bool focusGlyph = false;
        double symbolSize = 10.5;
        PaletteColor symbolInk;
        std::string message;
        double messageSize = 9.5;
        PaletteColor messageInk;
        bool wraps = false;
        std::optional<std::string> badge;
        PaletteColor badgeInk, badgeFill;
        std::optional<std::string> buttonTitle;
        PaletteColor buttonInk, buttonFill;
        std::optional<PaletteColor> buttonFillEnd;
        double buttonPaddingX = 7;
        PaletteColor fill, stroke;
        std::optional<PaletteColor> strokeEnd;
        double strokeWidth = 0.8;
        double radius = 8;
        double paddingX = 8, paddingY = 5;
    };

    explicit MixerBanner(QWidget* parent = nullptr);
    void setLook(const Look& look);
    const Look& look() const { return look_; }
    std::function<void()> onButton;
    QAbstractButton* button() const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return look_.wraps; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF buttonRect() const;
    double buttonWidth() const;

    Look look_;
    DrawnButton* button_;
};

MixerBanner::Look soloBannerLook(const std::string& name, const EQStore& store, const ThemePalette& palette);
MixerBanner::Look focusBannerLook(const std::string& name, const EQStore& store, const ThemePalette& palette);
MixerBanner::Look pausedBannerLook(const EQStore& store, const ThemePalette& palette);
/// The exclusive or surround bypass banner, none in every other engine state.
std::optional<MixerBanner::Look> engineBannerLook(const EQStore& store, const ThemePalette& palette);

class MixerPopoverHeader final : public QWidget {
public:
    MixerPopoverHeader(EQStore& store, QWidget* parent = nullptr);
    void refresh(const ThemePalette& palette, bool reduceTransparency);
    void setCallbacks(const MixerPopoverModel::PopoverCallbacks* callbacks) { callbacks_ = callbacks; }
    GlassMenuPill* devicePill() const { return devicePill_; }
    GlassMenuPill* gearPill() const { return gearPill_; }

private:
    EQStore& store_;
    const MixerPopoverModel::PopoverCallbacks* callbacks_ = nullptr;
    GlassMenuPill* devicePill_;
    QWidget* deviceLabel_;
    DrawnButton* layout_;
    GlassMenuPill* gearPill_;
    QWidget* gearLabel_;
};

class MixerSectionHeader final : public QWidget {
public:
    MixerSectionHeader(EQStore& store, QWidget* parent = nullptr);
    void refresh(const ThemePalette& palette);
    DrawnButton* capsule() const { return capsule_; }
    DrawnButton* resetAll() const { return resetAll_; }
    DrawnButton* duckingBadge() const { return ducking_; }
    DrawnButton* count() const { return count_; }

private:
    EQStore& store_;
    TextLine* title_;
    DrawnButton* count_;
    FeatureHelpPopoverButton* help_;
    DrawnButton* ducking_;
    DrawnButton* resetAll_;
    DrawnButton* capsule_;
};

} // namespace tavrix
