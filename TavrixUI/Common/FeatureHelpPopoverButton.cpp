/*
 * Draws a round help button and opens a pop-up with a title, a text, a legend and a tip. The
 * setters only store what the pop-up will show; each opening builds a new widget tree from the
 * stored content, accent and palette, sizes it, places it beside the button and keeps it on the
 * screen. The pop-up deletes itself on closing, and the button learns of this through an event
 * filter, which keeps its presented flag right whichever way the pop-up goes. That flag also
 * decides what the next click does and how the button looks.
 */
#include "TavrixUI/Common/FeatureHelpPopoverButton.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Common/FocusBubbleGlyph.hpp"
#include "TavrixUI/Common/RoundedWindowForm.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

constexpr double headingInkRed = 0.06, headingInkGreen = 0.075, headingInkBlue = 0.105;

// Blends all four channels, alpha included: 0 gives the first colour, 1 the second, and alphas of
// 0.8 and 1 meet at 0.9 halfway. `t` is not clamped, so it has to lie between 0 and 1.
QColor mix(const QColor& a, const QColor& b, double t) {
    auto lerp = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}

QLabel* textLabel(const std::string& text, const QFont& font, const PaletteColor& color, bool wrap, QWidget* parent,
                  const char* name) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setObjectName(name);
    label->setFont(font);
    // Otherwise the label guesses the format, and a text that looks like markup would be rendered
    // as such.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, toQColor(color));
    label->setPalette(pal);
    return label;
}

QLabel* symbolLabel(std::string_view symbol, double size, const PaletteColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    const double ratio = parent->devicePixelRatioF();
    // Rendered in device pixels and then marked with the ratio, so the symbol stays sharp: a size
    // of 11.5 at a ratio of 2 is an image of 23 pixels shown at 11.5 points, in a label rounded up
    // to 12.
    QImage img = SymbolCatalog::image(symbol, static_cast<int>(std::ceil(size * ratio)), toQColor(color));
    img.setDevicePixelRatio(ratio);
    label->setPixmap(QPixmap::fromImage(img));
    label->setFixedSize(static_cast<int>(std::ceil(size)), static_cast<int>(std::ceil(size)));
    return label;
}

/// The pop-up's own surface: an opaque rounded panel, its window cut to it where the palette's
/// opaque forms stand for a display without translucency.
class PopoverSurface final : public QWidget {
public:
    PopoverSurface(const ThemePalette& palette, QWidget* origin)
        : QWidget(origin, Qt::Popup), palette_(palette), origin_(origin) {
        // Leaves the pixels outside the rounded corners see-through.
        setAttribute(Qt::WA_TranslucentBackground);
        // close() frees the surface, so nothing is kept for the next opening.
        setAttribute(Qt::WA_DeleteOnClose);
    }

    static constexpr double cornerRadius = 10;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The form follows the size, so it has to be renewed at each resize.
        applyRoundedWindowForm(*this, QRectF(rect()), cornerRadius, palette_.reduceTransparency);
    }

    void mousePressEvent(QMouseEvent* event) override {
        // A click on the button that opened it only closes it; replayed, it would open it again.
        const QPoint at = event->globalPosition().toPoint();
        if (!rect().contains(event->pos()) && origin_ &&
            QRect(origin_->mapToGlobal(QPoint(0, 0)), origin_->size()).contains(at))
            setAttribute(Qt::WA_NoMouseReplay);
        // The base class closes a pop-up that is pressed outside its own rectangle, so the replay
        // attribute has to be set before this call.
        QWidget::mousePressEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Half a point in, so the border of width 1 lies wholly inside the window.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
        // The fill is taken from a copy of the palette with its last field set to true, while the
        // border keeps the palette as given.
        const ThemePalette opaque{palette_.scheme, palette_.themeMode, true};
        // In a cut window the fill reaches the cut, or the round's soft edge would blend with black.
        if (palette_.reduceTransparency)
            p.fillRect(rect(), toQColor(opaque.windowFill()));
        else
            p.fillPath(path, toQColor(opaque.windowFill()));
        p.strokePath(path, QPen(toQColor(palette_.panelStroke()), 1));
    }

