/*
 * Draws the compare strip and turns its clicks and holds into store calls. Clicks go straight to
 * the store or through CompareActions, while a held press goes through the hold state, whose
 * bypass callback sets the store's momentary bypass. The way back is one path: a store
 * notification reaches refresh() over the bridge, which compares a snapshot of its inputs with the
 * last one shown and, if they differ, restyles the controls and places them again. There is no
 * layout object, so the size hint, the placement and the painted dividers repeat the same gaps and
 * must change together.
 */
#include "TavrixUI/Editor/CompareGroup.hpp"

#include "Platform/Dispatch/Clock.hpp"
#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/Model/HapticPlayer.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <tuple>

namespace tavrix {

namespace {

// Both the hinted height and the box that place() centres controls in: a 22 high button gets y 2,
// a 19 high one gets y 3 by integer division.
constexpr int groupHeight = 26;
constexpr double dividerWidth = 0.75;

QString text(L10nKey key, AppLanguage lang) { return QString::fromStdString(L10n::tr(key, lang)); }

// The group's small buttons: a symbol, fainter while disabled, or a slot's letter, on a fill of
// its own while it is the active slot.
DrawnButton* groupButton(QSize size, QWidget* parent) {
    auto* button = new DrawnButton(parent);
    button->setCursor(Qt::ArrowCursor);
    // place() reads these buttons' size() directly, so the size has to be fixed here, before the
    // first placement.
    button->setFixedSize(size);
    return button;
}

ButtonLook symbolLook(const char* symbol, double size, const ThemePalette& palette) {
    ButtonLook l = ButtonLook::labelled(symbol, size, {}, {}).padded(0, 0);
    l.ink = palette.labelInk();
    l.hit = ButtonHit::frame;
    l.steady().disabledInk = palette.faintInk().opacity(0.45);
    return l;
}

ButtonLook slotLook(const QString& letter, bool selected, const ThemePalette& palette) {
    const bool dark = !palette.isLightAppearance();
    ButtonLook l = ButtonLook::labelled(letter, uiFont(10, QFont::Bold)).padded(0, 0, 5.5);
    if (selected) l.fill = dark ? PaletteColor::white() : PaletteColor{0.10, 0.12, 0.17, 1};
    // An active slot inverts against the theme: near-black ink on white when dark, white ink on
    // near-black when light. An inactive slot has no fill set here and takes the palette's label
    // ink.
    l.ink = !selected ? palette.labelInk() : dark ? PaletteColor{0.06, 0.07, 0.10, 1} : PaletteColor::white();
    l.hit = ButtonHit::frame;
    return l.steady();
}

} // namespace

HoldToCompareButton::HoldToCompareButton(HapticPlayer& haptics, QWidget* parent) : QAbstractButton(parent) {
    // Reachable with Tab, but a mouse press does not take the keyboard focus from elsewhere.
    setFocusPolicy(Qt::TabFocus);
    hold_.onPressAccepted = [&haptics] { haptics.performAlignment(dispatch::uptime()); };
    // A press can lose its release event when the application is deactivated, so any state but
    // active ends the hold.
    appState_ = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive) applicationDeactivated();
    });
}

HoldToCompareButton::~HoldToCompareButton() {
    // Both links are cut while hold_ still exists: the application's signal would call into it,
    // and the bypass callback captures the group, whose own members are gone by the time its child
    // widgets are deleted.
    QObject::disconnect(appState_);
    hold_.onBypassChanged = nullptr;
}

void HoldToCompareButton::setLook(const ThemePalette& palette, bool isEnabled, bool isActive, const QString& label,
                                  const QString& activeLabel) {
    // Compared before the labels are overwritten below; only a text change can alter the size
    // hint.
    const bool resized = label != label_ || activeLabel != activeLabel_;
    palette_ = palette;
    enabled_ = isEnabled;
    active_ = isActive;
    label_ = label;
    activeLabel_ = activeLabel;
    setAccessibleNameIfChanged(*this, label);
    // Reads showingActive(), so enabled_ and active_ must already hold the new values.
    setAccessibleDescriptionIfChanged(*this, showingActive() ? activeLabel : label);
    hold_.setEnabled(isEnabled);
    // A disabled button takes no pointer input at all.
    setAttribute(Qt::WA_TransparentForMouseEvents, !isEnabled);
    if (resized) updateGeometry();
    update();
}

