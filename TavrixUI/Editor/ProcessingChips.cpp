/*
 * Shows and toggles three audio processing features: a pill that opens the crossfeed menu, a
 * loudness chip with a help button beside it, and a limiter chip. A click on a chip goes to the
 * store and leaves the chip's look alone; the look follows at the next `refresh`, which reads the
 * store and hands texts, colours and tooltips to the child widgets. Widths follow from texts
 * measured in one shared font, so a refresh that changes a text, or shows or hides the loudness
 * dot, also asks for a new layout.
 */
#include "TavrixUI/Editor/ProcessingChips.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/FeatureHelpPopoverButton.hpp"
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QBoxLayout>
#include <QPainter>

#include <cmath>

namespace tavrix {

namespace {

constexpr double padX = 7.5, padY = 3.5, symbolSize = 9.5, gap = 4;

QFont chipFont() { return uiFont(10, QFont::DemiBold); }

QString localized(L10nKey key, AppLanguage lang) { return QString::fromStdString(L10n::tr(key, lang)); }

double textWidth(const QString& text) { return QFontMetricsF(chipFont()).horizontalAdvance(text); }

// Rounded up so that the text keeps its whole padding: a font 12.2 high needs 12.2 + 7 = 19.2,
// which gives 20.
int chipHeight() { return int(std::ceil(QFontMetricsF(chipFont()).height() + 2 * padY)); }

// A chip: a symbol and a text, the tinted look of an enabled one or the plain one, on an
// outlined capsule.
ButtonLook chipLook(const ThemePalette& pal, bool on, const PaletteColor& tint, double fill, double stroke,
                    const std::string& symbol, QString text) {
    // `fill` and `stroke` are opacities of the tint and count only while `on` holds; a chip that
    // is off takes the palette's neutral control colours instead. Loudness, for example, passes
    // 0.16 and 0.36 for a faint violet body inside a stronger violet outline.
    ButtonLook l = ButtonLook::labelled(symbol, symbolSize, std::move(text), chipFont()).padded(padX, padY);
    l.spacing = gap;
    l.ink = on ? tint : pal.mutedInk();
    l.fill = on ? tint.opacity(fill) : pal.controlFill();
    l.stroke = on ? tint.opacity(stroke) : pal.controlStroke();
    l.strokeWidth = 0.7;
    l.tracedOutline = true;
    l.leading = true;
    return l.steady();
}

DrawnButton* chipButton(QWidget* parent) {
    auto* chip = new DrawnButton(parent);
    chip->setCursor(Qt::ArrowCursor);
    // Fixed in both directions, so the row that holds the chip cannot stretch it past its size
    // hint.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

class CrossfeedLabel final : public QWidget {
public:
    // The label covers the pill it is a child of, so it lets the mouse through; otherwise it would
    // take the presses meant for the pill.
    explicit CrossfeedLabel(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    std::string icon;
    QString text;
    PaletteColor iconInk, textInk, chevronInk;
    QSize sizeHint() const override {
        // Everything but the text adds up to 39.5, so a text 50 wide gives 89.5, rounded up to 90.
        // `paintEvent` walks the same terms from left to right: a change to one must be made in
        // the other, or the chevron leaves its padding.
        return {int(std::ceil(padX + symbolSize + gap + textWidth(text) + gap + 7 + padX)), chipHeight()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        double x = padX;
        SymbolCatalog::paint(p, QRectF(x, (height() - symbolSize) / 2, symbolSize, symbolSize), icon, toQColor(iconInk));
        x += symbolSize + gap;
        const double w = textWidth(text);
        p.setFont(chipFont());
        p.setPen(toQColor(textInk));
        // The rectangle is one wider than the measured text, so that rounding does not clip the
        // last letter; `x` still advances by the measured width alone.
        p.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += w + gap;
        SymbolCatalog::paint(p, QRectF(x, (height() - 7) / 2.0, 7, 7), "chevron.down", toQColor(chevronInk));
    }
};

void wrap(QWidget* host, QWidget* child) {
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    // The spacing shows only where a host adds a second widget, as LoudnessControl does; its
    // `sizeHint` counts the same 3.
    row->setSpacing(3);
    row->addWidget(child);
}

} // namespace

CrossfeedPill::CrossfeedPill(EQStore& store, QWidget* parent)
    : QWidget(parent), store_(store), pill_(new GlassMenuPill(this)), label_(new CrossfeedLabel(pill_)) {
    setObjectName("crossfeedPill");
    wrap(this, pill_);
    pill_->setLabel(label_);
    pill_->setCornerRadius(11);
    pill_->setUseLiquidGlass(false);
    // Passed as a function, so the items are built from the store's state at the time of the call,
    // not from its state at construction.
    pill_->setItems([this] { return crossfeedMenuItems(store_); });
}

// The label's class is private to this source, so the member is a plain QWidget; the cast holds
// because the constructor makes no other kind.
QString CrossfeedPill::text() const { return static_cast<CrossfeedLabel*>(label_)->text; }

QSize CrossfeedPill::sizeHint() const { return label_->sizeHint(); }

void CrossfeedPill::refresh(const ThemePalette& pal) {
    const CrossfeedPillState state = crossfeedPillState(store_);
    const AppLanguage lang = store_.language();
    // The look depends on nothing but the state, the language and these three palette values.
    // `shown_` is empty before the first call, so that one always goes through.
    if (shown_ && state == state_ && shown_->lang == lang && shown_->themeMode == pal.themeMode &&
        shown_->scheme == pal.scheme && shown_->reduceTransparency == pal.reduceTransparency)
        return;
    state_ = state;
    shown_ = Shown{lang, pal.themeMode, pal.scheme, pal.reduceTransparency};
    using Look = CrossfeedPillState::Look;
    const bool active = state_.look == Look::active, paused = state_.look == Look::autoPaused;
    pill_->setBackground(active ? pal.accentBlue().opacity(0.16) : paused ? pal.warningFill() : pal.controlFill());
    pill_->setBorder(active ? pal.accentBlue().opacity(0.32) : paused ? pal.warningStroke() : pal.controlStroke());
    pill_->setAccessibilityLabel(L10n::tr(L10nKey::scenePrefix, lang));
    pill_->setToolTip(localized(state_.tooltipKey, lang));
    auto* label = static_cast<CrossfeedLabel*>(label_);
    label->icon = state_.icon;
    label->text = localized(state_.textKey, lang);
    // A paused pill turns only its icon orange; its text stays muted, as in the plain look.
    label->iconInk = active ? pal.accentBlue() : paused ? pal.accentOrange() : pal.mutedInk();
    label->textInk = active ? pal.accentBlue() : pal.mutedInk();
    label->chevronInk = pal.mutedInk();
    label->update();
    // Checked after the new text is in the label, since the size hint is measured from it.
    if (pill_->size() != label->sizeHint()) {
        pill_->setFixedSize(label->sizeHint());
        updateGeometry();
    }
    pill_->update();
}

LoudnessControl::LoudnessControl(EQStore& store, QWidget* parent)
    : QWidget(parent), store_(store), chip_(chipButton(this)), help_(new FeatureHelpPopoverButton(this)) {
    setObjectName("loudnessControl");
    wrap(this, chip_);
    layout()->addWidget(help_);
    QObject::connect(chip_, &QAbstractButton::clicked, this, [this] { store_.toggleLoudness(); });
}

QSize LoudnessControl::sizeHint() const {
    const QSize c = chip_->sizeHint(), h = help_->sizeHint();
    // The same sum the row lays out: a chip 60 wide and a help button 16 wide make 60 + 3 + 16 =
    // 79.
    return {c.width() + 3 + h.width(), std::max(c.height(), h.height())};
}

void LoudnessControl::refresh(const ThemePalette& pal) {
    const LoudnessChipState s = loudnessChipState(store_);
    const AppLanguage lang = store_.language();
    ButtonLook look = chipLook(pal, s.enabled, pal.accentViolet(), 0.16, 0.36, "ear.and.waveform",
                               localized(L10nKey::loudnessLabel, lang));
    if (s.boosting) look.trailingDot = pal.accentViolet();
    // Compared before `setLook` replaces the old look. Of what varies here only the text and the
    // presence of the dot affect the width; a change of colour needs no layout.
    const bool resized =
        look.text != chip_->look().text || look.trailingDot.has_value() != chip_->look().trailingDot.has_value();
    chip_->setLook(look);
    chip_->setToolTip(QString::fromStdString(s.tooltip));
    setAccessibleToggleState(*chip_, s.enabled);
    if (resized) updateGeometry();
    // Both are empty at first, so the first refresh always fills in the help; later store notices
    // pass without setting it again.
    if (helpLanguage_ == lang && helpTheme_ == pal.themeMode) return;
    helpLanguage_ = lang;
    helpTheme_ = pal.themeMode;
    setFeatureHelp(*help_, L10nKey::helpLoudnessTitle, L10nKey::helpLoudnessBody, L10nKey::helpLoudnessTip,
                   "ear.and.waveform", pal.accentViolet(), pal, PopoverArrowEdge::bottom, lang);
}

LimiterChip::LimiterChip(EQStore& store, QWidget* parent) : QWidget(parent), store_(store), chip_(chipButton(this)) {
    setObjectName("limiterChip");
    wrap(this, chip_);
    QObject::connect(chip_, &QAbstractButton::clicked, this, [this] { toggleLimiter(store_); });
}

QSize LimiterChip::sizeHint() const { return chip_->sizeHint(); }

void LimiterChip::refresh(const ThemePalette& pal) {
    const bool on = isLimiterOn(store_);
    const AppLanguage lang = store_.language();
    const ButtonLook look = chipLook(pal, on, pal.accentGreen(), 0.14, 0.38, on ? "shield.lefthalf.filled" : "shield",
                                     localized(L10nKey::limiterLabel, lang));
    // The shield symbol changes with the state but is laid out at one size, so only a new text
    // counts as a resize.
    const bool resized = look.text != chip_->look().text;
    chip_->setLook(look);
    chip_->setToolTip(localized(L10nKey::meterGRTooltip, lang));
    setAccessibleToggleState(*chip_, on);
    if (resized) updateGeometry();
}

} // namespace tavrix
