/*
 * Draws the building blocks of the settings window: texts, symbols, toggles, pickers, buttons,
 * panels and cards. They keep a reference to one palette, which must outlive them, and most read
 * it while painting, so a repaint is enough after a theme change; texts and buttons store their
 * colours and are renewed by refreshSettingsLook. Toggles and pickers don't change their own state
 * on user input: they emit a signal, and the owner answers with setValue or setSelected. The
 * pickers also describe their choices to assistive tools, since a choice is drawn and isn't a
 * widget.
 */
#include "TavrixUI/Settings/SettingsKit.hpp"

#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

/// The stroke of width w lies inside the rectangle.
QRectF inset(const QRect& r, double w) { return QRectF(r).adjusted(w / 2, w / 2, -w / 2, -w / 2); }

// Keeps the fading of disabled controls to one factor, the same 0.45 that the texts and button
// inks use.
PaletteColor disabledLook(PaletteColor c, bool enabled) { return enabled ? c : c.opacity(0.45); }

} // namespace

// Call this after the palette changes. Texts hold their colour in a QPalette and buttons hold a
// finished look, so both must be rebuilt; the other widgets ask the palette when they paint and
// need only an update. findChildren searches the whole tree below root but leaves out root itself,
// hence the last call.
void refreshSettingsLook(QWidget& root) {
    for (SettingsText* text : root.findChildren<SettingsText*>()) text->applyColor();
    for (DrawnButton* button : root.findChildren<DrawnButton*>()) button->restyle();
    for (QWidget* w : root.findChildren<QWidget*>()) w->update();
    root.update();
}


// Texts.

SettingsText::SettingsText(const ThemePalette& look, const QString& text, double size, QFont::Weight weight,
                           PaletteRole role, bool wraps, QWidget* parent)
    : QLabel(text, parent), look_(look), role_(std::move(role)) {
    setFont(uiFont(size, weight));
    setWordWrap(wraps);
    // Plain text keeps markup characters in a message or a name from being read as formatting:
    // "<b>" shows as typed.
    setTextFormat(Qt::PlainText);
    applyColor();
}

void SettingsText::setRole(PaletteRole role) {
    role_ = std::move(role);
    applyColor();
}

// Without a role the text takes the primary ink. The call without a group sets the colour for all
// groups, so the disabled colour has to be set after it or it would be overwritten.
void SettingsText::applyColor() {
    QPalette p = palette();
    PaletteColor c = role_ ? role_(look_) : look_.primaryInk();
    p.setColor(QPalette::WindowText, toQColor(c));
    p.setColor(QPalette::Disabled, QPalette::WindowText, toQColor(c.opacity(0.45)));
    setPalette(p);
}

