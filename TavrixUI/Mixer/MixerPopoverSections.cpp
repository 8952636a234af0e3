/*
 * Builds the popover's banners, its two header rows and the status capsule. Free functions turn
 * the store's state and the palette into plain look values; MixerBanner measures and paints such a
 * look, while a faceless child button takes the presses. The header rows create their children and
 * handlers once, in the constructor, and refresh() then reads the store and pushes new texts,
 * colours and visibility into them. Presses go the other way, straight to the store or to the
 * owner's callback. Neither header subscribes to the store here, so a change shows once refresh()
 * is called again.
 */
#include "TavrixUI/Mixer/MixerPopoverSections.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/FeatureHelpPopoverButton.hpp"
#include "TavrixUI/Common/FocusBubbleGlyph.hpp"
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Mixer/MixerControls.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavrix {

namespace M = MixerPopoverModel;

namespace {

// Ends of the focus button's gradient. They are fixed and not taken from the palette, so they are
// the same in every theme.
const PaletteColor focusStart{0.48, 0.22, 0.86, 1};
const PaletteColor focusEnd{0.10, 0.46, 0.86, 1};

// Without an end colour the brush is solid. With one, the gradient runs from the left to the right
// edge of r, so r must be the bounds of the shape being painted for both ends to show.
QBrush gradientOr(const QRectF& r, const PaletteColor& start, const std::optional<PaletteColor>& end) {
    if (!end) return QBrush(toQColor(start));
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, toQColor(start));
    g.setColorAt(1, toQColor(*end));
    return QBrush(g);
}

} // namespace

// The caller picks a text that fits `active`; nothing here ties the two together. Only the
// inactive capsule sets a stroke, to go with its warning fill and ink.
ButtonLook statusDotLook(bool active, double textSize, double paddingX, double paddingY,
                         const ThemePalette& palette, const std::string& text) {
    ButtonLook l = ButtonLook::labelled(QString::fromStdString(text), uiFont(textSize, QFont::DemiBold))
                       .padded(paddingX, paddingY);
    l.dot = active ? palette.accentGreen() : palette.accentOrange();
    l.ink = active ? palette.accentGreen() : palette.warningInk();
    l.fill = active ? StandardColors::green.withAlpha(0.14) : palette.warningFill();
    if (!active) {
        l.stroke = palette.warningStroke();
        l.strokeWidth = 0.7;
    }
    l.tracedOutline = true;
    l.outlineInset = 0.35;
    l.focusStroke = palette.accentBlue().opacity(0.75);
    l.leading = true;
    l.hit = ButtonHit::frame;
    return l.steady();
}

// The parent owns the capsule. It comes without a look, so the caller has to set one, as
// MixerSectionHeader::refresh() does with statusDotLook(). Unsetting the cursor makes it show its
// parent's.
DrawnButton* statusDotCapsule(QWidget* parent) {
    auto* capsule = new DrawnButton(parent);
    capsule->unsetCursor();
    capsule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return capsule;
}