// The local press counts as well as the store's flag, so the button can show its active face
// before a refresh brings that flag back. Disabled overrides both.
bool HoldToCompareButton::showingActive() const { return enabled_ && (active_ || hold_.isPressing()); }

QSize HoldToCompareButton::sizeHint() const {
    const QFontMetricsF fm(uiFont(10, QFont::DemiBold));
    // The wider of the two labels sets the width, so swapping them during a hold moves nothing. A
    // 60.2 wide label gives 87.7, rounded up to 88.
    const double w = std::max(fm.horizontalAdvance(label_), fm.horizontalAdvance(activeLabel_));
    return {int(std::ceil(7 + 9.5 + 4 + w + 7)), 20};
}

void HoldToCompareButton::mousePressEvent(QMouseEvent* event) {
    // The base class is not called for mouse input, so a mouse press here ends in no clicked
    // signal; the hold state does the work.
    if (event->button() != Qt::LeftButton) return;
    hold_.press(enabled_);
    update();
}

void HoldToCompareButton::mouseMoveEvent(QMouseEvent*) { hold_.press(enabled_); }

void HoldToCompareButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    hold_.release();
    update();
}

void HoldToCompareButton::hideEvent(QHideEvent* event) {
    // A hidden button would not get the mouse release, so hiding ends the hold itself.
    hold_.release();
    QAbstractButton::hideEvent(event);
}

void HoldToCompareButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!enabled_) p.setOpacity(0.55);
    const bool on = showingActive();
    // Inset by half the 1.0 pen, so the outline is not clipped at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (on) {
        p.fillPath(capsulePath(r), toQColor(palette_.accentOrange()));
        p.strokePath(capsulePath(r), QPen(toQColor(palette_.accentOrange()), 1.0));
    }
    const PaletteColor ink = !enabled_ ? palette_.faintInk().opacity(0.6) : on ? palette_.onAccentForeground() : palette_.primaryInk();
    SymbolCatalog::paint(p, QRectF(7, height() / 2.0 - 4.75, 9.5, 9.5), on ? "waveform.slash" : "arrow.left.arrow.right",
                    toQColor(ink));
    p.setFont(uiFont(10, QFont::DemiBold));
    p.setPen(toQColor(ink));
    p.drawText(QRectF(7 + 9.5 + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, on ? activeLabel_ : label_);
}