SymbolView::SymbolView(const ThemePalette& look, std::string symbol, double size, PaletteRole role, QWidget* parent)
    : QWidget(parent), look_(look), symbol_(std::move(symbol)), size_(size), role_(std::move(role)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The size hint depends only on size_, so a new symbol needs a repaint but no new layout.
void SymbolView::setSymbol(std::string symbol) {
    symbol_ = std::move(symbol);
    update();
}

void SymbolView::setRole(PaletteRole role) {
    role_ = std::move(role);
    update();
}

// Leaves a little room round the symbol: a size of 11.5 gives 13.2, rounded up to 14.
QSize SymbolView::sizeHint() const {
    const int side = int(std::ceil(size_ * 1.15));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const PaletteColor c = role_ ? role_(look_) : look_.primaryInk();
    // Roughly undoes the 1.15 of sizeHint: a 14 pixel widget draws the symbol about 12.2 wide. The
    // smaller side counts, so the symbol stays square and centred in a widget that isn't.
    const double side = std::min(width(), height()) * 0.87;
    const QRectF r((width() - side) / 2, (height() - side) / 2, side, side);
    SymbolCatalog::paint(p, r, symbol_, toQColor(disabledLook(c, isEnabled())));
}

// Switches and checkboxes.

namespace {
// labelGap serves the radio group as well, so changing it moves the labels of both controls.
constexpr double switchWidth = 26, switchHeight = 15, checkboxSide = 12, labelGap = 7;
}

SettingsToggle::SettingsToggle(const ThemePalette& look, Style style, const QString& label, double labelSize,
                               QFont::Weight weight, QWidget* parent)
    : QAbstractButton(parent), look_(look), style_(style), font_(uiFont(labelSize, weight)) {
    setText(label);
    setCheckable(true);
    setFocusPolicy(kSettingsFocusPolicy);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

// For showing the store's state. Signals are blocked so that a refresh can't look like a user's
// change to someone listening to toggled().
void SettingsToggle::setValue(bool on) {
    const QSignalBlocker block(this);
    setChecked(on);
}

// QAbstractButton calls this on a click and would flip the state itself. Here the state stays as
// it is and only the wanted value goes out: a click on an unchecked toggle emits true, and the
// toggle still shows off until setValue(true) is called.
void SettingsToggle::nextCheckState() {
    // The control reports; the store decides what it shows.
    emit toggledByUser(!isChecked());
}

QRect SettingsToggle::indicatorRect() const {
    const QSizeF s = style_ == Style::switchStyle ? QSizeF(switchWidth, switchHeight) : QSizeF(checkboxSide, checkboxSide);
    return QRect(0, int((height() - s.height()) / 2), int(s.width()), int(s.height()));
}

// The indicator, the gap, the label and 2 spare pixels: a switch with an 80 wide label asks for 26
// + 7 + 80 + 2 = 115. It uses font_, the font paintEvent draws with, so the label fits.
QSize SettingsToggle::sizeHint() const {
    const QFontMetricsF fm(font_);
    const double indicator = style_ == Style::switchStyle ? switchWidth : checkboxSide;
    return {int(std::ceil(indicator + labelGap + fm.horizontalAdvance(text()) + 2)),
            int(std::ceil(std::max(switchHeight + 2, fm.height())))};
}

void SettingsToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& pal = look_;
    const bool on = isChecked();
    const bool enabled = isEnabled();
    // The conversion to QRectF matters: its right() is left plus width, while QRect's is one less.
    // For the switch that is 26, on which the knob and label positions below rely.
    const QRectF ind = indicatorRect();
    if (style_ == Style::switchStyle) {
        const PaletteColor track = on ? pal.accentBlue() : pal.controlStroke().opacity(!look_.isLightAppearance() ? 1.6 : 1.4);
        p.fillPath(capsulePath(ind, CapsuleEnds::halfHeight), toQColor(disabledLook(track, enabled)));
        // The knob leaves 1.5 free on each side: in a 15 high track it is 12 wide and sits at x =
        // 1.5 when off and at 26 - 1.5 - 12 = 12.5 when on.
        const double knob = ind.height() - 3;
        const double x = on ? ind.right() - 1.5 - knob : ind.left() + 1.5;
        p.setBrush(toQColor(disabledLook(PaletteColor::white(), enabled)));
        p.setPen(QPen(toQColor(PaletteColor::black(0.12)), 0.5));
        p.drawEllipse(QRectF(x, ind.top() + 1.5, knob, knob));
    } else {
        const QPainterPath box = roundedPath(ind.adjusted(0.5, 0.5, -0.5, -0.5), 3);
        if (on) {
            p.fillPath(box, toQColor(disabledLook(pal.accentBlue(), enabled)));
            QPen tick(toQColor(PaletteColor::white()), 1.6);
            tick.setCapStyle(Qt::RoundCap);
            p.setPen(tick);
            // The three points of the tick, left, bottom and top right. In a 12 pixel box at the
            // origin they are (2.8, 6), (5.2, 9) and (9.5, 3).
            const QPointF a(ind.left() + 2.8, ind.center().y()), b(ind.left() + 5.2, ind.bottom() - 3),
                c(ind.right() - 2.5, ind.top() + 3);
            p.drawPolyline(QPolygonF({a, b, c}));
        } else {
            p.fillPath(box, toQColor(disabledLook(pal.controlFill(), enabled)));
            p.strokePath(box, QPen(toQColor(disabledLook(pal.controlStroke().opacity(1.8), enabled)), 1));
        }
    }
    // The ring goes round the indicator only, not the label, for both styles.
    if (hasFocus()) p.strokePath(roundedPath(ind.adjusted(-1.5, -1.5, 1.5, 1.5), 6), QPen(toQColor(pal.accentBlue().opacity(0.75)), 1.5));
    p.setFont(font_);
    p.setPen(toQColor(disabledLook(pal.primaryInk(), enabled)));
    const QRectF label(ind.right() + labelGap, 0, width() - ind.right() - labelGap, height());
    p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, text());
}

