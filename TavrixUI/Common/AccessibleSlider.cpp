/*
 * Connects widgets that implement AccessibleSlider to Qt's accessibility layer. The factory
 * recognises them by dynamic_cast, and the interface forwards each query, step and set to the
 * widget's virtual methods, keeping no value of its own. In the other direction,
 * announceAccessibleValue() tells tools of a change, using the last announced pair to suppress
 * repeats.
 */
#include "TavrixUI/Common/AccessibleSlider.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

class AccessibleSliderInterface final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleSliderInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        // The explicit cast matters: with two base classes the value interface lies at another
        // address than the object, and the caller gets only a void pointer.
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        const AccessibleSlider* s = slider();
        if (s && t == QAccessible::Name) return s->accessibleSliderLabel();
        if (s && t == QAccessible::Value) return s->accessibleSliderValue();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State st = QAccessibleWidget::state();
        if (const AccessibleSlider* s = slider(); s && !s->accessibleSliderEnabled()) {
            st.disabled = true;
            // Cleared along with disabling, so tools do not offer focus on a slider that takes no
            // input.
            st.focusable = false;
        }
        return st;
    }
    // Child widgets are hidden, so the whole widget reads as a single control.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override {
        AccessibleSlider* s = slider();
        if (!s) return;
        if (name == increaseAction()) s->accessibleSliderStep(+1);
        if (name == decreaseAction()) s->accessibleSliderStep(-1);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QVariant currentValue() const override { return range().current; }
    QVariant maximumValue() const override { return range().maximum; }
    QVariant minimumValue() const override { return range().minimum; }
    QVariant minimumStepSize() const override { return range().step; }
    void setCurrentValue(const QVariant& value) override {
        AccessibleSlider* s = slider();
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!s || !ok || !s->accessibleSliderEnabled()) return;
        const AccessibleSliderRange r = s->accessibleSliderRange();
        // A value that is not a number is no value to set.
        if (std::isnan(v)) return;
        // With a range of -12 to 12, a request for 15 sets 12. std::clamp requires that the
        // minimum not exceed the maximum, so accessibleSliderRange() must keep that order.
        s->accessibleSliderSetValue(std::clamp(v, r.minimum, r.maximum));
    }

private:
    // Casts sideways from QWidget to the other base class, which static_cast cannot do; the result
    // may be null, and callers test it.
    AccessibleSlider* slider() const { return dynamic_cast<AccessibleSlider*>(widget()); }
    AccessibleSliderRange range() const {
        const AccessibleSlider* s = slider();
        return s ? s->accessibleSliderRange() : AccessibleSliderRange{};
    }
};

// Ignores the class name and goes by the object's real type, so slider classes need no
// registration.
QAccessibleInterface* accessibleSliderFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && dynamic_cast<AccessibleSlider*>(object)) return new AccessibleSliderInterface(widget);
    return nullptr;
}

} // namespace

AccessibleSlider::AccessibleSlider() {
    // Before the first query of any such widget.
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleSliderFactory), true);
    (void)factoryInstalled;
    installAccessibleControls();
}

// Compares the text as well as the number, so going from "3 dB" to "3.0 dB" is announced even
// though the value stays 3. The first call finds nothing recorded and counts as a change. It calls
// pure virtual methods, so it must not run from this base's constructor.
void AccessibleSlider::announceAccessibleValue() {
    auto* widget = dynamic_cast<QWidget*>(this);
    if (!widget) return;
    std::pair<double, QString> now{accessibleSliderRange().current, accessibleSliderValue()};
    if (announced_ == now) return;
    // Recorded even when no tool is listening, so one that starts later is not sent an old change.
    announced_ = std::move(now);
    if (!QAccessible::isActive()) return;
    QAccessibleValueChangeEvent event(widget, announced_->first);
    QAccessible::updateAccessibility(&event);
}

} // namespace tavrix
