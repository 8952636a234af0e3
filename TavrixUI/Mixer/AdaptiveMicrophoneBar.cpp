/*
 * Builds its child widgets once in the constructor; from then on refresh() restyles, shows, hides
 * and moves them to match the state read from the store. That state picks a one-line or a two-row
 * layout, and the input picker is the one widget that changes parent between the two. Presses go
 * straight to the store or the model's helpers and restyle nothing here, so the bar's look follows
 * only when refresh() runs again. When the row count changes, refresh() also starts an animation
 * whose values pass through animatedHeight_ into sizeHint(), which the surrounding layout follows.
 */
#include "TavrixUI/Mixer/AdaptiveMicrophoneBar.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/FeatureHelpPopoverButton.hpp"
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Mixer/MixerControls.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace tavrix {

namespace Mic = MicrophoneBarModel;

namespace {

// The face of the picker pill. It lets the mouse through so that clicks land on the pill beneath
// it. sizeHint() and paintEvent() must agree on the font, the 148 cap and the offsets, or the name
// and the chevron no longer fit the pill.
class InputPickerLabel final : public QWidget {
public:
    explicit InputPickerLabel(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void set(const QString& name, const ThemePalette& pal) {
        name_ = name;
        palette_ = pal;
        updateGeometry();
        update();
    }
    // The 13 is a 6.5 margin on both sides, the 4 a gap and the 7.5 the chevron. A name 60 wide
    // gives 84.5, rounded up to 85; a name 300 wide counts as 148 and gives 172.5, so 173.
    QSize sizeHint() const override {
        const double w = std::min(148.0, QFontMetricsF(uiFont(10, QFont::Medium)).horizontalAdvance(name_));
        return {static_cast<int>(std::ceil(13 + w + 4 + 7.5)), 18};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(uiFont(10, QFont::Medium));
        p.setPen(toQColor(palette_.mutedInk()));
        const QFontMetricsF fm(p.font());
        const double w = std::min(148.0, fm.horizontalAdvance(name_));
        // The spare pixel keeps a name that just fits from being elided through rounding; only a
        // name wider than 149 gets the ellipsis.
        p.drawText(QRectF(6.5, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(name_, Qt::ElideRight, w + 1));
        SymbolCatalog::paint(p, QRectF(6.5 + w + 4, (height() - 7.5) / 2, 7.5, 7.5), "chevron.down",
                             toQColor(palette_.faintInk()));
    }

private:
    QString name_;
    ThemePalette palette_;
};

ButtonLook toggleLook(const Mic::ToggleLook& t, double symbolSize) {
    return ButtonLook::toggleCapsule(t.symbol, symbolSize, QString::fromStdString(t.text), t.ink, t.fill, t.stroke, 7);
}

} // namespace

// Members are initialised in the header's order, so picker_ has to stay declared before
// pickerLabel_, and controls_ before ducking_, guard_ and help_, which take them as parents.
// Widgets created on the bar itself move under statusRow_ when its layout receives them.
AdaptiveMicrophoneBar::AdaptiveMicrophoneBar(EQStore& store, QWidget* parent)
    : QWidget(parent), store_(store), symbol_(new DrawnButton(this)), ready_(new TextLine(this)), dot_(new TextLine(this)),
      title_(new TextLine(this)), badge_(new DrawnButton(this)), warning_(new TextLine(this)), lock_(new DrawnButton(this)),
      picker_(new GlassMenuPill(this)), pickerLabel_(new InputPickerLabel(picker_)), controls_(new QWidget(this)),
      ducking_(new DrawnButton(controls_)), guard_(new DrawnButton(controls_)), help_(new FeatureHelpPopoverButton(controls_)),
      statusRow_(new QWidget(this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 8, 10, 8);
    auto* status = new QHBoxLayout(statusRow_);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(7);
    // The symbol and the badge are buttons used as pictures: without mouse and focus they can be
    // neither pressed nor reached with Tab.
    symbol_->setAttribute(Qt::WA_TransparentForMouseEvents);
    symbol_->setFocusPolicy(Qt::NoFocus);
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_->setFocusPolicy(Qt::NoFocus);
    status->addWidget(symbol_);
    status->addWidget(ready_);
    status->addWidget(dot_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(5);
    titleLine->addWidget(title_, 1);
    titleLine->addWidget(badge_);
    texts->addLayout(titleLine);
    texts->addWidget(warning_);
    status->addLayout(texts, 1);
    picker_->setLabel(pickerLabel_);
    picker_->setCornerRadius(6);
    picker_->setUseLiquidGlass(false);
    // The pill gets a function instead of a list, so each call reads the input devices from the
    // store afresh.
    picker_->setItems([this] { return Mic::inputDeviceMenuItems(store_); });
    status->addWidget(picker_);
    status->addStretch(0);
    status->addSpacing(4);
    lock_->setFocusPolicy(Qt::TabFocus);
    lock_->onPress = [this] { store_.toggleMicLock(); };
    status->addWidget(lock_);
    outer->addWidget(statusRow_);

    auto* controls = new QHBoxLayout(controls_);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(6);
    controls->addStretch(1);
    ducking_->setFocusPolicy(Qt::TabFocus);
    ducking_->onPress = [this] { store_.toggleAutoDucking(); };
    controls->addWidget(ducking_);
    auto* guardBox = new QHBoxLayout;
    guardBox->setSpacing(3);
    guard_->setFocusPolicy(Qt::TabFocus);
    guard_->onPress = [this] { Mic::toggleGuard(store_); };
    guardBox->addWidget(guard_);
    guardBox->addWidget(help_);
    controls->addLayout(guardBox);
    outer->addWidget(controls_);
}

// A negative animatedHeight_ means no animation is running and the layout's own hint stands. While
// one runs, only the height is replaced; the width still comes from the layout.
QSize AdaptiveMicrophoneBar::sizeHint() const {
    QSize s = QWidget::sizeHint();
    if (animatedHeight_ >= 0) s.setHeight(animatedHeight_);
    return s;
}

void AdaptiveMicrophoneBar::refresh(const ThemePalette& pal) {
    palette_ = pal;
    const AppLanguage lang = store_.language();
    // Must be taken before state_ is overwritten: the comparison at the end of the method decides
    // whether the height animates. On the first call it is the ready state the member starts with.
    const Mic::State previous = state_;
    state_ = Mic::state(store_);
    const bool twoRow = Mic::isTwoRow(state_);
    surface_ = Mic::barSurface(state_, pal);
    layout()->setContentsMargins(10, twoRow ? 8 : 6, 10, twoRow ? 8 : 5);
    layout()->setSpacing(twoRow ? 7 : 0);

    ButtonLook symbol = ButtonLook::boxed();
    symbol.size = twoRow ? QSize(18, 18) : QSize(14, 16);
    symbol.symbolSize = twoRow ? 12 : 11;
    if (twoRow) {
        const Mic::StatusText t = Mic::statusText(store_, state_, pal);
        symbol.symbol = t.symbol;
        symbol.ink = t.symbolInk;
        title_->setText(QString::fromStdString(t.title));
        title_->setStyle(11, 600, t.titleInk);
        // An empty badge text hides the badge and leaves its old look in place, since the look is
        // set again before it is next shown.
        badge_->setVisible(!t.badge.empty());
        if (!t.badge.empty()) {
            ButtonLook b = ButtonLook::boxed();
            b.text = QString::fromStdString(t.badge);
            b.font = uiFont(8.5, QFont::Bold);
            b.ink = t.badgeInk;
            b.fill = t.badgeFill;
            b.padH = 5;
            b.size = QSize(0, 14);
            badge_->setLook(b);
        }
        warning_->setVisible(!t.warning.empty());
        warning_->setText(QString::fromStdString(t.warning));
        warning_->setStyle(9.5, 500, pal.warningInk());
        warning_->setToolTip(QString::fromStdString(L10n::tr(L10nKey::micUncontrollableTooltip, lang)));
    } else {
        symbol.symbol = "mic.fill";
        symbol.ink = pal.accentGreen();
        ready_->setText(QString::fromStdString(L10n::tr(L10nKey::micReadyShort, lang)));
        ready_->setStyle(10.5, 500, pal.primaryInk());
        dot_->setText(QStringLiteral("\u00B7"));
        dot_->setStyle(10, 700, pal.faintInk());
    }
    symbol_->setLook(symbol);
    ready_->setVisible(!twoRow);
    dot_->setVisible(!twoRow);
    title_->setVisible(twoRow);
    // Only the one-line case needs this. With two rows, the badge and the warning were already
    // shown or hidden above according to whether they have text.
    if (!twoRow) {
        badge_->hide();
        warning_->hide();
    }

    // The picker stands in the line while ready, at the start of the controls row otherwise.
    auto* statusLayout = static_cast<QHBoxLayout*>(statusRow_->layout());
    auto* controlsLayout = static_cast<QHBoxLayout*>(controls_->layout());
    // The picker may sit in either layout, and removing a widget from a layout that does not hold
    // it does nothing. Taking it out of both first keeps repeated refreshes from leaving a second
    // layout item for it.
    statusLayout->removeWidget(picker_);
    controlsLayout->removeWidget(picker_);
    if (twoRow) {
        picker_->setParent(controls_);
        // Index 0 puts it before the stretch, so the picker stays at the left while the toggles
        // are pushed to the right.
        controlsLayout->insertWidget(0, picker_);
    } else {
        picker_->setParent(statusRow_);
        // Index 3 is the place right after the symbol, the ready text and the dot.
        statusLayout->insertWidget(3, picker_);
    }
    // Qt hides a widget when its parent changes, so without this the picker would vanish on each
    // switch between the layouts.
    picker_->show();
    picker_->setBackground(pal.controlFill());
    picker_->setBorder(pal.controlStroke());
    const std::string input = Mic::currentInputName(store_);
    // The header knows the label only as a QWidget because its class is local to this file; the
    // cast holds because the constructor creates exactly that class.
    static_cast<InputPickerLabel*>(pickerLabel_)->set(QString::fromStdString(input), pal);
    // Has to follow the label's set(), because the hint is measured from the name stored there.
    picker_->setFixedSize(pickerLabel_->sizeHint());
    picker_->setAccessibilityLabel(L10n::tr(L10nKey::inputLabel, lang));
    picker_->setToolTip(QString::fromStdString(L10n::tr(L10nKey::inputLabel, lang) + " " + input));

    const bool locked = store_.isMicLocked();
    ButtonLook lock = ButtonLook::boxed();
    // The text names what a press will do, not the present state: a locked microphone offers the
    // unlock text on solid red, an unlocked one the kill text on a faint red.
    lock.text = QString::fromStdString(L10n::tr(locked ? L10nKey::unlockMic : L10nKey::killMic, lang));
    lock.font = uiFont(10, QFont::DemiBold);
    lock.ink = locked ? PaletteColor::white() : StandardColors::red.withAlpha(0.95);
    lock.fill = locked ? StandardColors::red : StandardColors::red.withAlpha(0.15);
    lock.stroke = locked ? StandardColors::red : StandardColors::red.withAlpha(0.28);
    lock.strokeWidth = 0.7;
    lock.padH = 8.5;
    lock.size = QSize(0, 21);
    lock_->setLook(lock);
    lock_->setToolTip(QString::fromStdString(L10n::tr(L10nKey::killMicTooltip, lang)));
    setAccessibleToggleState(*lock_, locked);

    // The toggles below are styled even while this row is hidden, so they are up to date when it
    // appears.
    SectionReveal::setShown(*controls_, twoRow);
    const Mic::ToggleLook duck = Mic::duckingToggle(store_, pal);
    ducking_->setLook(toggleLook(duck, 8.5));
    ducking_->setToolTip(QString::fromStdString(duck.tooltip));
    setAccessibleToggleState(*ducking_, store_.autoDuckingEnabled());
    const Mic::ToggleLook guard = Mic::guardToggle(store_, pal);
    guard_->setLook(toggleLook(guard, 9));
    guard_->setToolTip(QString::fromStdString(guard.tooltip));
    setAccessibleToggleState(*guard_, store_.keepBuiltInMicForBT());
    setFeatureHelp(*help_, L10nKey::helpBTGuardTitle, L10nKey::helpBTGuardBody, L10nKey::helpBTGuardTip, "airpodsmax",
                   pal.accentBlue(), pal, PopoverArrowEdge::trailing, lang);

    // The spring: the height eases from the old layout's to the new one's.
    if (Mic::isTwoRow(previous) != twoRow && springSeconds > 0 && isVisible()) {
        // The start is the height on screen now, so a switch in the middle of a running animation
        // continues from where the bar stands.
        const int from = height();
        animatedHeight_ = -1;
        // The base hint ignores animatedHeight_ and already reflects the new margins, visibility
        // and picker position, which is why this block comes after all of those changes.
        const int to = QWidget::sizeHint().height();
        if (!spring_) {
            spring_ = new QVariantAnimation(this);
            QEasingCurve curve(QEasingCurve::OutBack);
            // OutBack runs slightly past the end value and settles back. With 0.6 the peak is
            // about 1.25 percent of the change, so a change of 80 pixels passes its target by one.
            curve.setOvershoot(0.6);
            spring_->setEasingCurve(curve);
            connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
                animatedHeight_ = v.toInt();
                updateGeometry();
            });
            // Without the return to -1, sizeHint() would stay at the last animated height and
            // ignore later changes of the layout.
            connect(spring_, &QVariantAnimation::finished, this, [this] {
                animatedHeight_ = -1;
                updateGeometry();
            });
        }
        // The animation object and its connections are made once and reused, so a run still in
        // progress is stopped before it gets a new duration and range. Stopping it early does not
        // emit finished.
        spring_->stop();
        spring_->setDuration(static_cast<int>(springSeconds * 1000));
        spring_->setStartValue(from);
        spring_->setEndValue(to);
        spring_->start();
    }
    updateGeometry();
    update();
}

void AdaptiveMicrophoneBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintRoundedCard(p, QRectF(rect()), 11, toQColor(surface_.fill), toQColor(surface_.stroke), 0.85);
}

} // namespace tavrix