// Choice pickers.

namespace {

/// One choice of a picker as assistive tools see it: a radio button inside the picker's group.
class ChoiceInterface final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Holds the picker through a guarded pointer, because an assistive tool may keep this object
    // after the picker is gone. The methods that use the picker check for that first.
    ChoiceInterface(ChoicePicker* picker, int index) : picker_(picker), index_(index) {}

    bool isValid() const override { return picker_ && index_ < picker_->choiceCount(); }
    // A choice has no QObject behind it, so Qt can't find or free this interface through one. The
    // picker's interface registers it and deletes it by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return picker_ ? picker_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(picker_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        return isValid() && t == QAccessible::Name ? picker_->choiceText(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    // Assistive tools expect screen coordinates, while choiceArea is relative to the picker.
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect r = picker_->choiceArea(index_);
        return QRect(picker_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::RadioButton; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) return s;
        s.checkable = true;
        // Taken from the picker at the time of asking, so there is no second copy of the selection
        // to keep in step.
        s.checked = picker_->selected() == index_;
        s.invisible = !picker_->isVisible();
        s.disabled = !picker_->isEnabled();
        return s;
    }
    // Assistive tools find doAction through this cast. Without it the choice could be read but not
    // pressed.
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // A press goes through choose, like the mouse and the keyboard, so a disabled picker or the
    // current choice emits nothing.
    void doAction(const QString& name) override {
        if (isValid() && name == pressAction()) picker_->choose(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<ChoicePicker> picker_;
    int index_;
};

/// The picker: a group of its choices, named by the caption its owner gives it.
class ChoicePickerInterface final : public QAccessibleWidget {
public:
    explicit ChoicePickerInterface(ChoicePicker* picker) : QAccessibleWidget(picker, QAccessible::Grouping) {}
    // The choices were registered without a QObject whose end would remove them, so they are
    // deleted here by id.
    ~ChoicePickerInterface() override {
        for (QAccessible::Id id : children_) QAccessible::deleteAccessibleInterface(id);
    }
    ChoicePicker* picker() const { return static_cast<ChoicePicker*>(widget()); }
    int childCount() const override { return picker()->choiceCount(); }
    // Interfaces are made on demand and in order, so that an entry's position is its choice's
    // index: asking first for child 2 creates 0, 1 and 2. Later calls return the same objects,
    // which indexOfChild needs, as it compares pointers.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        while (int(children_.size()) <= index)
            children_.push_back(QAccessible::registerAccessibleInterface(new ChoiceInterface(picker(), int(children_.size()))));
        return QAccessible::accessibleInterface(children_[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (size_t i = 0; i < children_.size(); ++i)
            if (QAccessible::accessibleInterface(children_[i]) == child) return int(i);
        return -1;
    }

private:
    // Mutable because Qt's child() is const, yet it fills this list. It holds ids, which this
    // object must release.
    mutable std::vector<QAccessible::Id> children_;
};

// Returning null for other objects lets Qt go on to its other factories.
QAccessibleInterface* choicePickerFactory(const QString&, QObject* object) {
    if (auto* picker = qobject_cast<ChoicePicker*>(object)) return new ChoicePickerInterface(picker);
    return nullptr;
}

} // namespace

ChoicePicker::ChoicePicker(const ThemePalette& look, std::vector<QString> choices, QWidget* parent)
    : QWidget(parent), look_(look), choices_(std::move(choices)) {
    // Runs once per process, with the first picker that is created. installFactory returns
    // nothing, so the comma expression supplies the value for the static.
    static const bool factoryInstalled = (QAccessible::installFactory(choicePickerFactory), true);
    (void)factoryInstalled;
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(kSettingsFocusPolicy);
}

// Shows a selection without emitting chosen, so setting it from the store can't loop back into the
// store. A negative index clears the selection and is not announced. Assistive tools are notified
// only when some are active and the index really changed.
void ChoicePicker::setSelected(int index) {
    if (index == selected_) return;
    selected_ = index;
    update();
    if (QAccessible::isActive() && index >= 0) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

// The common gate for mouse, keyboard and assistive tools. It leaves selected_ alone: the new
// choice shows only when the owner calls setSelected in answer to chosen.
void ChoicePicker::choose(int index) {
    if (isEnabled() && index >= 0 && index < choiceCount() && index != selected_) emit chosen(index);
}

// Acts on release, so dragging off the choices before letting go picks nothing. The first
// rectangle that contains the point wins.
void ChoicePicker::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    for (int i = 0; i < int(choices_.size()); ++i)
        if (choiceRect(i).contains(event->position().toPoint())) {
            choose(i);
            return;
        }
}

void ChoicePicker::keyPressEvent(QKeyEvent* event) {
    int step = 0;
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Up) step = -1;
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Down) step = +1;
    // Other keys, and arrows with Control held, go to the base class, so the window can still use
    // them.
    if (step == 0 || event->modifiers() & Qt::ControlModifier) return QWidget::keyPressEvent(event);
    // No selection counts as index 0: from -1, Right gives 1 and Left gives 0. At the ends the
    // index is clamped, so Right on the last of three stays at 2 and choose ignores it; the key is
    // still accepted, so it doesn't move anything else.
    choose(std::clamp(std::max(selected_, 0) + step, 0, choiceCount() - 1));
    event->accept();
}

