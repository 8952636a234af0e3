#include "TavrixUI/Common/AccessibleSlider.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace tavrix {

namespace {

class AccessibleSliderInterface final : public QAccessibleWidget {
public:
    explicit AccessibleSliderInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Slider) {}

    QString text(QAccessible::Text t) const override {
        const auto* slider = dynamic_cast<const AccessibleSlider*>(widget());
        if (slider && t == QAccessible::Name) return slider->accessibleSliderLabel();
        if (slider && t == QAccessible::Value) return slider->accessibleSliderValue();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override {
        auto* slider = dynamic_cast<AccessibleSlider*>(widget());
        if (!slider) return;
        if (name == increaseAction()) slider->accessibleSliderStep(+1);
        if (name == decreaseAction()) slider->accessibleSliderStep(-1);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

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
}

} // namespace tavrix
