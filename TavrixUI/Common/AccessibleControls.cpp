/*
 * Presents self-drawn buttons and plain top-level widgets to Qt's accessibility layer. The setters
 * store state as dynamic properties on the widget, and the interfaces made by ownControlsFactory()
 * read them back when queried, so a button class needs no members for this. Setting a toggle or
 * tab state also installs the factory and, when an earlier state changes, sends an event.
 */
#include "TavrixUI/Common/AccessibleControls.hpp"

#include "TavrixUI/Common/WindowRootView.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QVariant>
#include <QWidget>

namespace tavrix {

namespace {

// For the first two, the property's presence marks the kind of button and its value the state: a
// toggle property set to false still means a toggle, one that is off.
constexpr const char* toggleProperty = "tavrixAccessibleToggle";
constexpr const char* tabProperty = "tavrixAccessibleTab";
constexpr const char* textProperty = "tavrixAccessibleText";

// The meta-object names the nearest class that has Q_OBJECT. "tavrix::DrawnButton" would match on
// its first 8 characters, while "QPushButton" does not and keeps Qt's own interface.
bool isOwnButtonClass(const QObject* object) {
    const char* name = object->metaObject()->className();
    // QAbstractButton itself cannot be made: a button whose class says so is one of ours without
    // a meta-object of its own.
    return qstrcmp(name, "QAbstractButton") == 0 || qstrncmp(name, "tavrix::", 8) == 0;
}

class OwnButtonInterface final : public QAccessibleWidget {
public:
    explicit OwnButtonInterface(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    bool isTab() const { return button()->property(tabProperty).isValid(); }
    bool isToggle() const { return button()->isCheckable() || button()->property(toggleProperty).isValid(); }
    // A button that really is checkable answers with its checked state; the property counts only
    // for the others.
    bool isOn() const {
        if (button()->isCheckable()) return button()->isChecked();
        return button()->property(toggleProperty).toBool();
    }

    QAccessible::Role role() const override {
        // A button the pointer passes through is a picture or a label inside another control.
        if (button()->testAttribute(Qt::WA_TransparentForMouseEvents))
            return text(QAccessible::Name).isEmpty() ? QAccessible::Graphic : QAccessible::StaticText;
        // Tested before the toggle, so a checkable button marked as a tab reads as a tab. state()
        // and actionNames() keep the same precedence and must agree with this.
        if (isTab()) return QAccessible::PageTab;
        if (isToggle()) return QAccessible::CheckBox;
        return QAccessible::Button;
    }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        if (!button()->accessibleName().isEmpty()) return button()->accessibleName();
        if (!button()->text().isEmpty()) return button()->text();
        // Trimmed, so drawn text of nothing but spaces falls through to the tooltip.
        if (const QString drawn = button()->property(textProperty).toString().trimmed(); !drawn.isEmpty()) return drawn;
        // Only the tooltip's first line serves as a name: "Mute\nCtrl+M" gives "Mute".
        return button()->toolTip().section('\n', 0, 0);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (button()->isDown()) s.pressed = true;
        if (isTab()) {
            s.selectable = true;
            s.selected = button()->property(tabProperty).toBool();
        } else if (isToggle()) {
            s.checkable = true;
            s.checked = isOn();
        }
        return s;
    }
    QStringList actionNames() const override {
        QStringList names{isToggle() && !isTab() ? toggleAction() : pressAction()};
        names << QAccessibleWidget::actionNames();
        return names;
    }
    void doAction(const QString& name) override {
        if (!button()->isEnabled()) return;
        // Both names lead to an ordinary click, so the owner's handler decides the new state; this
        // interface never writes the toggle property itself.
        if (name == pressAction() || name == toggleAction())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

/// A plain top-level widget (the mixer's panel): a window, named by its title or else by the
/// root view it holds.
class OwnWindowInterface final : public QAccessibleWidget {
public:
    explicit OwnWindowInterface(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        if (!widget()->windowTitle().isEmpty()) return widget()->windowTitle();
        if (!widget()->accessibleName().isEmpty()) return widget()->accessibleName();
        const WindowRootView* root = widget()->findChild<WindowRootView*>();
        // With no title, no accessible name and no root view, the window's name is empty.
        return root ? root->accessibleName() : QString();
    }
};

QAccessibleInterface* ownControlsFactory(const QString& className, QObject* object) {
    // Qt asks with the object's class name and then with those of its base classes. Answering only
    // for the object's own class keeps a QLabel, say, from being taken for a plain QWidget further
    // up the chain; null lets Qt look elsewhere.
    if (className != QLatin1String(object->metaObject()->className())) return nullptr;
    if (auto* button = qobject_cast<QAbstractButton*>(object); button && isOwnButtonClass(object))
        return new OwnButtonInterface(button);
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->isWindow() && className == QLatin1String("QWidget"))
        return new OwnWindowInterface(widget);
    return nullptr;
}

void installAccessibleControlsOnce();

/// A first value is no change; a later different one is announced.
void setFlag(QWidget& widget, const char* property, bool on) {
    installAccessibleControlsOnce();
    const QVariant now = widget.property(property);
    // An unset property differs from false: a first call with false must still store it, or the
    // button would not read as a toggle or tab.
    if (now.isValid() && now.toBool() == on) return;
    widget.setProperty(property, on);
    if (!now.isValid() || !QAccessible::isActive()) return;
    QAccessible::State changed;
    // Compares pointers, not text, so callers must pass the constants declared above.
    if (property == tabProperty)
        changed.selected = true;
    else
        changed.checked = true;
    // The event says which flag changed, not its new value. Tools query state() for that, so the
    // property has to be stored before this is sent.
    QAccessibleStateChangeEvent event(&widget, changed);
    QAccessible::updateAccessibility(&event);
}

void installAccessibleControlsOnce() {
    // The static initialiser runs once however often this is called; the comma expression merely
    // gives it a value to hold.
    static const bool installed = (QAccessible::installFactory(ownControlsFactory), true);
    (void)installed;
}

} // namespace

void installAccessibleControls() { installAccessibleControlsOnce(); }

void setAccessibleToggleState(QAbstractButton& button, bool on) { setFlag(button, toggleProperty, on); }

void setAccessibleTab(QAbstractButton& button, bool selected) { setFlag(button, tabProperty, selected); }

void setAccessibleDrawnText(QWidget& widget, const QString& text) { widget.setProperty(textProperty, text); }

void setAccessibleNameIfChanged(QWidget& widget, const QString& name) {
    if (widget.accessibleName() != name) widget.setAccessibleName(name);
}

void setAccessibleDescriptionIfChanged(QWidget& widget, const QString& description) {
    if (widget.accessibleDescription() != description) widget.setAccessibleDescription(description);
}

void setLabelTextIfChanged(QLabel& label, const QString& text) {
    if (label.text() != text) label.setText(text);
}

} // namespace tavrix