// Gaining and losing focus both repaint, because the focus ring is drawn only while hasFocus()
// holds.
void ChoicePicker::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void ChoicePicker::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

// Segmented picker.

SegmentedPicker::SegmentedPicker(const ThemePalette& look, std::vector<QString> segments, QWidget* parent)
    : ChoicePicker(look, std::move(segments), parent) {
    // The limits lie evenly round the hint of 280, so a row can shrink or widen the picker by 40.
    setFont(uiFont(11, QFont::Medium));
    setMinimumWidth(240);
    setMaximumWidth(320);
}

QSize SegmentedPicker::sizeHint() const { return {280, 24}; }

// Splits the width inside a 2 pixel border evenly: 280 wide with two segments gives 138 each, the
// second starting at 140. Rounding goes outwards, so with fractional widths neighbours can share a
// pixel column, but no gap appears.
QRect SegmentedPicker::segmentRect(int index) const {
    if (choices_.empty()) return {};
    const double w = double(width() - 4) / double(choices_.size());
    return QRectF(2 + index * w, 2, w, height() - 4).toAlignedRect();
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& pal = look_;
    const QRectF all = inset(rect(), 0.8);
    p.fillPath(roundedPath(all, 7), toQColor(pal.controlFill()));
    p.strokePath(roundedPath(all, 7), QPen(toQColor(pal.controlStroke()), 0.8));
    for (int i = 0; i < int(choices_.size()); ++i) {
        const QRectF r = segmentRect(i);
        // The selected segment gets a raised plate. A dividing line is drawn only between two
        // unselected neighbours, since the plate's edge already separates the others: with four
        // segments and the second selected, only the line before the fourth remains.
        if (i == selected_) {
            p.fillPath(roundedPath(r, 5.5), toQColor(pal.raisedFill()));
            p.strokePath(roundedPath(r, 5.5), QPen(toQColor(pal.controlStroke()), 0.7));
        } else if (i > 0 && i - 1 != selected_) {
            p.setPen(QPen(toQColor(pal.controlStroke()), 0.8));
            p.drawLine(QPointF(r.left(), r.top() + 5), QPointF(r.left(), r.bottom() - 5));
        }
        p.setPen(toQColor(disabledLook(i == selected_ ? pal.primaryInk() : pal.labelInk(), isEnabled())));
        p.drawText(r, Qt::AlignCenter, choices_[size_t(i)]);
    }
    // Drawn last, so the plate of a selected segment at the edge can't cover the ring.
    if (hasFocus()) p.strokePath(roundedPath(inset(rect(), 1), 7), QPen(toQColor(pal.accentBlue()), 2));
}

