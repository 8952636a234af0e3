#pragma once
// What a screen reader finds in a window: the controls of its accessibility tree (buttons,
// toggles, sliders, fields, tabs, menus), each with its name, role, state and, for a slider, its
// value. Walked through Qt's own interfaces, as the platform bridge does.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tavrix::test {

struct FoundControl {
    QAccessibleInterface* a = nullptr;
    QWidget* widget = nullptr;
    QString name;
    QAccessible::Role role = QAccessible::NoRole;
    /// Class name and the chain of object names up to the window: where a failure points.
    std::string where;
};

inline bool isControlRole(QAccessible::Role r) {
    switch (r) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

inline std::string whereOf(QObject* o) {
    std::string out = o ? o->metaObject()->className() : "?";
    if (o && !o->objectName().isEmpty()) out += " " + o->objectName().toStdString();
    for (QObject* p = o ? o->parent() : nullptr; p; p = p->parent()) {
        out += std::string(" in ") + p->metaObject()->className();
        if (!p->objectName().isEmpty()) return out + " " + p->objectName().toStdString();
    }
    return out;
}

/// The visible controls under `root`, in tree order.
inline std::vector<FoundControl> visibleControls(QWidget& root) {
    std::vector<FoundControl> out;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* a) {
        if (!a || !a->isValid() || a->state().invisible) return;
        if (isControlRole(a->role())) {
            auto* w = qobject_cast<QWidget*>(a->object());
            out.push_back({a, w, a->text(QAccessible::Name), a->role(), whereOf(a->object())});
        }
        for (int i = 0; i < a->childCount(); ++i) walk(a->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(&root));
    return out;
}

/// Every visible control has a name a person can hear, and no name keeps a stray mnemonic gap.
inline void expectNamed(const std::vector<FoundControl>& controls, const std::string& window) {
    ASSERT_FALSE(controls.empty()) << window;
    for (const FoundControl& c : controls) {
        EXPECT_FALSE(c.name.trimmed().isEmpty()) << window << ": unnamed " << c.where;
        EXPECT_FALSE(c.name.contains("  ")) << window << ": " << c.name.toStdString() << " (" << c.where << ")";
    }
}

/// The value interface of a slider, or a failure.
inline QAccessibleValueInterface* valueOf(const FoundControl& c) {
    QAccessibleValueInterface* v = c.a->valueInterface();
    EXPECT_NE(v, nullptr) << c.name.toStdString() << " (" << c.where << ") has no value";
    return v;
}

/// The widgets Tab visits from `first` until focus comes back round or leaves `root`.
inline std::vector<QWidget*> tabWalk(QWidget& root, QWidget* first, int limit = 400) {
    std::vector<QWidget*> seen;
    root.window()->activateWindow();
    QApplication::setActiveWindow(root.window());
    first->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    for (int i = 0; i < limit; ++i) {
        QWidget* now = QApplication::focusWidget();
        if (!now || !root.isAncestorOf(now)) break;
        if (!seen.empty() && now == seen.front()) break;
        seen.push_back(now);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(now, &tab);
        QApplication::processEvents();
    }
    return seen;
}

} // namespace tavrix::test
