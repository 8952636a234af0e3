/*
 * Draws a chip for the bass effect and the popup that edits it. Both show values read from the
 * store: a store or window-state notice runs the chip's refresh(), which reads them again and,
 * while the popover flag is set, hands them to the popup through setContent(). Edits go the other
 * way, from button and tracks through the BassMagicControl functions, so no widget here keeps a
 * value of its own beyond the last one shown. The shared flag showBassMagicPopover decides
 * visibility: a click only flips it, refresh() then shows or hides the popup, and a popup that
 * closes clears it.
 */
#include "TavrixUI/Editor/BassMagicChip.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/FeatureHelpPopoverButton.hpp"
#include "TavrixUI/Common/PaintedBox.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/Model/EQEditorLocalState.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Inspector/Model/DockBandActions.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Inspector/SelectedBandCard.hpp"
#include "TavrixUI/Inspector/StudioPrecisionTrack.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QBoxLayout>
#include <QPainter>

#include <cmath>

namespace tavrix {

namespace {

namespace M = BassMagicControl;


QString localized(L10nKey key, AppLanguage lang) { return QString::fromStdString(L10n::tr(key, lang)); }

// A caption with its readout at the trailing end, or a title.
class CaptionLine final : public QWidget {
public:
    using QWidget::QWidget;
    // The owner writes these fields directly and must call update() afterwards. An empty readout
    // draws nothing, which is how the popover's title uses this class.
    QString caption, readout;
    QFont captionFont = uiFont(10, QFont::DemiBold), readoutFont = uiMonoFont(10.5, QFont::Bold);
    PaletteColor captionColor, readoutColor;
    // 240 is the popover's fixed 268 less its two side margins of 14.
    QSize sizeHint() const override { return {240, QFontMetrics(readoutFont).height() + 2}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(captionFont);
        p.setPen(toQColor(captionColor));
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, caption);
        p.setFont(readoutFont);
        p.setPen(toQColor(readoutColor));
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignRight, readout);
    }
};

/// The popover's on and off switch: its word on a violet capsule while on.
ButtonLook powerLook(const ThemePalette& palette, bool active, QString text) {
    // Active gives a violet fill with white ink, inactive the neutral control fill with muted ink.
    ButtonLook l = ButtonLook::labelled(std::move(text), uiFont(10, QFont::Bold)).padded(9, 3.5);
    l.fill = active ? palette.accentViolet() : palette.controlFill();
    l.ink = active ? PaletteColor::white() : palette.mutedInk();
    l.hit = ButtonHit::frame;
    return l.steady();
}

} // namespace