// Radio group.

namespace {
constexpr double radioRow = 20, radioDot = 13;
}

RadioGroup::RadioGroup(const ThemePalette& look, std::vector<QString> options, QWidget* parent)
    : ChoicePicker(look, std::move(options), parent) {
    setFont(uiFont(11, QFont::Normal));
}

// A row spans the full width, so its area covers the label as well as the dot.
QRect RadioGroup::optionRect(int index) const { return QRect(0, int(index * radioRow), width(), int(radioRow)); }

// Wide enough for the longest option: 13 for the dot, the gap of 7, the text and 2 spare. Three
// options are 60 high.
QSize RadioGroup::sizeHint() const {
    const QFontMetricsF fm(font());
    double w = 0;
    for (const QString& o : choices_) w = std::max(w, fm.horizontalAdvance(o));
    return {int(std::ceil(radioDot + labelGap + w + 2)), int(radioRow * double(choices_.size()))};
}

void RadioGroup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& pal = look_;
    for (int i = 0; i < int(choices_.size()); ++i) {
        const QRectF row = optionRect(i);
        // Centres the dot in its row: the second row runs from 20 to 40, so the dot starts at 30 -
        // 6.5 = 23.5. The 0.5 on the left leaves room for antialiasing.
        const QRectF dot(0.5, row.center().y() - radioDot / 2, radioDot, radioDot);
        if (i == selected_) {
            p.setPen(Qt::NoPen);
            p.setBrush(toQColor(pal.accentBlue()));
            p.drawEllipse(dot);
            p.setBrush(toQColor(PaletteColor::white()));
            p.drawEllipse(dot.center(), 2.6, 2.6);
        } else {
            p.setBrush(toQColor(pal.controlFill()));
            p.setPen(QPen(toQColor(pal.controlStroke().opacity(1.8)), 1));
            // Half the pen's width is taken off, so the outlined circle ends up as large as the
            // filled one above.
            p.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        p.setPen(toQColor(pal.primaryInk()));
        p.drawText(row.adjusted(radioDot + labelGap, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, choices_[size_t(i)]);
        // With nothing selected the ring goes to the first option, which is also where the arrow
        // keys start counting from.
        if (hasFocus() && i == std::max(selected_, 0)) {
            // The brush still holds the dot's colour here. Without clearing it the ring would be
            // filled and cover the dot.
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(toQColor(pal.accentBlue()), 2));
            p.drawEllipse(dot.adjusted(-2, -2, 2, 2));
        }
    }
}

// Buttons.

SettingsButtonFace SettingsButtonFace::of(Style style, std::string symbol, const QString& text, double textSize,
                                          QFont::Weight weight) {
    // Starts a face with the defaults of its style: a capsule is padded 9 by 4, a bordered button
    // 10 by 4 and a plain one not at all. The symbol takes the size of the text. Ink and fill stay
    // unset, which tells look() to use the style's own colours.
    SettingsButtonFace face;
    face.style = style;
    face.symbol = std::move(symbol);
    face.text = text;
    face.font = uiFont(textSize, weight);
    face.symbolSize = textSize;
    face.padH = style == Style::capsule ? 9 : style == Style::bordered ? 10 : 0;
    face.padV = style == Style::plain ? 0 : 4;
    return face;
}

// This and the next two setters change the face in place and return it by reference, so calls can
// be chained on a temporary. The result must be used or copied within the same expression, as
// settingsButton does by copying it into the look maker.
SettingsButtonFace& SettingsButtonFace::padded(double horizontal, double vertical) {
    padH = horizontal;
    padV = vertical;
    return *this;
}

SettingsButtonFace& SettingsButtonFace::inked(PaletteRole role) {
    ink = std::move(role);
    return *this;
}

SettingsButtonFace& SettingsButtonFace::filled(PaletteRole role) {
    fill = std::move(role);
    return *this;
}

// Works on a copy, so one face can serve as a template for several states that differ only in
// symbol and text.
SettingsButtonFace SettingsButtonFace::showing(std::string newSymbol, const QString& newText) const {
    SettingsButtonFace face = *this;
    face.symbol = std::move(newSymbol);
    face.text = newText;
    return face;
}

