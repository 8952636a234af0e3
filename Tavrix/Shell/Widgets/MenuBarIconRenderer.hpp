#pragma once
// Draws the status-item glyphs with QPainter, snapped to the device pixels of the painter's
// scale, and keeps each glyph once for the whole run. Main thread (the toolkit's rule).

#include "Tavrix/Shell/MenuBarIconGeometry.hpp"

#include <QImage>
#include <QPainter>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace tavrix::MenuBarIconRenderer {

/// Both draw into `painter` in points, origin bottom left, y up (as `pointTransform` sets up);
/// false and nothing drawn without an active painter.
bool drawMixerIcon(QPainter* painter, MixerVariant variant);
bool drawEQIcon(QPainter* painter, bool active);

/// Maps the 18 × 18 point canvas onto an image of 18·scale pixels, flipping y.
QTransform pointTransform(int scale);
/// A transparent image of the glyph at a device scale.
QImage renderMixerIcon(MixerVariant variant, int scale);
QImage renderEQIcon(bool active, int scale);

} // namespace tavrix::MenuBarIconRenderer

namespace tavrix {

/// One glyph, drawn anew for each device scale it is asked for and kept.
class MenuBarIcon {
public:
    MenuBarIcon(std::optional<MenuBarIconRenderer::MixerVariant> mixer, bool eqActive, bool isTemplate);

    bool isTemplate() const { return isTemplate_; }
    const std::string& accessibilityDescription() const { return accessibilityDescription_; }
    void setAccessibilityDescription(std::string text) { accessibilityDescription_ = std::move(text); }
    const QImage& image(int scale);

private:
    std::optional<MenuBarIconRenderer::MixerVariant> mixer_;
    bool eqActive_;
    bool isTemplate_;
    std::string accessibilityDescription_;
    std::map<int, QImage> images_;
};

/// The mixer glyphs by variant (at most seven) and the two equalizer glyphs, created on first use.
class MenuBarIconCache {
public:
    /// `mixerDescription` is the accessibility text a new mixer glyph starts with;
    /// `eqDescription` that of the equalizer glyphs.
    MenuBarIconCache(std::string mixerDescription, std::string eqDescription);

    MenuBarIcon& mixerIcon(MenuBarIconRenderer::MixerVariant variant);
    MenuBarIcon& eqIcon(bool active);
    std::size_t mixerIconCount() const { return mixer_.size(); }

private:
    std::string mixerDescription_;
    std::string eqDescription_;
    std::unordered_map<MenuBarIconRenderer::MixerVariant, std::unique_ptr<MenuBarIcon>,
                       MenuBarIconRenderer::MixerVariantHash>
        mixer_;
    std::unique_ptr<MenuBarIcon> eqActive_;
    std::unique_ptr<MenuBarIcon> eqBypass_;
};

} // namespace tavrix
