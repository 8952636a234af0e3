#include "TavrixUI/Common/DrawnButton.hpp"

#include "TavrixUI/Common/PaintingKit.hpp"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace tavrix;

namespace {

int ceilInt(double v) { return static_cast<int>(std::ceil(v)); }

double advance(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

ButtonLook boxWithText(double padH) {
    ButtonLook l = ButtonLook::boxed(QSize(0, 20));
    l.text = "Reset";
    l.padH = padH;
    return l;
}

/// How often an 80 × 24 button of that look answers what `act` sends it.
int pressesOf(const ButtonLook& look, const std::function<void(DrawnButton&)>& act) {
    DrawnButton button;
    button.setLook(look);
    button.resize(80, 24);
    int presses = 0;
    button.onPress = [&] { ++presses; };
    act(button);
    return presses;
}

} // namespace

TEST(DrawnButton, ABoxIsItsSizeOrItsHeightAndAsWideAsItsContentAndAPaddedButtonIsItsContentPadded) {
    const QFont box = uiFont(9.5, QFont::DemiBold);
    ButtonLook fixed = ButtonLook::boxed(QSize(24, 24));
    fixed.text = "A long text";
    ButtonLook trailing = boxWithText(6);
    trailing.trailingSymbol = "arrow.up.right";
    trailing.trailingSymbolSize = 9;
    ButtonLook dotted = boxWithText(6);
    dotted.dot = PaletteColor::white();
    dotted.symbol = "sparkles";
    ButtonLook padded = ButtonLook::labelled("Done", uiFont(11, QFont::DemiBold)).padded(10, 5);
    ButtonLook symbolFirst = ButtonLook::labelled("doc.on.doc", 12, "Copy", uiFont(11, QFont::DemiBold)).padded(9, 4);
    struct Case {
        const char* what;
        ButtonLook look;
        QSize expected;
    };
    const Case cases[] = {
        {"a fixed box ignores its text", fixed, {24, 24}},
        {"a box without padding keeps its size", boxWithText(0), {0, 20}},
        {"a box with padding", boxWithText(6), {ceilInt(advance(box, "Reset") + 12), 20}},
        // The trailing symbol and the space before it: 9 + 3.
        {"a box with a trailing symbol", trailing, {ceilInt(advance(box, "Reset") + 9 + 3 + 12), 20}},
        // The dot (5.5) and the symbol (11), each with the 3 after it.
        {"a box with a dot and a symbol", dotted, {ceilInt(advance(box, "Reset") + 5.5 + 3 + 11 + 3 + 12), 20}},
        {"a padded text",
         padded,
         {ceilInt(advance(uiFont(11, QFont::DemiBold), "Done") + 20),
          ceilInt(QFontMetricsF(uiFont(11, QFont::DemiBold)).height() + 10)}},
        // The symbol, the 4 between and the text.
        {"a padded symbol and text",
         symbolFirst,
         {ceilInt(12 + 4 + advance(uiFont(11, QFont::DemiBold), "Copy") + 18),
          ceilInt(std::max(12.0, QFontMetricsF(uiFont(11, QFont::DemiBold)).height()) + 8)}},
    };
    for (const Case& c : cases) {
        DrawnButton button;
        button.setLook(c.look);
        EXPECT_EQ(button.sizeHint(), c.expected) << c.what;
    }
}

TEST(DrawnButton, ReturnPressesABoxAndOnlySpacePressesAPaddedButton) {
    struct Case {
        const char* what;
        ButtonLook look;
        int key;
        int presses;
    };
    const ButtonLook padded = ButtonLook::labelled("Done", uiFont(11)).padded(10, 5);
    const Case cases[] = {
        {"box, Return", boxWithText(6), Qt::Key_Return, 1},
        {"box, Enter", boxWithText(6), Qt::Key_Enter, 1},
        {"padded, Return", padded, Qt::Key_Return, 0},
        {"padded, Space", padded, Qt::Key_Space, 1},
    };
    for (const Case& c : cases) {
        const int presses = pressesOf(c.look, [&](DrawnButton& button) {
            QKeyEvent down(QEvent::KeyPress, c.key, Qt::NoModifier);
            QKeyEvent up(QEvent::KeyRelease, c.key, Qt::NoModifier);
            QCoreApplication::sendEvent(&button, &down);
            QCoreApplication::sendEvent(&button, &up);
        });
        EXPECT_EQ(presses, c.presses) << c.what;
    }
}

TEST(DrawnButton, APaddedButtonIsHitInsideItsShapeAndABoxAnywhereInItsFrame) {
    struct Case {
        const char* what;
        ButtonLook look;
        QPoint at;
        int presses;
    };
    ButtonLook rounded = ButtonLook::labelled("Done", uiFont(11)).padded(10, 5, 6);
    const Case cases[] = {
        {"padded capsule, corner", ButtonLook::labelled("Done", uiFont(11)).padded(10, 5), {1, 1}, 0},
        {"padded capsule, middle", ButtonLook::labelled("Done", uiFont(11)).padded(10, 5), {40, 12}, 1},
        {"padded, radius 6, corner", rounded, {0, 0}, 0},
        {"padded, radius 6, inside the corner", rounded, {3, 3}, 1},
        {"box capsule, corner", boxWithText(6), {1, 1}, 1},
    };
    for (const Case& c : cases) {
        const int presses = pressesOf(c.look, [&](DrawnButton& button) {
            const QPointF at(c.at);
            QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&button, &press);
            QCoreApplication::sendEvent(&button, &release);
        });
        EXPECT_EQ(presses, c.presses) << c.what;
    }
}