// Turns the face into a drawable look with the palette's current colours. Roles set through inked
// or filled win over the style's defaults.
ButtonLook SettingsButtonFace::look(const ThemePalette& pal) const {
    ButtonLook l = ButtonLook::labelled(symbol, symbolSize, text, font).padded(padH, padV);
    l.trailingSymbol = trailingSymbol;
    l.trailingSymbolSize = trailingSymbolSize;
    PaletteColor inkColor = ink ? ink(pal) : pal.primaryInk();
    switch (style) {
    case Style::capsule:
        l.fill = fill ? fill(pal) : pal.accentOrange();
        // Derived from the fill chosen just above, so a custom fill gets matching pressed and
        // disabled shades.
        l.pressedFill = l.fill.opacity(0.8);
        l.disabledFill = l.fill.opacity(0.45);
        // Text on the coloured capsule needs the contrasting ink, unless the caller gave one.
        if (!ink) inkColor = pal.onAccentForeground();
        break;
    case Style::bordered:
        l.fill = fill ? fill(pal) : pal.raisedFill();
        l.hoveredFill = l.fill.opacity(0.85);
        l.pressedFill = l.fill.opacity(0.7);
        l.stroke = pal.controlStroke();
        l.strokeWidth = 0.8;
        l.cornerRadius = 6;
        l.tracedOutline = true;
        break;
    case Style::plain:
        if (fill) l.fill = fill(pal);
        // A plain button looks the same pressed as at rest, whether or not it has a fill.
        l.pressedFill = l.fill;
        l.cornerRadius = 4;
        break;
    }
    // Set after the switch because the capsule style may have replaced the ink; the disabled shade
    // must start from the final one.
    l.ink = inkColor;
    l.disabledInk = inkColor.opacity(0.45);
    l.focusRing = pal.accentBlue().opacity(0.75);
    l.hit = ButtonHit::frame;
    return l;
}

DrawnButton* settingsButton(const ThemePalette& look, const SettingsButtonFace& face, QWidget* parent) {
    auto* button = new DrawnButton(parent);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setFocusPolicy(kSettingsFocusPolicy);
    setSettingsButtonFace(*button, look, face);
    return button;
}

void setSettingsButtonFace(DrawnButton& button, const ThemePalette& look, const SettingsButtonFace& face) {
    // The face is copied and the palette referenced: restyle can then produce fresh colours long
    // after the caller's face is gone, but the palette must outlive the button.
    button.setLookMaker([&look, face] { return face.look(look); });
}

DrawnButton* capsuleButtonLabel(const ThemePalette& look, std::string symbol, const QString& text,
                                double verticalPadding, QWidget* parent) {
    SettingsButtonFace face =
        SettingsButtonFace::of(SettingsButtonFace::Style::capsule, std::move(symbol), text, 10.5, QFont::DemiBold);
    // Slightly smaller than the 10.5 text, in place of the equal size that of() sets.
    face.symbolSize = 10;
    return settingsButton(look, face.padded(9, verticalPadding), parent);
}

// Divider, card, status row.

SettingsDivider::SettingsDivider(const ThemePalette& look, double darkOpacity, double lightOpacity, QWidget* parent)
    : QWidget(parent), look_(look), darkOpacity_(darkOpacity), lightOpacity_(lightOpacity) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The base colour and the second opacity both depend on the appearance, so one divider can be
    // tuned separately for dark and light themes.
    const PaletteColor separator = !look_.isLightAppearance() ? PaletteColor::white(0.5) : PaletteColor::black(0.4);
    p.fillRect(rect(), toQColor(separator.opacity(!look_.isLightAppearance() ? darkOpacity_ : lightOpacity_)));
}

RoundedPanel::RoundedPanel(const ThemePalette& look, double radius, PaletteRole fill, PaletteRole stroke,
                           double strokeWidth, QMargins margins, int spacing, QWidget* parent)
    : QWidget(parent), look_(look), radius_(radius), fill_(std::move(fill)), stroke_(std::move(stroke)),
      strokeWidth_(strokeWidth) {
    // The layout belongs to the panel, and its margins keep the contents clear of the outline.
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(margins);
    column_->setSpacing(spacing);
}