private:
    ThemePalette palette_;
    QPointer<QWidget> origin_;
};

/// One legend badge: the focus glyph or the icon, then the text, on a capsule.
class LegendBadge final : public QWidget {
public:
    LegendBadge(const FeatureHelpLegendRow& row, QWidget* parent)
        : QWidget(parent), parts_(FeatureHelpBadgeParts::of(row)), background_(row.badgeBackground),
          foreground_(row.badgeForeground) {
        // The name and the properties let the badge's parts be read from outside, though they are
        // only painted and have no child widgets.
        setObjectName("badge");
        setProperty("focusGlyph", parts_.focusGlyph);
        setProperty("badgeIcon", QString::fromStdString(parts_.icon.value_or("")));
        setProperty("badgeText", QString::fromStdString(parts_.text.value_or("")));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Has to add up what paintEvent() draws: the glyph, or the icon if there is no glyph, then the
    // text. A glyph of 8.5, a gap of 2.5 and a text of 20 make 31, plus 5 on either side 41.
    QSize sizeHint() const override {
        double w = 0;
        int parts = 0;
        if (parts_.focusGlyph) w += glyphSize, ++parts;
        else if (parts_.icon) w += iconSize, ++parts;
        if (parts_.text) w += QFontMetricsF(textFont()).horizontalAdvance(QString::fromStdString(*parts_.text)), ++parts;
        if (parts > 1) w += spacing;
        // Glyph and line height both count even when one is absent, so all badges come out equally
        // high.
        const double h = std::max(glyphSize, QFontMetricsF(textFont()).height());
        return {static_cast<int>(std::ceil(w + 10)), static_cast<int>(std::ceil(h + 4))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath capsule = capsulePath(QRectF(rect()), CapsuleEnds::halfHeight);
        // The gradient has fixed colours and takes the place of the row's background; the row's
        // foreground is used either way.
        if (parts_.gradientFill) {
            QLinearGradient g(0, 0, width(), 0);
            g.setColorAt(0, QColor::fromRgbF(0.48f, 0.22f, 0.86f));
            g.setColorAt(1, QColor::fromRgbF(0.10f, 0.46f, 0.86f));
            p.fillPath(capsule, g);
        } else {
            p.fillPath(capsule, toQColor(background_));
        }
        const QColor fg = toQColor(foreground_);
        double x = 5;
        const double midY = height() / 2.0;
        if (parts_.focusGlyph) {
            FocusBubbleGlyph::paint(p, QPointF(x + glyphSize / 2, midY), glyphSize, true, fg);
            x += glyphSize + spacing;
        } else if (parts_.icon) {
            SymbolCatalog::paint(p, QRectF(x, midY - iconSize / 2, iconSize, iconSize), *parts_.icon, fg);
            x += iconSize + spacing;
        }
        if (parts_.text) {
            p.setFont(textFont());
            p.setPen(fg);
            // The area runs to the badge's edge, over the trailing padding, so a rounding
            // difference cannot clip the text.
            p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromStdString(*parts_.text));
        }
    }

private:
    static constexpr double glyphSize = 8.5, iconSize = 8, spacing = 2.5;
    static QFont textFont() { return uiFont(8.5, QFont::Bold); }

    FeatureHelpBadgeParts parts_;
    PaletteColor background_, foreground_;
};

/// The tip box: a rounded rectangle tinted with the feature's accent.
class TipBox final : public QWidget {
public:
    TipBox(const PaletteColor& accent, bool light, QWidget* parent) : QWidget(parent), accent_(accent), light_(light) {
        setObjectName("tipBox");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Half the border's width of 0.65, to keep the stroke inside the box.
        path.addRoundedRect(QRectF(rect()).adjusted(0.325, 0.325, -0.325, -0.325), 7, 7);
        // A translucent tint, so the panel's own fill shows through; it is a little stronger when
        // the palette is not light.
        p.fillPath(path, toQColor(accent_.opacity(light_ ? 0.08 : 0.11)));
        p.strokePath(path, QPen(toQColor(accent_.opacity(0.22)), 0.65));
    }

private:
    PaletteColor accent_;
    bool light_;
};

} // namespace