// Builds the widgets without texts or values; those arrive with the first setContent(), which has
// to come before the popup is shown. Qt::Popup makes this a window of its own that closes on a
// click outside it, so it can be hidden without the chip asking.
BassMagicPopover::BassMagicPopover(EQStore& store, HapticPlayer& haptics, QWidget* parent)
    : QFrame(parent, Qt::Popup), store_(store) {
    setObjectName("bassMagicPopover");
    setFixedWidth(268);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* symbol = new PaintedBox(this);
    symbol->setFixedSize(12, 12);
    // Reads palette_ when it paints, not when it is created, so a new palette needs only an
    // update() of the symbol.
    symbol->paint = [this](QPainter& p, const QRectF& r) {
        SymbolCatalog::paint(p, r, "sparkles", toQColor(palette_.accentViolet()));
    };
    symbol_ = symbol;
    header->addWidget(symbol_, 0, Qt::AlignVCenter);
    title_ = new CaptionLine(this);
    header->addWidget(title_, 0);
    help_ = new FeatureHelpPopoverButton(this);
    header->addWidget(help_);
    header->addStretch(1);
    power_ = new DrawnButton(this);
    power_->setFocusPolicy(Qt::TabFocus);
    power_->setCursor(Qt::ArrowCursor);
    // The handler captures this, so the toggle works from the values_ of the latest setContent()
    // at the time of the click.
    QObject::connect(power_, &QAbstractButton::clicked, this, [this] { M::toggle(store_, values_); });
    header->addWidget(power_);
    column->addLayout(header);
    // Builds a caption above its track and stores both in the members passed by reference. The
    // order of the calls below is the order on screen: amount, then cutoff.
    auto section = [&](QWidget*& caption, StudioPrecisionTrack*& track) {
        auto* c = new QVBoxLayout;
        c->setSpacing(4);
        caption = new CaptionLine(this);
        track = new StudioPrecisionTrack(haptics, this);
        c->addWidget(caption);
        c->addWidget(track);
        column->addLayout(c);
        // This handler outlives the constructor, so it captures the store itself and none of the
        // lambda's locals.
        track->onDragStateChanged = [&store = store_](bool dragging) { DockBandActions::dragBracket(store, dragging); };
    };
    section(amountCaption_, amount_);
    section(cutoffCaption_, cutoff_);
    // The handlers leave the tracks alone; a track gets its new position from setState() when the
    // stored value comes back through setContent(). Scroll and key steps are relative, so they
    // also pass values_, the values last shown, as their starting point.
    amount_->onChangeNormalized = [this](double n) { M::amountChanged(store_, n); };
    amount_->onReset = [this] { M::amountReset(store_); };
    amount_->onScrollDelta = [this](double d, bool p, bool f) { M::amountScrolled(store_, values_, d, p, f); };
    amount_->onStepKey = [this](int s, bool f) { M::amountStepped(store_, values_, s, f); };
    cutoff_->onChangeNormalized = [this](double n) { M::cutoffChanged(store_, values_, n); };
    cutoff_->onReset = [this] { M::cutoffReset(store_, values_); };
    cutoff_->onScrollDelta = [this](double d, bool p, bool f) { M::cutoffScrolled(store_, values_, d, p, f); };
    cutoff_->onStepKey = [this](int s, bool f) { M::cutoffStepped(store_, values_, s, f); };
}

// Empty until the first setContent(). The cast holds because section() creates each caption as a
// CaptionLine.
QString BassMagicPopover::amountText() const { return static_cast<CaptionLine*>(amountCaption_)->readout; }
// Replaces everything the popover shows. The values and palette are stored first because the paint
// code and the edit handlers read the members, not these arguments.
void BassMagicPopover::setContent(const BassMagicValues& v, const ThemePalette& pal) {
    values_ = v;
    palette_ = pal;
    const AppLanguage lang = store_.language();
    symbol_->update();
    auto* title = static_cast<CaptionLine*>(title_);
    title->caption = localized(L10nKey::bassMagicLabel, lang);
    title->captionFont = uiFont(12.5, QFont::Bold);
    title->captionColor = strongInk(pal);
    // The fixed width overrides the 240 hint, so the help button sits right after the title. The
    // font has to be set before measuring. A text 61.7 wide gives 61 + 4 = 65.
    title->setFixedWidth(int(QFontMetricsF(title->captionFont).horizontalAdvance(title->caption)) + 4);
    title->update();
    setFeatureHelp(*help_, L10nKey::helpBassMagicTitle, L10nKey::helpBassMagicBody, L10nKey::helpBassMagicTip, "sparkles",
                   pal.accentViolet(), pal, PopoverArrowEdge::trailing, lang);
    auto* power = static_cast<DrawnButton*>(power_);
    // The word names the present state, not what a click would do. Assistive technology gets the
    // feature's name and the toggle state separately, so the name stays the same when the state
    // flips.
    power->setLook(powerLook(pal, v.active, localized(v.active ? L10nKey::eqOn : L10nKey::eqOff, lang)));
    setAccessibleNameIfChanged(*power, localized(L10nKey::bassMagicLabel, lang));
    setAccessibleToggleState(*power, v.active);

    auto* amount = static_cast<CaptionLine*>(amountCaption_);
    amount->caption = localized(L10nKey::bassMagicLabel, lang);
    amount->captionColor = pal.primaryInk();
    amount->readout = QString::number(v.percent) + "%";
    amount->readoutColor = v.active ? pal.accentViolet() : pal.faintInk();
    amount->update();
    auto* cutoff = static_cast<CaptionLine*>(cutoffCaption_);
    cutoff->caption = localized(L10nKey::bassMagicCutoffLabel, lang);
    cutoff->captionColor = pal.primaryInk();
    cutoff->readout = QString::number(v.hz) + " Hz";
    cutoff->readoutFont = uiMonoFont(10.5, QFont::DemiBold);
    cutoff->readoutColor = v.active ? pal.primaryInk() : pal.faintInk();
    cutoff->update();

    // The captions must be filled before this point, as the tracks reuse their texts as accessible
    // label and value.
    StudioTrackState a;
    a.normalizedValue = v.amount;
    a.defaultNormalized = M::switchOnAmount;
    a.tint = pal.accentViolet();
    a.hoverTint = toQColor(StandardColors::purple);
    a.palette = pal;
    a.accessibilityLabel = amount->caption;
    a.accessibilityValue = amount->readout;
    // Assistive technology works in percent while the track works from 0 to 1, so 45 percent maps
    // back to 0.45.
    a.accessibleScale = StudioTrackAccessibleScale{{double(v.percent), 0, 100, 0}, [](double percent) { return percent / 100; }};
    amount_->setState(a);
    StudioTrackState c;
    c.normalizedValue = v.cutoffNormalized;
    // On the scale below, where the position is (hz - 55) / 75, this default is 55 + 41 = 96 Hz.
    c.defaultNormalized = 41.0 / 75.0;
    c.tint = pal.accentBlue();
    c.hoverTint = toQColor(StandardColors::accent);
    // Only the cutoff is disabled while the effect is inactive; the amount track stays usable.
    c.isDisabled = !v.active;
    c.palette = pal;
    c.accessibilityLabel = cutoff->caption;
    c.accessibilityValue = cutoff->readout;
    // The range of 55 to 130 Hz spans 75, so 55 gives 0, 96 about 0.547 and 130 gives 1. A change
    // of either limit must also change the divisor and the default above.
    c.accessibleScale = StudioTrackAccessibleScale{{double(v.hz), 55, 130, 0}, [](double hz) { return (hz - 55) / 75; }};
    cutoff_->setState(c);
    update();
}

void BassMagicPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Alpha 1 keeps the popup opaque whatever alpha the palette's raised fill carries.
    const PaletteColor fill = palette_.isLightAppearance() ? PaletteColor::white() : palette_.raisedFill().withAlpha(1);
    p.fillRect(rect(), toQColor(fill));
    p.setPen(QPen(toQColor(palette_.panelStroke()), 1));
    // A one-pixel pen is centred on its path, so the half-pixel inset keeps the border inside: at
    // a width of 268 the right edge runs at 267.5 and covers 267 to 268.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

// Runs both when the popup closes itself and when the chip hides it, so the owner's flag follows
// in either case.
void BassMagicPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (onClosed) onClosed();
}

// Clicks, store notices and window-state notices all end in refresh(). The popover is created
// before the first refresh(), which dereferences it.
BassMagicChip::BassMagicChip(EQStore& store, EQEditorLocalState& local, HapticPlayer& haptics, QWidget* parent)
    : QAbstractButton(parent), store_(store), local_(local) {
    setObjectName("bassMagicChip");
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Created without a Qt parent, so the unique_ptr is its sole owner.
    popover_ = std::make_unique<BassMagicPopover>(store, haptics);
    popover_->onClosed = [this] { local_.showBassMagicPopover.set(false); };
    QObject::connect(this, &QAbstractButton::clicked, this,
                     [this] { local_.showBassMagicPopover.set(!local_.showBassMagicPopover()); });
    bridge_ = std::make_unique<EQStoreBridge>(store.notifier());
    QObject::connect(bridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    localBridge_ = std::make_unique<EQStoreBridge>(local.notifier);
    QObject::connect(localBridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    refresh();
}

// The handler captures this chip. Once it is cut, hiding the popover during teardown can no longer
// write the shared flag.
BassMagicChip::~BassMagicChip() { popover_->onClosed = nullptr; }

void BassMagicChip::setColorScheme(ColorScheme scheme, bool reduceTransparency) {
    scheme_ = scheme;
    reduceTransparency_ = reduceTransparency;
    refresh();
}

// Null while the popover is hidden, so callers can test for it being open. The chip keeps
// ownership.
BassMagicPopover* BassMagicChip::popover() const { return popover_->isVisible() ? popover_.get() : nullptr; }

QString BassMagicChip::chipText() const {
    return QString::fromStdString(M::chipText(values_, L10n::tr(L10nKey::bassMagicLabel, store_.language())));
}

// The padding, symbol and gap add up to 28.5, so a text 40.2 wide gives 68.7, rounded up to 69.
// paintEvent() uses the same numbers and must change with these.
QSize BassMagicChip::sizeHint() const {
    const QFontMetricsF fm(uiFont(10, QFont::DemiBold));
    return {int(std::ceil(7.5 + 9.5 + 4 + fm.horizontalAdvance(chipText()) + 7.5)), int(std::ceil(fm.height() + 7))};
}

// Reads the store afresh and brings chip and popover in line with it. It may run at any notice, so
// it repeats no visible work when nothing differs.
void BassMagicChip::refresh() {
    const BassMagicValues v = M::values(store_);
    const ThemePalette pal{scheme_, store_.themeMode(), reduceTransparency_};
    // Store notices come for every field; the chip repaints only when what it shows changed.
    const bool changed = v.percent != values_.percent || v.active != values_.active || v.hz != values_.hz ||
                         pal.themeMode != palette_.themeMode || pal.scheme != palette_.scheme ||
                         pal.reduceTransparency != palette_.reduceTransparency || store_.language() != shownLanguage_;
    // Stored even when unchanged, since the comparison above leaves out fields such as the exact
    // amount.
    values_ = v;
    palette_ = pal;
    if (changed) {
        shownLanguage_ = store_.language();
        setToolTip(QString::fromStdString(L10n::tr(L10nKey::bassMagicTooltip, store_.language())));
        setAccessibleNameIfChanged(*this, localized(L10nKey::bassMagicLabel, store_.language()));
        // The text may have a new width, and the fixed size policy takes the chip's size from
        // sizeHint().
        updateGeometry();
        update();
    }
    // An open popover is updated on every notice, not just when changed is set, because its tracks
    // show finer positions than the chip's rounded figures.
    if (local_.showBassMagicPopover()) {
        popover_->setContent(v, pal);
        if (!popover_->isVisible()) {
            // Content comes first, then size, then position, as each depends on the one before.
            // With a chip 90 wide and a popover of 268, x is 45 - 134 = -89, which centres it
            // under the chip. An open popover is not moved again.
            popover_->adjustSize();
            const QPoint below = mapToGlobal(QPoint(width() / 2 - popover_->width() / 2, height() + 4));
            popover_->move(below);
            popover_->show();
        }
    } else if (popover_->isVisible()) {
        // This leads through hideEvent() to onClosed, which sets the flag to the false it already
        // holds.
        popover_->hide();
    }
}

void BassMagicChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = values_.active;
    // Half of the 0.7 pen width, so the outline is not cut off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.35, 0.35, -0.35, -0.35);
    p.fillPath(capsulePath(r), toQColor(on ? palette_.accentViolet().opacity(0.16) : palette_.controlFill()));
    p.strokePath(capsulePath(r), QPen(toQColor(on ? palette_.accentViolet().opacity(0.42) : palette_.controlStroke()), 0.7));
    const QColor ink = toQColor(on ? palette_.accentViolet() : palette_.mutedInk());
    // Centred vertically: at a height of 20 the symbol starts at 10 - 4.75 = 5.25. The symbol
    // changes with the state as well as the colour.
    SymbolCatalog::paint(p, QRectF(7.5, height() / 2.0 - 4.75, 9.5, 9.5), on ? "sparkles" : "waveform.path.badge.plus", ink);
    p.setFont(uiFont(10, QFont::DemiBold));
    p.setPen(ink);
    p.drawText(QRectF(7.5 + 9.5 + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, chipText());
}

} // namespace tavrix