CompareGroup::CompareGroup(EQStore& store, HapticPlayer& haptics, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName("compareGroup");
    undo_ = groupButton({20, 22}, this);
    redo_ = groupButton({20, 22}, this);
    slotA_ = groupButton({19, 19}, this);
    slotB_ = groupButton({19, 19}, this);
    copy_ = groupButton({18, 19}, this);
    hold_ = new HoldToCompareButton(haptics, this);
    QObject::connect(undo_, &QAbstractButton::clicked, this, [this] { store_.undo(); });
    QObject::connect(redo_, &QAbstractButton::clicked, this, [this] { store_.redo(); });
    QObject::connect(slotA_, &QAbstractButton::clicked, this, [this] { CompareActions::switchSlot(store_, ABSlot::a); });
    QObject::connect(slotB_, &QAbstractButton::clicked, this, [this] { CompareActions::switchSlot(store_, ABSlot::b); });
    QObject::connect(copy_, &QAbstractButton::clicked, this,
                     [this] { store_.copySlotAToBOrBack(); });
    // The callback captures this group; the button's destructor clears it.
    hold_->holdState().onBypassChanged = [this](bool on) { store_.setMomentaryBypass(on); };
    // Made after all the controls, since refresh() uses every one of them.
    bridge_ = std::make_unique<EQStoreBridge>(store.notifier());
    QObject::connect(bridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    refresh();
}

// The bridge goes with the members, before QWidget deletes the child controls, so no late
// notification refreshes deleted buttons.
CompareGroup::~CompareGroup() = default;

// Hides QWidget::palette(); inside this class the name means the theme's colours.
ThemePalette CompareGroup::palette() const { return {scheme_, store_.themeMode(), reduceTransparency_}; }

void CompareGroup::setColorScheme(ColorScheme scheme, bool reduceTransparency) {
    scheme_ = scheme;
    reduceTransparency_ = reduceTransparency;
    refresh();
}

void CompareGroup::refresh() {
    const ThemePalette pal = palette();
    const AppLanguage lang = store_.language();
    // Whatever refresh() shows must be part of this snapshot, or a change in it alone would be
    // skipped by the comparison below. The first call finds no earlier snapshot and always goes
    // through.
    CompareInputs inputs{store_.canUndo(), store_.canRedo(), store_.activeSlot(), CompareActions::isHoldEnabled(store_),
                         store_.isMomentaryBypassed(), store_.themeMode(), lang, scheme_, reduceTransparency_};
    if (shownInputs_ && *shownInputs_ == inputs) return;
    shownInputs_ = inputs;
    undo_->setLook(symbolLook("arrow.uturn.backward", 10, pal));
    redo_->setLook(symbolLook("arrow.uturn.forward", 10, pal));
    copy_->setLook(symbolLook("doc.on.doc", 9.5, pal));
    undo_->setEnabled(store_.canUndo());
    redo_->setEnabled(store_.canRedo());
    undo_->setToolTip(text(L10nKey::undoTooltip, lang));
    redo_->setToolTip(text(L10nKey::redoTooltip, lang));
    for (const auto& [b, slot, letter] : {std::tuple{slotA_, ABSlot::a, "A"}, std::tuple{slotB_, ABSlot::b, "B"}}) {
        const bool selected = store_.activeSlot() == slot;
        b->setLook(slotLook(letter, selected, pal));
        b->setToolTip(text(L10nKey::abSlotTooltip, lang));
        // Called by their letters; the active one says it is on.
        setAccessibleNameIfChanged(*b, letter);
        setAccessibleToggleState(*b, selected);
    }
    copy_->setToolTip(text(L10nKey::copySlotTooltip, lang));
    hold_->setLook(pal, CompareActions::isHoldEnabled(store_), store_.isMomentaryBypassed(),
                   text(L10nKey::holdToCompareLabel, lang), text(L10nKey::holdToCompareActiveLabel, lang));
    hold_->setToolTip(text(L10nKey::holdToCompareTooltip, lang));
    // After the hold button has its new labels, because their width decides its geometry.
    place();
    update();
}

QSize CompareGroup::sizeHint() const {
    // The same widths and gaps as place(), plus 5 at each end: 127.5 besides the hold button, so
    // an 88 wide one gives 215.5, rounded up to 216.
    const double w = 5 + 20 + 1 + 20 + 4 + dividerWidth + 4 + 19 + 1.5 + 19 + 1.5 + 18 + 4 + dividerWidth + 4 +
                     hold_->sizeHint().width() + 5;
    return {int(std::ceil(w)), groupHeight};
}

void CompareGroup::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void CompareGroup::place() {
    double x = 5;
    auto put = [&](QWidget* w, double gap) {
        const QSize s = w == hold_ ? hold_->sizeHint() : w->size();
        // Only the drawn position is rounded; x keeps its fraction so errors do not add up. From
        // 5, the lefts are 5, 26, 55 (54.75), 75 (75.25), 96 (95.75) and 123 (122.5).
        w->setGeometry(int(std::lround(x)), (groupHeight - s.height()) / 2, s.width(), s.height());
        x += s.width() + gap;
    };
    put(undo_, 1);
    put(redo_, 4 + dividerWidth + 4);
    put(slotA_, 1.5);
    put(slotB_, 1.5);
    put(copy_, 4 + dividerWidth + 4);
    put(hold_, 0);
}

void CompareGroup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemePalette pal = palette();
    const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.45, 0.45, -0.45, -0.45), 9);
    p.fillPath(shape, toQColor(pal.raisedFill()));
    p.strokePath(shape, QPen(toQColor(pal.controlStroke()), 0.9));
    // Dividers follow the redo and copy buttons. QRect::right() is the last pixel inside, hence
    // the 1 before the gap of 4: redo at 26, 20 wide, puts its divider at 50.
    for (QWidget* before : {static_cast<QWidget*>(redo_), static_cast<QWidget*>(copy_)})
        p.fillRect(QRectF(before->geometry().right() + 1 + 4, (height() - 13) / 2.0, dividerWidth, 13),
                   toQColor(pal.controlStroke()));
}

} // namespace tavrix