FeatureHelpPopoverButton::FeatureHelpPopoverButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    // Qt repaints the widget when the pointer enters or leaves, so the filled symbol shows at
    // once, without waiting for the fade.
    setAttribute(Qt::WA_Hover);
    setFixedSize(16, 16);
    connect(this, &QAbstractButton::clicked, this, [this] { toggle(); });
}

// The surface is a child of the button and would otherwise be deleted by the base class, after
// this class's members are gone. The filter comes off first because deleting a visible pop-up
// hides it, and that event would call back into a button being destroyed.
FeatureHelpPopoverButton::~FeatureHelpPopoverButton() {
    if (popover_) {
        popover_->removeEventFilter(this);
        delete popover_.data();
    }
}

// Read at the next opening; a pop-up already open keeps its text. The accent and palette setters
// likewise repaint only the button.
void FeatureHelpPopoverButton::setContent(FeatureHelpContent content) { content_ = std::move(content); }

void FeatureHelpPopoverButton::setAccent(const PaletteColor& accent) {
    accent_ = accent;
    update();
}

void FeatureHelpPopoverButton::setThemePalette(const ThemePalette& palette) {
    palette_ = palette;
    update();
}

void FeatureHelpPopoverButton::setAccessibilityLabelText(const std::string& text) {
    setAccessibleNameIfChanged(*this, QString::fromStdString(text));
    setToolTip(QString::fromStdString(text));
}

void FeatureHelpPopoverButton::setHovered(bool hovered) {
    // A repeated call must not start the fade again from its beginning.
    if (state_.isHovered == hovered) return;
    state_.isHovered = hovered;
    hoverFade_.fadeTo(hovered ? 1.0 : 0.0, hoverAnimationSeconds);
}

void FeatureHelpPopoverButton::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void FeatureHelpPopoverButton::leaveEvent(QEvent* event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void FeatureHelpPopoverButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The symbol's shape switches at once, while the colour fades.
    const bool filled = state_.isHovered || state_.isPresented;
    // An open popover keeps the hovered look whatever the pointer does.
    const double t = state_.isPresented ? 1.0 : hoverFade_.progress();
    const QColor color = mix(toQColor(palette_.faintInk().opacity(0.84)), toQColor(accent_), t);
    SymbolCatalog::paint(p, QRectF(1.5, 1.5, 13, 13), filled ? "questionmark.circle.fill" : "questionmark.circle",
                         color);
}