// The child button exists to take presses; paintEvent() draws what is seen. Both take their place
// from buttonRect(), which keeps the painted capsule and the pressable area together.
MixerBanner::MixerBanner(QWidget* parent) : QWidget(parent), button_(new DrawnButton(this)) {
    // The banner paints the button's face.
    button_->setLook(ButtonLook::faceless());
    button_->setCursor(Qt::ArrowCursor);
    // onButton is read at each press, so the owner may set or replace it at any time after
    // construction; while it is empty a press does nothing.
    QObject::connect(button_, &QAbstractButton::clicked, this, [this] {
        if (onButton) onButton();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QAbstractButton* MixerBanner::button() const { return button_; }

void MixerBanner::setLook(const Look& look) {
    look_ = look;
    button_->setVisible(look_.buttonTitle.has_value());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Only a wrapping message makes the height depend on the width. Without the flag a layout
    // would not ask heightForWidth(), and a second line would get no room.
    policy.setHeightForWidth(look_.wraps);
    setSizePolicy(policy);
    updateGeometry();
    // Called by hand because a new title or padding moves the button even when the banner keeps
    // its size, and Qt then sends no resize event. The handler must go on ignoring its argument,
    // which is null here.
    resizeEvent(nullptr);
    update();
}

// A title 40 px wide with a padding of 7.5 gives 55. Without a title it is 0, so heightForWidth()
// can subtract it in either case.
double MixerBanner::buttonWidth() const {
    if (!look_.buttonTitle) return 0;
    const QFontMetricsF fm(uiFont(9.5, QFont::DemiBold));
    return fm.horizontalAdvance(QString::fromStdString(*look_.buttonTitle)) + 2 * look_.buttonPaddingX;
}

// Placed against the right padding and centred in the height: in a banner 400 px wide with a
// padding of 10, a button of 55 starts at 335.
QRectF MixerBanner::buttonRect() const {
    const double w = buttonWidth();
    const double h = QFontMetricsF(uiFont(9.5, QFont::DemiBold)).height() + 4;
    return QRectF(width() - look_.paddingX - w, (height() - h) / 2, w, h);
}

// The height is worked out for the present width, or for 400 while the banner has none.
QSize MixerBanner::sizeHint() const { return {200, heightForWidth(width() > 0 ? width() : 400)}; }

int MixerBanner::heightForWidth(int width) const {
    const QFontMetricsF fm(uiFont(look_.messageSize, QFont::DemiBold));
    double lines = 1;
    if (look_.wraps) {
        // What the paddings, symbol, gaps and button leave for the text: 300 wide with padding 10,
        // symbol 11 and a button of 55 leaves 300 - 20 - 11 - 7 - 55 - 8 = 199, so a message of
        // 420 px counts as 3 lines. The floor of 40 keeps the divisor positive in a very narrow
        // banner.
        const double room = std::max(40.0, width - 2 * look_.paddingX - look_.symbolSize - 7 - buttonWidth() - 8);
        lines = std::max(1.0, std::ceil(fm.horizontalAdvance(QString::fromStdString(look_.message)) / room));
    }
    // The content is at least 18 px high, so with a vertical padding of 6.5 a single small line
    // makes a banner of 31.
    return static_cast<int>(std::ceil(2 * look_.paddingY + std::max(fm.height() * lines, 18.0)));
}

void MixerBanner::resizeEvent(QResizeEvent*) { button_->setGeometry(buttonRect().toAlignedRect()); }

void MixerBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = look_.strokeWidth;
    // A stroke is centred on its path, so the body is drawn in by half its width; otherwise the
    // outer half would be cut off at the widget's edge.
    const QRectF body = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    const QPainterPath shape = roundedPath(body, look_.radius);
    p.fillPath(shape, toQColor(look_.fill));
    p.strokePath(shape, QPen(gradientOr(body, look_.stroke, look_.strokeEnd), w));
    double x = look_.paddingX;
    const double s = look_.symbolSize;
    if (look_.focusGlyph)
        FocusBubbleGlyph::paint(p, QPointF(x + s / 2, height() / 2.0), s, true, toQColor(look_.symbolInk));
    else
        SymbolCatalog::paint(p, QRectF(x, (height() - s) / 2, s, s), look_.symbol, toQColor(look_.symbolInk));
    x += s + 6;
    // Without a title an empty rect at the right padding takes the button's place, so the
    // message's limit is found the same way: 300 wide with padding 10 gives 290, and 286 after the
    // gap.
    const QRectF button = look_.buttonTitle ? buttonRect() : QRectF(width() - look_.paddingX, 0, 0, 0);
    double right = button.left() - 4;
    QFont badgeFont = uiFont(8.5, QFont::DemiBold);
    double badgeWidth = 0;
    if (look_.badge) badgeWidth = QFontMetricsF(badgeFont).horizontalAdvance(QString::fromStdString(*look_.badge)) + 10;
    p.setFont(uiFont(look_.messageSize, QFont::DemiBold));
    p.setPen(toQColor(look_.messageInk));
    // The badge and its gap of 6 are taken off first, so that a long message is cut short and
    // leaves them room. The lower bound of 0 covers a banner too narrow for any text.
    const QRectF messageRect(x, look_.paddingY, std::max(0.0, right - x - (badgeWidth > 0 ? badgeWidth + 6 : 0)),
                             height() - 2 * look_.paddingY);
    const QString message = QString::fromStdString(look_.message);
    if (look_.wraps)
        p.drawText(messageRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, message);
    else
        p.drawText(messageRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(p.font()).elidedText(message, Qt::ElideRight, messageRect.width()));
    if (look_.badge) {
        // The badge follows the end of the text and not the edge of its rect: from x 30, a message
        // of 120 px in a rect of 200 puts it at 156. A longer message counts as 200. This must be
        // measured before badgeFont is set, while the painter still has the message's font.
        const double bx = messageRect.left() +
                          std::min(messageRect.width(), QFontMetricsF(p.font()).horizontalAdvance(message)) + 6;
        const double bh = QFontMetricsF(badgeFont).height() + 2;
        const QRectF badge(bx, (height() - bh) / 2, badgeWidth, bh);
        p.fillPath(roundedPath(badge, bh / 2), toQColor(look_.badgeFill));
        p.setFont(badgeFont);
        p.setPen(toQColor(look_.badgeInk));
        p.drawText(badge, Qt::AlignCenter, QString::fromStdString(*look_.badge));
    }
    if (look_.buttonTitle) {
        p.fillPath(roundedPath(button, button.height() / 2), gradientOr(button, look_.buttonFill, look_.buttonFillEnd));
        // This is the font buttonWidth() and buttonRect() measure with; change all three together,
        // or the title no longer fits its capsule.
        p.setFont(uiFont(9.5, QFont::DemiBold));
        p.setPen(toQColor(look_.buttonInk));
        p.drawText(button, Qt::AlignCenter, QString::fromStdString(*look_.buttonTitle));
    }
}

// A light appearance gets a darker yellow for the symbol and a stronger fill, 0.18 against 0.12;
// the button keeps the same yellow in both.
MixerBanner::Look soloBannerLook(const std::string& name, const EQStore& store, const ThemePalette& palette) {
    const AppLanguage lang = store.language();
    const bool light = palette.isLightAppearance();
    MixerBanner::Look l;
    l.symbol = "headphones";
    l.symbolInk = light ? PaletteColor{0.65, 0.45, 0.0, 1} : StandardColors::yellow;
    l.message = formatLocalized(L10nKey::appSoloActiveBanner, lang, name);
    l.messageInk = palette.primaryInk();
    l.buttonTitle = L10n::tr(L10nKey::clearSoloShort, lang);
    l.buttonInk = PaletteColor::black(0.88);
    l.buttonFill = StandardColors::yellow;
    l.fill = StandardColors::yellow.withAlpha(light ? 0.18 : 0.12);
    l.stroke = StandardColors::yellow.withAlpha(0.42);
    return l;
}

MixerBanner::Look focusBannerLook(const std::string& name, const EQStore& store, const ThemePalette& palette) {
    const AppLanguage lang = store.language();
    MixerBanner::Look l;
    // With this flag MixerBanner paints the focus glyph and never looks at `symbol`, which is why
    // none is set.
    l.focusGlyph = true;
    l.symbolSize = 11.5;
    l.symbolInk = palette.accentViolet();
    l.message = formatLocalized(L10nKey::focusBubbleActiveBanner, lang, name);
    l.messageSize = 10;
    l.messageInk = palette.adaptiveInk(0.06, 0.075, 0.105);
    // The badge is present only while warm ducking is on. Without it paintEvent() reserves no room
    // and the message may run up to the button.
    if (store.warmDuckingEnabled()) {
        l.badge = L10n::tr(L10nKey::focusWarmCurtainBadge, lang);
        l.badgeInk = palette.accentViolet();
        l.badgeFill = palette.accentViolet().opacity(0.18);
    }
    l.buttonTitle = L10n::tr(L10nKey::clearFocusShort, lang);
    l.buttonInk = PaletteColor::white();
    l.buttonFill = focusStart;
    l.buttonFillEnd = focusEnd;
    l.buttonPaddingX = 7.5;
    l.fill = palette.accentViolet().opacity(0.12);
    l.stroke = palette.accentViolet().opacity(0.45);
    l.strokeEnd = palette.accentBlue().opacity(0.4);
    l.strokeWidth = 0.9;
    l.radius = 8.5;
    l.paddingX = 8.5;
    return l;
}

// Uses the same warning ink, fill and stroke as the inactive statusDotLook(), so the banner and
// the paused capsule match.
MixerBanner::Look pausedBannerLook(const EQStore& store, const ThemePalette& palette) {
    const AppLanguage lang = store.language();
    MixerBanner::Look l;
    l.symbol = "pause.circle.fill";
    l.symbolInk = palette.accentOrange();
    l.message = L10n::tr(L10nKey::mixerPausedBanner, lang);
    l.messageInk = palette.warningInk();
    l.buttonTitle = L10n::tr(L10nKey::resumeShort, lang);
    l.buttonInk = palette.onAccentForeground();
    l.buttonFill = palette.accentOrange();
    l.fill = palette.warningFill();
    l.stroke = palette.warningStroke();
    return l;
}

// None unless the engine is in one of the two bypass states, so the caller must check before
// passing the look to a banner. What both have in common is set first; each branch adds its tint,
// symbol and message.
std::optional<MixerBanner::Look> engineBannerLook(const EQStore& store, const ThemePalette& palette) {
    const AppLanguage lang = store.language();
    const EngineState& state = store.engineState();
    MixerBanner::Look l;
    l.symbolSize = 11;
    l.messageSize = 10;
    l.messageInk = palette.primaryInk();
    l.wraps = true;
    l.paddingX = 10;
    l.paddingY = 6.5;
    l.radius = 9;
    l.strokeWidth = 0.85;
    PaletteColor tint;
    // This state offers no action: with no button title, MixerBanner hides its button and gives
    // the room to the message.
    if (auto* exclusive = std::get_if<EngineState::ExclusiveBypass>(&state.value)) {
        tint = palette.accentBlue();
        l.symbol = "lock.circle.fill";
        l.message = formatLocalized(L10nKey::exclusiveBypassBanner, lang, exclusive->deviceName);
    } else if (auto* surround = std::get_if<EngineState::SurroundBypass>(&state.value)) {
        tint = palette.accentViolet();
        l.symbol = "hifispeaker.2.fill";
        l.message = formatLocalized(L10nKey::surroundBypassBanner, lang, int64_t(surround->channelCount), surround->deviceName);
        l.buttonTitle = L10n::tr(L10nKey::surroundOverrideStereoButton, lang);
        l.buttonInk = palette.onAccentForeground();
        l.buttonFill = tint;
        l.buttonPaddingX = 7.5;
    } else {
        return std::nullopt;
    }
    // Reached only from the two branches that set a tint; the third has already returned.
    l.symbolInk = tint;
    l.fill = tint.opacity(palette.isLightAppearance() ? 0.12 : 0.14);
    l.stroke = tint.opacity(0.35);
    return l;
}

namespace {

/// The device pill's content: output symbol, name, the hi-res badge and the chevron.
class DeviceLabel final : public QWidget {
public:
    // Lets the pointer through, so that a press lands on the pill holding the label.
    explicit DeviceLabel(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void set(std::string symbol, std::string name, std::optional<std::string> badge, bool compact, const ThemePalette& pal) {
        symbol_ = std::move(symbol);
        name_ = QString::fromStdString(name);
        badge_ = std::move(badge);
        padding_ = compact ? 9 : 10;
        palette_ = pal;
        // Name, badge and padding all enter sizeHint(), so a layout has to ask for it again.
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        // In order: both paddings, symbol, gap, name, gap and chevron. With padding 10 and a name
        // of 100 px that is 150.5, so 151; a badge text of 30 px adds 41 and a gap of 5.5, which
        // makes 197. paintEvent() spends the same widths, so the two must change together.
        double w = 2 * padding_ + 11.5 + 5.5 + QFontMetricsF(uiFont(12, QFont::DemiBold)).horizontalAdvance(name_) + 5.5 + 8;
        if (badge_) w += badgeWidth() + 5.5;
        return {static_cast<int>(std::ceil(w)), 26};
    }
    QSize minimumSizeHint() const override { return {80, 26}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool light = palette_.isLightAppearance();
        double x = padding_;
        SymbolCatalog::paint(p, QRectF(x, (height() - 11.5) / 2, 11.5, 11.5), symbol_, toQColor(palette_.accentBlue()));
        x += 11.5 + 5.5;
        // Works back from the right edge, past the chevron and the badge, to where the name must
        // end. At the minimum width of 80 with padding 10 and no badge that is 56.5, and since the
        // name starts at 27 it gets 29.5 px.
        double right = width() - padding_ - 8 - 5.5;
        if (badge_) right -= badgeWidth() + 5.5;
        p.setFont(uiFont(12, QFont::DemiBold));
        p.setPen(light ? QColor::fromRgbF(0.06f, 0.075f, 0.105f) : QColor(Qt::white));
        const QFontMetricsF fm(p.font());
        // Never wider than the name itself, so the badge and chevron follow straight after a short
        // name. The extra pixel below gives rounding some room, so a name that just fits is not
        // elided.
        const double nameWidth = std::min(fm.horizontalAdvance(name_), std::max(0.0, right - x));
        p.drawText(QRectF(x, 0, nameWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(name_, Qt::ElideRight, nameWidth + 1));
        x += nameWidth + 5.5;
        if (badge_) {
            const double bh = QFontMetricsF(uiFont(8.5, QFont::Bold)).height() + 3;
            const QRectF badge(x, (height() - bh) / 2, badgeWidth(), bh);
            const QPainterPath capsule = roundedPath(badge, bh / 2);
            p.fillPath(capsule, toQColor(palette_.deviceSelectorFill()));
            p.strokePath(capsule, QPen(light ? QColor::fromRgbF(0.68f, 0.45f, 0.04f, 0.46f) : QColor::fromRgbF(1, 0.82f, 0.30f, 0.5f), 0.7));
            p.setFont(uiFont(8.5, QFont::Bold));
            p.setPen(light ? QColor::fromRgbF(0.44f, 0.27f, 0.0f) : QColor::fromRgbF(1, 0.91f, 0.64f));
            p.drawText(badge, Qt::AlignCenter, QString::fromStdString(*badge_));
            x += badgeWidth() + 5.5;
        }
        SymbolCatalog::paint(p, QRectF(x, (height() - 8) / 2, 8, 8), "chevron.down", toQColor(palette_.secondaryInk()));
    }

private:
    // The text is centred, so the 11 px leave 5.5 on either side. It must measure with the font
    // paintEvent() uses for the badge.
    double badgeWidth() const {
        return badge_ ? QFontMetricsF(uiFont(8.5, QFont::Bold)).horizontalAdvance(QString::fromStdString(*badge_)) + 11 : 0;
    }
    std::string symbol_;
    QString name_;
    std::optional<std::string> badge_;
    double padding_ = 10;
    ThemePalette palette_;
};

class GearLabel final : public QWidget {
public:
    explicit GearLabel(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(28, 26);
    }
    // A plain field that does not repaint by itself: whoever sets it must call update(), as
    // MixerPopoverHeader::refresh() does.
    PaletteColor ink;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Centred by hand in the fixed size: (28 - 11.5) / 2 = 8.25 and (26 - 11.5) / 2 = 7.25. A
        // change of either size must change these numbers too.
        SymbolCatalog::paint(p, QRectF(8.25, 7.25, 11.5, 11.5), "gearshape.fill", toQColor(ink));
    }
};

} // namespace

// Each label is created with its pill as parent. Members are initialised in the order the class
// declares them, so the pills must stay declared before their labels.
MixerPopoverHeader::MixerPopoverHeader(EQStore& store, QWidget* parent)
    : QWidget(parent), store_(store), devicePill_(new GlassMenuPill(this)), deviceLabel_(new DeviceLabel(devicePill_)),
      layout_(new DrawnButton(this)), gearPill_(new GlassMenuPill(this)), gearLabel_(new GearLabel(gearPill_)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    devicePill_->setLabel(deviceLabel_);
    devicePill_->setCornerRadius(9);
    // Passed as a function, so the entries come from the store as it is when the pill asks for
    // them, with no need for a refresh().
    devicePill_->setItems([this] { return M::outputDeviceMenuItems(store_); });
    devicePill_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(devicePill_, 0);
    row->addStretch(1);
    row->addSpacing(4);
    // Reached by Tab only, so clicking it does not take the focus from another control.
    layout_->setFocusPolicy(Qt::TabFocus);
    // The mode is read at the press and not captured, so repeated presses go back and forth.
    layout_->onPress = [this] {
        store_.setPopoverMode(store_.popoverMode() == PopoverLayoutMode::compact ? PopoverLayoutMode::expanded
                                                                                 : PopoverLayoutMode::compact);
    };
    row->addWidget(layout_);
    gearPill_->setLabel(gearLabel_);
    gearPill_->setCornerRadius(9);
    gearPill_->setFixedSize(28, 26);
    gearPill_->setItems([this] {
        // Used while callbacks_ is unset. Static, so that a reference to it stays valid after this
        // function has returned.
        static const M::PopoverCallbacks none;
        // Named by the toolkit, whose translation follows the UI's language.
        const QString key = QKeySequence(QStringLiteral("Ctrl+,")).toString(QKeySequence::NativeText);
        return M::gearMenuItems(store_, callbacks_ ? *callbacks_ : none, key.toStdString());
    });
    row->addWidget(gearPill_);
}

void MixerPopoverHeader::refresh(const ThemePalette& pal, bool reduceTransparency) {
    const AppLanguage lang = store_.language();
    const bool compact = store_.popoverMode() == PopoverLayoutMode::compact;
    // Either the graphite theme or reduced transparency alone turns the glass off for both pills.
    const bool glass = !pal.isGraphite() && !reduceTransparency;
    for (GlassMenuPill* pill : {devicePill_, gearPill_}) {
        pill->setBackground(pal.raisedFill());
        pill->setBorder(pal.controlStroke());
        pill->setUseLiquidGlass(glass);
    }
    static_cast<DeviceLabel*>(deviceLabel_)
        ->set(store_.outputDeviceSymbolName(), store_.currentDeviceName(), M::deviceBadgeText(store_, compact), compact, pal);
    devicePill_->setAccessibilityLabel(L10n::tr(L10nKey::deviceSelectorTooltip, lang));
    devicePill_->setToolTip(QString::fromStdString(M::deviceTooltip(store_)));
    // Read after set() above, since it measures the new name and badge. As the maximum width it
    // stops the pill from growing past its content, while the layout may still squeeze it to 80,
    // where the name is elided.
    const QSize hint = deviceLabel_->sizeHint();
    devicePill_->setMinimumSize(80, 26);
    devicePill_->setMaximumSize(hint.width(), 26);
    ButtonLook layoutLook = ButtonLook::boxed();
    // Like the tooltip, the symbol shows the layout a press leads to, not the present one.
    layoutLook.symbol = compact ? "rectangle.expand.vertical" : "rectangle.compress.vertical";
    layoutLook.symbolSize = 11;
    layoutLook.ink = pal.labelInk();
    layoutLook.fill = pal.raisedFill();
    layoutLook.stroke = pal.controlStroke();
    layoutLook.strokeWidth = 0.9;
    layoutLook.cornerRadius = 9;
    layoutLook.size = QSize(28, 26);
    layout_->setLook(layoutLook);
    layout_->setToolTip(QString::fromStdString(L10n::tr(compact ? L10nKey::switchToExpandedTooltip : L10nKey::switchToCompactTooltip, lang)));
    // The tooltip says where a press goes; the name stays and the state says which layout is on.
    setAccessibleNameIfChanged(*layout_, QString::fromStdString(L10n::tr(L10nKey::popoverModeCompact, lang)));
    setAccessibleToggleState(*layout_, compact);
    static_cast<GearLabel*>(gearLabel_)->ink = pal.labelInk();
    gearLabel_->update();
    gearPill_->setAccessibilityLabel(L10n::tr(L10nKey::settingsTooltip, lang));
    gearPill_->setToolTip(QString::fromStdString(L10n::tr(L10nKey::settingsTooltip, lang)));
}

MixerSectionHeader::MixerSectionHeader(EQStore& store, QWidget* parent)
    : QWidget(parent), store_(store), title_(new TextLine(this)), count_(new DrawnButton(this)),
      help_(new FeatureHelpPopoverButton(this)), ducking_(new DrawnButton(this)),
      resetAll_(new DrawnButton(this)), capsule_(statusDotCapsule(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(6);
    // The title, count and help button have a layout of their own, to sit 5 px apart while the row
    // keeps 6.
    auto* apps = new QHBoxLayout;
    apps->setSpacing(5);
    apps->addWidget(title_);
    // A DrawnButton used as a mere badge: without pointer and focus it cannot be pressed or
    // reached by Tab. The ducking badge below is treated the same way.
    count_->setAttribute(Qt::WA_TransparentForMouseEvents);
    count_->setFocusPolicy(Qt::NoFocus);
    apps->addWidget(count_);
    apps->addWidget(help_);
    row->addLayout(apps);
    ducking_->setAttribute(Qt::WA_TransparentForMouseEvents);
    ducking_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(ducking_);
    row->addStretch(1);
    resetAll_->onPress = [this] { store_.resetAllMixerRules(); };
    row->addWidget(resetAll_);
    // A press only changes the store; the capsule keeps its old look until refresh() runs.
    connect(capsule_, &QAbstractButton::clicked, this, [this] { M::toggleMixerAction(store_); });
    row->addWidget(capsule_);
}

void MixerSectionHeader::refresh(const ThemePalette& pal) {
    const AppLanguage lang = store_.language();
    title_->setText(QString::fromStdString(L10n::tr(L10nKey::appsHeader, lang)));
    title_->setStyle(10, 700, pal.mutedInk());
    ButtonLook count = ButtonLook::boxed();
    count.text = QString::number(store_.audioApps().size());
    count.font = uiFont(9.5, QFont::DemiBold);
    count.ink = pal.labelInk();
    count.fill = pal.raisedFill();
    count.padH = 5.5;
    count.size = QSize(0, 15);
    count_->setLook(count);

    FeatureHelpContent help;
    help.title = L10n::tr(L10nKey::helpFocusSoloTitle, lang);
    // The rows are filled by position, so the values must keep to the order of the row type's
    // fields.
    help.legendRows = {
        {"focus", std::string("F"), std::nullopt, true, pal.accentViolet(), pal.onAccentForeground(),
         L10n::tr(L10nKey::helpFocusSoloFocusLabel, lang), L10n::tr(L10nKey::helpFocusSoloFocusBody, lang)},
        {"solo", std::string("S"), std::string("headphones"), false, StandardColors::yellow, PaletteColor::black(),
         L10n::tr(L10nKey::helpFocusSoloSoloLabel, lang), L10n::tr(L10nKey::helpFocusSoloSoloBody, lang)}};
    help.whenToUseTitle = L10n::tr(L10nKey::helpWhenToUseLabel, lang);
    help.whenToUseTip = L10n::tr(L10nKey::helpFocusSoloTip, lang);
    help.systemImage = "scope";
    setFeatureHelp(*help_, help, pal.accentViolet(), pal, PopoverArrowEdge::trailing, lang);

    const auto badge = M::duckingBadge(store_, pal);
    ducking_->setVisible(badge.has_value());
    // Without a badge the hidden button keeps its last look, which the next badge replaces.
    if (badge) {
        ButtonLook d = ButtonLook::boxed();
        d.text = QString::fromStdString(badge->text);
        d.font = uiFont(9, QFont::DemiBold);
        d.ink = badge->ink;
        d.fill = badge->fill;
        d.stroke = badge->stroke;
        d.strokeWidth = 0.7;
        d.padH = 6;
        d.size = QSize(0, 15);
        ducking_->setLook(d);
    }
    // The look below is set even while the button is hidden, so it has the current language and
    // colours whenever it is shown.
    resetAll_->setVisible(M::showsResetAll(store_));
    ButtonLook reset = ButtonLook::boxed();
    reset.text = QString::fromStdString(L10n::tr(L10nKey::resetAll, lang));
    reset.font = uiFont(10, QFont::Medium);
    reset.ink = pal.accentBlue();
    reset.padH = 4;
    reset.cornerRadius = 0.01;
    reset.size = QSize(0, 17);
    resetAll_->setLook(reset);
    // Colours, text and the accessible state all come from isMixerActive(), so within one refresh
    // they agree.
    capsule_->setLook(
        statusDotLook(M::isMixerActive(store_), 9.5, 7.5, 2.5, pal,
                      L10n::tr(M::isMixerActive(store_) ? L10nKey::mixerOn : L10nKey::mixerPaused, lang)));
    capsule_->setToolTip(QString::fromStdString(L10n::tr(L10nKey::mixerToggleTooltip, lang)));
    // The name is the tooltip's text, the same whether the mixer is on or paused; the toggle state
    // tells the two apart.
    setAccessibleNameIfChanged(*capsule_, capsule_->toolTip());
    setAccessibleToggleState(*capsule_, M::isMixerActive(store_));
}

} // namespace tavrix
