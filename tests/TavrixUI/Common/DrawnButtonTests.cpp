/*
 * Drives DrawnButton from outside and judges it by what a caller can observe: its size hint, how
 * many times it calls onPress, and the pixels of a grabbed image. A test builds a ButtonLook,
 * gives it to a button, usually fixes the button's size, then sends events straight to it or grabs
 * it and reads single pixels. Two helpers hold shared set-up: one counts presses on a button that
 * is not shown, the other grabs a button in an active window because focus needs one. Expected
 * text sizes are computed from font metrics instead of written as constants, so they follow the
 * font of the machine the tests run on.
 */
#include "TavrixUI/Common/DrawnButton.hpp"

#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "UITestSupport/GrabProbe.hpp"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

using namespace tavrix;
using tavrix::test::GrabProbe;

namespace {

// Rounds up, so that a fractional content width still fits: 41.2 becomes 42, while 41.0 stays 41.
int ceilInt(double v) { return static_cast<int>(std::ceil(v)); }

// The fractional advance is kept, because the expected widths add paddings and symbols first and
// round the whole sum once. Rounding each piece by itself could come out a pixel wider.
double advance(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

// The width of 0 leaves the width to the content, but just when there is a horizontal padding: the
// size cases below expect 0 wide for a padding of 0 and the padded text's width for 6.
ButtonLook boxWithText(double padH) {
    ButtonLook l = ButtonLook::boxed(QSize(0, 20));
    l.text = "Reset";
    l.padH = padH;
    return l;
}

/// How often an 80 × 24 button of that look answers what `act` sends it.
int pressesOf(const ButtonLook& look, const std::function<void(DrawnButton&)>& act) {
    // The button is not shown and has no parent. That is enough here, since events sent directly
    // reach it without a window or focus.
    DrawnButton button;
    button.setLook(look);
    button.resize(80, 24);
    int presses = 0;
    // The counter is captured by reference and read as soon as `act` returns, so `act` has to
    // deliver its events synchronously. A posted event would be missed.
    button.onPress = [&] { ++presses; };
    act(button);
    return presses;
}

/// An 80 × 24 (or `size`) button of that look in a shown window, with or without the focus.
GrabProbe grabFocused(const ButtonLook& look, bool focused, std::optional<QSize> size = std::nullopt) {
    QWidget host;
    // The button is a child on the stack, so it has to be declared after its host. It is then
    // destroyed first and leaves the host's list of children; in the other order the host would
    // delete an object it did not allocate.
    DrawnButton button(&host);
    button.setLook(look);
    button.resize(size.value_or(QSize(80, 24)));
    host.show();
    // A widget gets the keyboard focus only in an active window, so the window is shown and
    // activated, and those events are processed, before the focus is set.
    host.activateWindow();
    QCoreApplication::processEvents();
    // The unfocused case clears the focus explicitly, since activating a window can hand the focus
    // to a child.
    if (focused)
        button.setFocus();
    else
        button.clearFocus();
    // A plain expectation, because an ASSERT macro needs a function that returns void. If the
    // platform refuses the focus, this line reports it before a pixel comparison fails for a less
    // obvious reason.
    EXPECT_EQ(button.hasFocus(), focused);
    return GrabProbe(button);
}

} // namespace

TEST(DrawnButton, ABoxIsItsSizeOrItsHeightAndAsWideAsItsContentAndAPaddedButtonIsItsContentPadded) {
    // boxWithText sets no font, so this is the font a box is expected to measure its text with by
    // itself.
    const QFont box = uiFont(9.5, QFont::DemiBold);
    ButtonLook fixed = ButtonLook::boxed(QSize(24, 24));
    fixed.text = "A long text";
    // The padding of 6 counts on both sides, which is the 12 in the expected widths of the boxes.
    ButtonLook trailing = boxWithText(6);
    trailing.trailingSymbol = "arrow.up.right";
    trailing.trailingSymbolSize = 9;
    // Neither the dot nor the symbol gets a size here, so the 5.5 and 11 in the expected width are
    // the look's own defaults.
    ButtonLook dotted = boxWithText(6);
    dotted.dot = PaletteColor::white();
    dotted.symbol = "sparkles";
    ButtonLook padded = ButtonLook::labelled("Done", uiFont(11, QFont::DemiBold)).padded(10, 5);
    // The first 12 is the symbol's size. The width adds up as 12 for the symbol, 4 between, the
    // text and twice the padding of 9.
    ButtonLook symbolFirst = ButtonLook::labelled("doc.on.doc", 12, "Copy", uiFont(11, QFont::DemiBold)).padded(9, 4);
    ButtonLook dotFirst = ButtonLook::labelled("On", uiFont(11, QFont::DemiBold)).padded(9, 4);
    dotFirst.dot = PaletteColor::white();
    dotFirst.dotSize = 6;
    dotFirst.spacing = 5;
    // The next three looks each change one field of the same padded look, so a difference in the
    // size hint can come from that field alone.
    ButtonLook tall = padded;
    tall.height = 26;
    ButtonLook wide = padded;
    // The minimum decides as long as "Done" is narrower than 76, since the content then needs less
    // than 96 with its two paddings of 10.
    wide.minimumWidth = 96;
    ButtonLook narrow = padded;
    narrow.width = 40;
    // Stacking swaps the roles of the two directions: heights add up and the wider piece gives the
    // width. The expected width uses the text alone, which relies on "Copy" being wider than the
    // 12-point symbol.
    ButtonLook stacked = symbolFirst;
    stacked.stacked = true;
    struct Case {
        const char* what;
        ButtonLook look;
        QSize expected;
    };
    // Each sum is rounded once, at its end. With a text 30.3 wide, the box with a dot and a symbol
    // needs 30.3 + 5.5 + 3 + 11 + 3 + 12 = 64.8 and so expects 65.
    const Case cases[] = {
        {"a fixed box ignores its text", fixed, {24, 24}},
        {"a box without padding keeps its size", boxWithText(0), {0, 20}},
        {"a box with padding", boxWithText(6), {ceilInt(advance(box, "Reset") + 12), 20}},
        // The trailing symbol and the space before it: 9 + 3.
        {"a box with a trailing symbol", trailing, {ceilInt(advance(box, "Reset") + 9 + 3 + 12), 20}},
        // The dot (5.5) and the symbol (11), each with the 3 after it.
        {"a box with a dot and a symbol",
         dotted,
         {ceilInt(advance(box, "Reset") + 5.5 + 3 + 11 + 3 + 12), 20}},
        {"a padded text",
         padded,
         {ceilInt(advance(uiFont(11, QFont::DemiBold), "Done") + 20),
          ceilInt(QFontMetricsF(uiFont(11, QFont::DemiBold)).height() + 10)}},
        // The symbol, the 4 between and the text.
        {"a padded symbol and text",
         symbolFirst,
         {ceilInt(12 + 4 + advance(uiFont(11, QFont::DemiBold), "Copy") + 18),
          ceilInt(std::max(12.0, QFontMetricsF(uiFont(11, QFont::DemiBold)).height()) + 8)}},
        {"a padded dot and text",
         dotFirst,
         {ceilInt(6 + 5 + advance(uiFont(11, QFont::DemiBold), "On") + 18),
          ceilInt(QFontMetricsF(uiFont(11, QFont::DemiBold)).height() + 8)}},
        {"a padded text of a set height",
         tall,
         {ceilInt(advance(uiFont(11, QFont::DemiBold), "Done") + 20), 26}},
        {"a padded text at least as wide as its minimum",
         wide,
         {96, ceilInt(QFontMetricsF(uiFont(11, QFont::DemiBold)).height() + 10)}},
        {"a padded text of a set width",
         narrow,
         {40, ceilInt(QFontMetricsF(uiFont(11, QFont::DemiBold)).height() + 10)}},
        // The 12-point symbol 4 above the text, both within the wider of them.
        {"a symbol stacked over a text",
         stacked,
         {ceilInt(advance(uiFont(11, QFont::DemiBold), "Copy") + 18),
          ceilInt(12 + 4 + QFontMetricsF(uiFont(11, QFont::DemiBold)).height() + 8)}},
    };
    for (const Case& c : cases) {
        DrawnButton button;
        button.setLook(c.look);
        // The hint is read before any resize or show, so it has to follow from the look alone.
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
        // Both halves of the keystroke are sent, so the count does not depend on which of them
        // triggers the press. A key that triggered on both would count 2 and fail.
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
    // On an 80 × 24 button the corner of radius 6 has its centre at (6, 6). The point (0, 0) is
    // about 8.5 away and misses the shape, while (3, 3) is about 4.2 away and hits it.
    ButtonLook rounded = ButtonLook::labelled("Done", uiFont(11)).padded(10, 5, 6);
    // Same shape as the rounded look, with just the hit area widened to the frame, so the corner
    // that missed before now has to count.
    ButtonLook framed = rounded;
    framed.hit = ButtonHit::frame;
    // The circle inscribed in 80 × 24 has its centre at (40, 12) and a radius of 12. The point
    // (40, 1) is 11 away and hits; (20, 12) is 20 away and misses, although it lies well inside
    // the capsule.
    ButtonLook circled = ButtonLook::labelled("Done", uiFont(11)).padded(10, 5);
    circled.hit = ButtonHit::circle;
    // With no radius given the padded shape is a capsule, whose end has its centre at (12, 12) and
    // a radius of 12. The point (1, 1) is about 15.6 from it and misses, whereas the box takes the
    // same point.
    const Case cases[] = {
        {"padded capsule, corner", ButtonLook::labelled("Done", uiFont(11)).padded(10, 5), {1, 1}, 0},
        {"padded capsule, middle", ButtonLook::labelled("Done", uiFont(11)).padded(10, 5), {40, 12}, 1},
        {"padded, radius 6, corner", rounded, {0, 0}, 0},
        {"padded, radius 6, inside the corner", rounded, {3, 3}, 1},
        {"box capsule, corner", boxWithText(6), {1, 1}, 1},
        {"padded, radius 6, hit in its frame, corner", framed, {0, 0}, 1},
        {"padded, hit in the inscribed circle, its top", circled, {40, 1}, 1},
        {"padded, hit in the inscribed circle, inside the shape beside it", circled, {20, 12}, 0},
    };
    for (const Case& c : cases) {
        const int presses = pressesOf(c.look, [&](DrawnButton& button) {
            const QPointF at(c.at);
            QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            // The buttons still held are passed as none, because a release event describes the
            // state after the button has gone up.
            QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&button, &press);
            QCoreApplication::sendEvent(&button, &release);
        });
        EXPECT_EQ(presses, c.presses) << c.what;
    }
}

TEST(DrawnButton, APaddedButtonFillsEachStateWithItsOwnFillAndWithoutOneAPressDarkens) {
    // Four clearly different colours, so that a state drawn with another state's fill cannot pass
    // within the tolerance of 1.
    const PaletteColor idle{0.8, 0.2, 0.2, 1}, pressed{0.2, 0.7, 0.2, 1}, hovered{0.2, 0.2, 0.8, 1}, disabled{0.5, 0.5, 0.5, 1};
    ButtonLook states = ButtonLook::labelled("Done", uiFont(11)).padded(10, 5, 4);
    states.fill = idle;
    states.pressedFill = pressed;
    states.hoveredFill = hovered;
    states.disabledFill = disabled;
    // Keeps the other three fills and drops the pressed one, which leaves the darkening as the way
    // to show a press. A factor of 115 divides the brightness by 1.15, so the idle red of 0.8
    // becomes about 0.70.
    ButtonLook plain = states;
    plain.pressedFill.reset();
    plain.pressDarker = 115;
    enum class State { idle, down, hovered, disabled };
    struct Case {
        const char* what;
        // Looks are held by reference, so they must be declared before the table and outlive it.
        const ButtonLook& look;
        State state;
        QColor expected;
    };
    const Case cases[] = {
        {"idle", states, State::idle, toQColor(idle)},
        {"pressed", states, State::down, toQColor(pressed)},
        {"under the pointer", states, State::hovered, toQColor(hovered)},
        {"disabled", states, State::disabled, toQColor(disabled)},
        {"pressed without a pressed fill", plain, State::down, toQColor(idle).darker(115)},
    };
    for (const Case& c : cases) {
        DrawnButton button;
        button.setLook(c.look);
        button.resize(80, 24);
        // The down state is set directly, without a mouse press, so no release or hit test plays a
        // part in what is grabbed.
        if (c.state == State::down) button.setDown(true);
        if (c.state == State::disabled) button.setEnabled(false);
        if (c.state == State::hovered) {
            // The hover has to be sent as an event because the button is not shown and no real
            // pointer can enter it.
            QEnterEvent enter(QPointF(6, 12), QPointF(6, 12), QPointF(6, 12));
            QCoreApplication::sendEvent(&button, &enter);
        }
        // Column 6 is past the corner radius of 4 and before the padding of 10, so the pixel shows
        // the fill and neither a corner nor the text. The tolerance of 1 allows for rounding to
        // 8-bit channels.
        EXPECT_TRUE(GrabProbe::isNear(GrabProbe(button).pixel(6, 12), c.expected, 1)) << c.what;
    }
}

TEST(DrawnButton, ADisabledPaddedButtonOutlinesItselfInItsDisabledStroke) {
    const PaletteColor stroke{0.8, 0.2, 0.2, 1}, disabled{0.5, 0.5, 0.5, 1};
    ButtonLook look = ButtonLook::labelled("Done", uiFont(11)).padded(10, 5, 4);
    look.stroke = stroke;
    // Wide enough for the column 1 in from the edge to be nothing but stroke, with no blending
    // from either side of the line.
    look.strokeWidth = 3;
    look.disabledStroke = disabled;
    // The outline is checked with tracing off and on, and both have to change colour with the
    // state.
    for (const bool traced : {false, true}) {
        look.tracedOutline = traced;
        DrawnButton button;
        button.setLook(look);
        button.resize(80, 24);
        EXPECT_TRUE(GrabProbe::isNear(GrabProbe(button).pixel(1, 12), toQColor(stroke), 1)) << traced;
        // The same button is grabbed again after it is disabled, so the new colour has to come
        // from the state change and not from a new look.
        button.setEnabled(false);
        EXPECT_TRUE(GrabProbe::isNear(GrabProbe(button).pixel(1, 12), toQColor(disabled), 1)) << traced;
    }
}

TEST(DrawnButton, ALeadingButtonStartsItsContentAtItsPaddingAndACentredOneInTheMiddle) {
    const PaletteColor fill{0.1, 0.1, 0.1, 1};
    ButtonLook look = ButtonLook::labelled("W", uiFont(11, QFont::Bold)).padded(10, 5, 4);
    look.fill = fill;
    look.ink = PaletteColor::white();
    // The first column of the middle row that is not the fill.
    auto contentStart = [&](bool leading) {
        // The lambda changes the captured look and builds a new button for each call, so the two
        // measurements differ in this flag alone.
        look.leading = leading;
        DrawnButton button;
        button.setLook(look);
        // Far wider than the content, which keeps the leading start and the centred start well
        // apart.
        button.resize(120, 24);
        const GrabProbe probe(button);
        for (int x = 0; x < probe.width(); ++x)
            if (!GrabProbe::isNear(probe.pixel(x, 12), toQColor(fill), 8)) return x;
        // Reached when the row holds no ink. The value is below both lower bounds, so a missing
        // text fails the test.
        return -1;
    };
    const int leading = contentStart(true), centred = contentStart(false);
    // The ink may start up to 2 columns after the padding, because a glyph begins slightly after
    // its origin and the strokes of a W slant inwards on the middle row.
    EXPECT_GE(leading, 10);
    EXPECT_LE(leading, 12);
    // With a W 12 wide this is (120 - 12) / 2 = 54, so columns 54 to 56 are accepted.
    const int middle = int((120 - advance(look.font, "W")) / 2);
    EXPECT_GE(centred, middle) << "the text in the middle of 120 points";
    EXPECT_LE(centred, middle + 2);
}

TEST(DrawnButton, ASpreadButtonEndsItsTrailingPiecesAtItsPaddingAndCentresItsTextBetween) {
    const PaletteColor fill{0.1, 0.1, 0.1, 1};
    ButtonLook look = ButtonLook::labelled("W", uiFont(11, QFont::Bold)).padded(10, 5, 4);
    look.trailingDot = PaletteColor::white();
    look.trailingDotSize = 8;
    look.fill = fill;
    look.ink = PaletteColor::white();
    look.spread = true;
    DrawnButton button;
    button.setLook(look);
    button.resize(160, 24);
    const GrabProbe probe(button);
    std::vector<int> inked;
    // Collects the columns of the middle row that differ from the fill. The first belongs to the
    // text and the last to the trailing dot, which is how one scan measures both.
    for (int x = 0; x < probe.width(); ++x)
        if (!GrabProbe::isNear(probe.pixel(x, 12), toQColor(fill), 8)) inked.push_back(x);
    // Has to stop the test here, since front() and back() on an empty vector are undefined.
    ASSERT_FALSE(inked.empty());
    // The dot covers 142 to 150, so its last column is about 149. The range from 148 to 150 leaves
    // room for its antialiased edge.
    EXPECT_GE(inked.back(), 160 - 10 - 2) << "the dot ends at the trailing padding";
    EXPECT_LE(inked.back(), 160 - 10);
    // The text centred in what the padding, the dot and the space before it leave.
    const int textStart = int(10 + (160 - 20 - 8 - 4 - advance(look.font, "W")) / 2);
    // With a W 12 wide the start is 10 + (128 - 12) / 2 = 68. A text centred in the whole button
    // would start at 74 and fall outside the range.
    EXPECT_GE(inked.front(), textStart);
    EXPECT_LE(inked.front(), textStart + 2);
}

TEST(DrawnButton, AStackedButtonCentresItsTextBelowTheSymbolsRoom) {
    const PaletteColor fill{0.1, 0.1, 0.1, 1};
    ButtonLook look = ButtonLook::labelled("W", uiFont(11, QFont::Bold)).padded(4, 12, 10);
    // Just the symbol's size is set and no symbol is named, so its room is kept but stays empty.
    // The ink found below is therefore the text's.
    look.symbolSize = 18;
    look.spacing = 6;
    look.stacked = true;
    look.fill = fill;
    look.ink = PaletteColor::white();
    DrawnButton button;
    button.setLook(look);
    // The height of 70 less the 36 above the text and the 12 below it leaves 22 for the text.
    button.resize(100, 70);
    const GrabProbe probe(button);
    // The value -1 stands for not found yet and also ends the outer loops: the breaks below leave
    // just the inner loop, and the outer condition then stops the scan.
    int top = -1, left = -1;
    // Inside the rounded corners: the first row with ink, then the first column of the text's rows.
    for (int y = 0; y < probe.height() && top < 0; ++y)
        for (int x = 20; x < 80; ++x)
            if (!GrabProbe::isNear(probe.pixel(x, y), toQColor(fill), 8)) {
                top = y;
                break;
            }
    // Starts at the corner radius of 10 and stays in rows 36 to 57, so the rounded corners do not
    // count as ink.
    for (int x = 10; x < probe.width() && left < 0; ++x)
        for (int y = 36; y < 58; ++y)
            if (!GrabProbe::isNear(probe.pixel(x, y), toQColor(fill), 8)) {
                left = x;
                break;
            }
    // The text is centred in the 22 points between the symbol's room (12 + 18 + 6) and the bottom padding.
    const double textTop = 36 + (22 - QFontMetricsF(look.font).height()) / 2;
    // With a font 14 high the text's box starts at 36 + (22 - 14) / 2 = 40, and the 4 extra rows
    // allow for the space above a capital. Centred in the full height, the box would start at 28
    // and the test would fail.
    EXPECT_GE(top, int(textTop));
    EXPECT_LE(top, int(textTop) + 4);
    const int middle = int((100 - advance(look.font, "W")) / 2);
    EXPECT_GE(left, middle);
    EXPECT_LE(left, middle + 2);
}

TEST(DrawnButton, AFocusedPaddedButtonShowsItsFocusRingAndWithoutOneNone) {
    const PaletteColor fill{0.1, 0.1, 0.1, 1}, ring{0.9, 0.8, 0.1, 1};
    ButtonLook look = ButtonLook::labelled("Done", uiFont(11)).padded(10, 5, 4);
    look.fill = fill;
    // The left edge of a focused button, half way down.
    auto edgeOf = [&](const std::optional<PaletteColor>& focusRing) {
        look.focusRing = focusRing;
        DrawnButton button;
        button.setLook(look);
        button.resize(80, 24);
        // The button is its own window here, and it has to be shown and active before it can take
        // the focus. The events are processed before the grab so that the focus has arrived.
        button.show();
        button.activateWindow();
        button.setFocus();
        QCoreApplication::processEvents();
        EXPECT_TRUE(button.hasFocus());
        return GrabProbe(button).pixel(0, 12);
    };
    EXPECT_TRUE(GrabProbe::isNear(edgeOf(ring), toQColor(ring), 8));
    // Still focused, but without a ring colour: the outermost column has to be the plain fill, so
    // no default focus mark may appear there.
    EXPECT_TRUE(GrabProbe::isNear(edgeOf(std::nullopt), toQColor(fill), 1));
}

TEST(DrawnButton, ATracedShapeLiesItsInsetInAndAFocusedOneIsStrokedAlongIt) {
    const PaletteColor fill{0.1, 0.1, 0.1, 1}, focus{0.9, 0.8, 0.1, 1};
    ButtonLook look = ButtonLook::labelled("Done", uiFont(11)).padded(10, 5, 4);
    look.fill = fill;
    look.tracedOutline = true;
    // An edge at 3.5 runs through the middle of pixel column 3, while column 1 lies wholly outside
    // the shape. That is why these two columns are compared.
    look.outlineInset = 3.5;
    // The pixels on the middle row 1 and 3 points in from the left edge.
    auto edge = [&](bool focused) {
        const GrabProbe probe = grabFocused(look, focused);
        return std::pair{probe.pixel(1, 12), probe.pixel(3, 12)};
    };
    // The reference pixels are taken before a focus stroke is set. Column 3 is partly covered by
    // the fill, so later grabs are compared with this one instead of with a fixed colour.
    const auto [outside, onEdge] = edge(false);
    EXPECT_FALSE(GrabProbe::isNear(outside, toQColor(fill), 8)) << "nothing outside the inset";
    // Shows that two grabs of the same look agree exactly, which the comparisons with tolerance 0
    // below depend on.
    EXPECT_TRUE(GrabProbe::isNear(edge(false).second, onEdge, 0));
    look.focusStroke = focus;
    EXPECT_TRUE(GrabProbe::isNear(edge(false).second, onEdge, 0)) << "no stroke without focus";
    EXPECT_TRUE(GrabProbe::isNear(edge(true).second, toQColor(focus), 8)) << "the stroke on the shape's edge";
    EXPECT_TRUE(GrabProbe::isNear(edge(true).first, outside, 0)) << "the stroke stays on the shape";
}

TEST(DrawnButton, ALookMakerGivesTheLookNowAndAgainOnEachRestyle) {
    DrawnButton button;
    int made = 0;
    // The maker writes its own call count into the text, so the text tells which call produced the
    // current look.
    button.setLookMaker([&] { return ButtonLook::labelled(QString::number(++made), uiFont(11)); });
    EXPECT_EQ(button.text(), "1");
    button.restyle();
    EXPECT_EQ(button.text(), "2");
    // Two calls for one setLookMaker and one restyle: reading the text in between must not run the
    // maker again.
    EXPECT_EQ(made, 2);
    DrawnButton without;
    without.setLook(ButtonLook::labelled("Kept", uiFont(11)));
    without.restyle();
    EXPECT_EQ(without.text(), "Kept") << "without a maker the look stays";
}

// The mixer's toggle capsules and chips are boxes: the keyboard focus strokes the outline over
// the edge of their shape, and without the focus the edge is the shape's own.
TEST(DrawnButton, AFocusedBoxCapsuleOrChipShowsItsFocusRing) {
    // A grey with equal channels, so the difference between blue and red is about 0 wherever the
    // fill alone is drawn.
    const PaletteColor fill{0.1, 0.1, 0.1, 1};
    ButtonLook capsule = ButtonLook::toggleCapsule("sparkles", 10, "Bass", PaletteColor::white(), fill,
                                                   PaletteColor::clear(), 8);
    ButtonLook chip = ButtonLook::textCapsule("Flat", 10, PaletteColor::white(), fill, 7, 20);
    chip.cornerRadius = 5;
    struct Case {
        const char* what;
        const ButtonLook& look;
    };
    const Case cases[] = {{"a capsule", capsule}, {"a chip", chip}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The middle of the left edge and of the top edge.
        auto edges = [&](bool focused) {
            // Serves just to ask for the size hint, so that the grabbed button has its natural
            // size and its shape's edges lie on the frame's edges.
            DrawnButton sized;
            sized.setLook(c.look);
            const GrabProbe probe = grabFocused(c.look, focused, sized.sizeHint());
            return std::pair{probe.pixel(0, probe.height() / 2), probe.pixel(probe.width() / 2, 0)};
        };
        const auto [left, top] = edges(true);
        const auto [plainLeft, plainTop] = edges(false);
        for (const auto& [ring, plain] : {std::pair{left, plainLeft}, std::pair{top, plainTop}}) {
            // The look sets no ring colour, so the test asks for a clear blue tint instead of an
            // exact colour: blue has to exceed red by more than 80, against a difference under 8
            // without focus.
            EXPECT_GT(ring.blue(), ring.red() + 80) << ring.name(QColor::HexArgb).toStdString();
            EXPECT_LT(std::abs(plain.blue() - plain.red()), 8) << plain.name(QColor::HexArgb).toStdString();
        }
    }
}
