#pragma once
// The small question-mark button beside a feature's controls; a click opens a 240-wide pop-up
// that explains the feature (title, paragraph, legend of badges, tip box), placed against the
// button on the given edge. A click elsewhere or Escape closes it. With the palette's opaque
// forms (also a display without a compositor) its window is cut to the rounded panel. Texts come
// localized from the caller. Main thread only.

#include "TavrixUI/Common/Model/FeatureHelp.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixShared/Localization/L10nKey.hpp"

#include <QAbstractButton>
#include <QPointer>

namespace tavrix {

/// The popover's side that points at the button.
enum class PopoverArrowEdge { top, leading, bottom, trailing };

struct FeatureHelpPopoverState {
    bool isPresented = false;
    bool isHovered = false;
};

class FeatureHelpPopoverButton final : public QAbstractButton {
    Q_OBJECT

public:
    /// The ease of the hover change; tests set it to 0.
    static inline double hoverAnimationSeconds = 0.12;
    static constexpr int popoverWidth = 240;

    explicit FeatureHelpPopoverButton(QWidget* parent = nullptr);
    ~FeatureHelpPopoverButton() override;

    void setContent(FeatureHelpContent content);
    void setAccent(const PaletteColor& accent);
    void setThemePalette(const ThemePalette& palette);
    /// The accessible name and the tooltip.
    void setAccessibilityLabelText(const std::string& text);
    void setArrowEdge(PopoverArrowEdge edge) { arrowEdge_ = edge; }

    const FeatureHelpPopoverState& uiState() const { return state_; }
    /// The open pop-up, or null.
    QWidget* popover() const { return popover_; }
    /// How far the icon has turned to its hovered look, 0 to 1.
    double hoverProgress() const { return hoverFade_.progress(); }

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    /// A circular hit shape.
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggle();
    void openPopover();
    void closePopover();
    void setHovered(bool hovered);
    QWidget* buildPopover();

    FeatureHelpContent content_;
    PaletteColor accent_{0.26, 0.80, 1.0, 1};
    ThemePalette palette_;
    PopoverArrowEdge arrowEdge_ = PopoverArrowEdge::top;
    FeatureHelpPopoverState state_;
    QPointer<QWidget> popover_;
    HoverFade hoverFade_{*this, [this] { update(); }, QEasingCurve::InOutQuad};
};

/// Fills a feature's help button: its content, accent, palette, the accessible name from the
/// content's title, and the edge the pop-up opens on.
void setFeatureHelp(FeatureHelpPopoverButton& button, const FeatureHelpContent& content, const PaletteColor& accent,
                    const ThemePalette& palette, PopoverArrowEdge edge, AppLanguage lang);
/// The same for a feature with title, paragraph and tip of the given keys, no legend.
void setFeatureHelp(FeatureHelpPopoverButton& button, L10nKey title, L10nKey body, L10nKey tip, const std::string& symbol,
                    const PaletteColor& accent, const ThemePalette& palette, PopoverArrowEdge edge, AppLanguage lang);

} // namespace tavrix