void RoundedPanel::setFill(PaletteRole fill) {
    fill_ = std::move(fill);
    update();
}

void RoundedPanel::setStroke(PaletteRole stroke) {
    stroke_ = std::move(stroke);
    update();
}

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = inset(rect(), strokeWidth_);
    // A negative radius asks for a capsule, whose ends follow the height instead of a fixed
    // radius.
    const QPainterPath shape = radius_ < 0 ? capsulePath(r, CapsuleEnds::halfHeight) : roundedPath(r, radius_);
    // A role left empty means no fill or no outline, so a panel can have either one alone.
    if (fill_) p.fillPath(shape, toQColor(fill_(look_)));
    if (stroke_) p.strokePath(shape, QPen(toQColor(stroke_(look_)), strokeWidth_));
}

SectionCard::SectionCard(const ThemePalette& look, std::string symbol, const QString& title,
                         std::optional<PaletteRole> tint, QWidget* parent)
    : QWidget(parent), look_(look) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    // Without a tint the symbol is blue. The role is evaluated at each paint, so it follows the
    // theme.
    PaletteRole symbolRole = tint ? *tint : PaletteRole([](const ThemePalette& p) { return p.accentBlue(); });
    header->addWidget(new SymbolView(look, std::move(symbol), 11.5, symbolRole, this));
    title_ = new SettingsText(look, title, 11.5, QFont::Bold, [&look](const ThemePalette&) { return look.headingInk(); },
                              false, this);
    header->addWidget(title_);
    header->addStretch(1);
    column->addLayout(header);
    // Rows go into a layout of their own below the header, so addRow can't place anything above
    // the title.
    content_ = new QVBoxLayout;
    content_->setSpacing(8);
    content_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(content_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SectionCard::setTitle(const QString& title) { title_->setText(title); }
void SectionCard::addRow(QWidget* widget) { content_->addWidget(widget); }
// The overload for layouts lets a row made by settingsRow be added directly. Its widgets become
// children of the card at this point.
void SectionCard::addRow(QLayout* layout) { content_->addLayout(layout); }

void SectionCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = roundedPath(inset(rect(), 0.85), 10);
    p.fillPath(shape, toQColor(look_.panelFill()));
    p.strokePath(shape, QPen(toQColor(look_.panelStroke()), 0.85));
}

StatusMessageRow::StatusMessageRow(const ThemePalette& look, QWidget* parent) : QWidget(parent), look_(look) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 5, 9, 5);
    row->setSpacing(6);
    // The symbol has no role yet. The setMessage call at the end of the constructor gives the row
    // a consistent starting state with an empty message.
    symbol_ = new SymbolView(look, "checkmark.circle.fill", 11, nullptr, this);
    text_ = new SettingsText(look, {}, 10.5, QFont::Medium, [](const ThemePalette& p) { return p.primaryInk(); }, true,
                             this);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 1);
    setMessage({}, false);
}

QString StatusMessageRow::message() const { return text_->text(); }

// The flag, the symbol and its colour change together. isError_ is kept because paintEvent picks
// the background from it, which is why the row needs its own repaint too.
void StatusMessageRow::setMessage(const QString& message, bool isError) {
    isError_ = isError;
    text_->setText(message);
    symbol_->setSymbol(isError ? "exclamationmark.triangle.fill" : "checkmark.circle.fill");
    symbol_->setRole(isError ? PaletteRole([](const ThemePalette&) { return StandardColors::red; })
                             : PaletteRole([](const ThemePalette& p) { return p.accentGreen(); }));
    update();
}

void StatusMessageRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(roundedPath(QRectF(rect()), 7), toQColor((isError_ ? StandardColors::red : StandardColors::green).withAlpha(0.13)));
}

// Widgets created without a parent get one when the row is added to a card. With stretch set, the
// spare space comes after the given items, so what a caller adds later, such as a picker, sits to
// the right of it.
QHBoxLayout* settingsRow(std::initializer_list<QWidget*> items, bool stretch, int spacing) {
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : items) row->addWidget(w, 0, Qt::AlignVCenter);
    if (stretch) row->addStretch(1);
    return row;
}

} // namespace tavrix