bool FeatureHelpPopoverButton::hitButton(const QPoint& pos) const {
    // The half point moves from the pixel's corner to its middle, which makes the circle
    // symmetric. Pixel (0, 7) lies (-7.5, -0.5) from the centre, 56.5 squared against 64, and
    // counts; (1, 1) gives 84.5 and does not.
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - QRectF(rect()).center();
    const double r = width() / 2.0;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

void FeatureHelpPopoverButton::toggle() {
    if (state_.isPresented)
        closePopover();
    else
        openPopover();
}

// Closing also hides the pop-up, so the event filter clears the flag as well; setting it here
// covers the case where there is no pop-up left.
void FeatureHelpPopoverButton::closePopover() {
    if (popover_) popover_->close();
    state_.isPresented = false;
    update();
}

// Builds the whole pop-up, sized to its text but neither placed nor shown. Sections the content
// lacks are left out altogether, so they leave no gap in the column.
QWidget* FeatureHelpPopoverButton::buildPopover() {
    auto* surface = new PopoverSurface(palette_, this);
    surface->setObjectName("featureHelpPopover");
    auto* frame = new QVBoxLayout(surface);
    frame->setContentsMargins(0, 0, 0, 0);
    // A text taller than the screen scrolls inside the pop-up instead of running off it.
    auto* scroll = new QScrollArea(surface);
    scroll->setObjectName("featureHelpScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the content follow the viewport's width, which the wrapping labels need to find their
    // lines.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Shown only when the text is taller than the screen: a bar that comes and goes with the
    // wrapping would narrow a text that fits.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet("QScrollArea { background: transparent; }");
    scroll->viewport()->setAutoFillBackground(false);
    frame->addWidget(scroll);
    // Without a parent until setWidget() below hands it over to the scroll area, which then owns
    // it.
    auto* content = new QWidget;
    content->setObjectName("featureHelpContent");
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    const PaletteColor headingInk = palette_.adaptiveInk(headingInkRed, headingInkGreen, headingInkBlue);
    // These flags guard the optional texts: body and tip are dereferenced below without another
    // check, so a flag may be set only when its text is there.
    const FeatureHelpSections sections = FeatureHelpSections::of(content_);

    auto* header = new QWidget(content);
    header->setObjectName("header");
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(6);
    headerRow->addWidget(symbolLabel(content_.systemImage, 11.5, accent_, header));
    headerRow->addWidget(textLabel(content_.title, uiFont(11.5, QFont::Bold), headingInk, false, header, "title"));
    // Takes up the spare width, so symbol and title stay together at the leading side.
    headerRow->addStretch();
    column->addWidget(header);

    if (sections.body)
        column->addWidget(textLabel(*content_.bodyText, uiFont(10.5), palette_.primaryInk(), true, content, "body"));

    if (sections.legend) {
        auto* legend = new QWidget(content);
        legend->setObjectName("legend");
        auto* rows = new QVBoxLayout(legend);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(7);
        for (const FeatureHelpLegendRow& r : content_.legendRows) {
            auto* row = new QWidget(legend);
            row->setObjectName(QString::fromStdString("legendRow:" + r.id));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(7);
            auto* badgeHolder = new QVBoxLayout;
            // The point at the top lowers the badge slightly against the label's first line, and
            // the stretch below keeps it there when the detail wraps over several lines.
            badgeHolder->setContentsMargins(0, 1, 0, 0);
            badgeHolder->addWidget(new LegendBadge(r, row));
            badgeHolder->addStretch();
            line->addLayout(badgeHolder);
            auto* texts = new QVBoxLayout;
            texts->setContentsMargins(0, 0, 0, 0);
            texts->setSpacing(1);
            texts->addWidget(textLabel(r.label, uiFont(10.5, QFont::Bold), headingInk, true, row, "legendLabel"));
            texts->addWidget(textLabel(r.detail, uiFont(10), palette_.mutedInk(), true, row, "legendDetail"));
            // The stretch factor gives the texts all the width the badge leaves.
            line->addLayout(texts, 1);
            rows->addWidget(row);
        }
        column->addWidget(legend);
    }

    if (sections.tipBox) {
        auto* box = new TipBox(accent_, palette_.isLightAppearance(), content);
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(8, 6, 8, 6);
        inner->setSpacing(3);
        // The box can stand without its heading and then holds only the tip.
        if (sections.tipHeading) {
            auto* heading = new QWidget(box);
            heading->setObjectName("tipHeading");
            auto* headingRow = new QHBoxLayout(heading);
            headingRow->setContentsMargins(0, 0, 0, 0);
            headingRow->setSpacing(4);
            headingRow->addWidget(symbolLabel("lightbulb.fill", 9, accent_, heading));
            headingRow->addWidget(
                textLabel(sections.tipHeadingText, uiFont(8.5, QFont::Bold), accent_, false, heading, "tipTitle"));
            headingRow->addStretch();
            inner->addWidget(heading);
        }
        inner->addWidget(
            textLabel(*content_.whenToUseTip, uiFont(9.5, QFont::Medium), palette_.mutedInk(), true, box, "tipText"));
        column->addWidget(box);
    }
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget fills it; the surface draws the panel
    // The whole text at the fixed width; openPopover caps it at the screen.
    surface->setFixedSize(popoverWidth, column->totalHeightForWidth(popoverWidth));
    return surface;
}

// The order matters: the filter is in place before the pop-up can be hidden, the height is capped
// before the position is worked out from it, and the position is set before show(), so the pop-up
// does not appear elsewhere and jump.
void FeatureHelpPopoverButton::openPopover() {
    QWidget* surface = buildPopover();
    popover_ = surface;
    surface->installEventFilter(this);
    const QRect button(mapToGlobal(QPoint(0, 0)), size());
    // A few points off the screen's edges, where a platform may still add its frame.
    const QRect room = screen() ? screen()->availableGeometry().adjusted(4, 4, -4, -4) : QRect();
    if (!room.isEmpty() && surface->height() > room.height()) {
        surface->setFixedHeight(room.height());
        // The bar is switched on only together with the cap: a text 1100 high in a room of 1032
        // gets a pop-up of 1032 and scrolls.
        if (auto* scroll = surface->findChild<QScrollArea*>("featureHelpScroll"))
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    const QSize s = surface->size();
    QPoint at;
    // The edge named is the pop-up's own, the one facing the button: `top` puts the pop-up below
    // it, `leading` to its right. QRect's bottom() and right() name the last pixel inside, hence
    // the + 1: a button 16 high at 100 ends at 115, and the pop-up starts at 116.
    switch (arrowEdge_) {
    case PopoverArrowEdge::top: at = {button.center().x() - s.width() / 2, button.bottom() + 1}; break;
    case PopoverArrowEdge::bottom: at = {button.center().x() - s.width() / 2, button.top() - s.height()}; break;
    case PopoverArrowEdge::leading: at = {button.right() + 1, button.center().y() - s.height() / 2}; break;
    case PopoverArrowEdge::trailing: at = {button.left() - s.width(), button.center().y() - s.height() / 2}; break;
    }
    if (!room.isEmpty()) {
        // Pushes the pop-up back inside the room: with a room from 4 to 1915 and a width of 300, a
        // position of 1800 becomes 1616. The inner max() keeps the upper bound from falling below
        // the lower one, which std::clamp does not allow; a pop-up larger than the room then
        // starts at its left or top edge.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - s.width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - s.height())));
    }
    surface->move(at);
    state_.isPresented = true;
    surface->show();
    update();
}

// Only watches, for the pop-up's Hide, and passes the event on. Without it the flag would stay set
// after a dismissal, and the next click would close nothing instead of opening.
bool FeatureHelpPopoverButton::eventFilter(QObject* watched, QEvent* event) {
    // The system's dismissal (a click elsewhere, Escape) hides the pop-up.
    if (watched == popover_.data() && event->type() == QEvent::Hide) {
        state_.isPresented = false;
        update();
    }
    return QAbstractButton::eventFilter(watched, event);
}

void setFeatureHelp(FeatureHelpPopoverButton& button, const FeatureHelpContent& content, const PaletteColor& accent,
                    const ThemePalette& palette, PopoverArrowEdge edge, AppLanguage lang) {
    button.setContent(content);
    button.setAccent(accent);
    button.setThemePalette(palette);
    // The spoken name and the tool tip are formatted from the content's title, so a new title
    // needs this whole call and not setContent() alone.
    button.setAccessibilityLabelText(formatLocalized(L10nKey::helpAccessibilityFormat, lang, content.title));
    button.setArrowEdge(edge);
}

// Builds the content from localized keys and passes it to the overload above. The tip's heading is
// the same label for every feature, and no legend rows are filled in.
void setFeatureHelp(FeatureHelpPopoverButton& button, L10nKey title, L10nKey body, L10nKey tip, const std::string& symbol,
                    const PaletteColor& accent, const ThemePalette& palette, PopoverArrowEdge edge, AppLanguage lang) {
    FeatureHelpContent help;
    help.title = L10n::tr(title, lang);
    help.bodyText = L10n::tr(body, lang);
    help.whenToUseTitle = L10n::tr(L10nKey::helpWhenToUseLabel, lang);
    help.whenToUseTip = L10n::tr(tip, lang);
    help.systemImage = symbol;
    setFeatureHelp(button, help, accent, palette, edge, lang);
}

} // namespace tavrix
