#include "TavrixUI/Common/KeyboardFocusRing.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

/// A window on a light or a dark ground with two plain controls.
struct RingWindow {
    QWidget window;
    QWidget* first = new QWidget(&window);
    QWidget* second = new QWidget(&window);

    explicit RingWindow(QColor ground) {
        KeyboardFocusRing::install();
        window.setAutoFillBackground(true);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, ground);
        window.setPalette(pal);
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(30, 30, 30, 30);
        row->setSpacing(40);
        for (QWidget* w : {first, second}) {
            w->setFocusPolicy(Qt::StrongFocus);
            w->setFixedSize(80, 24);
            row->addWidget(w);
        }
        window.resize(300, 90);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }
    /// The colour just outside the second control's left edge, halfway down.
    QColor besideSecond() {
        QApplication::processEvents();
        const QImage image = window.grab().toImage();
        const QPoint at = second->geometry().topLeft() + QPoint(-2, second->height() / 2);
        return image.pixelColor(at);
    }
};

bool isAccent(const QColor& c) { return c.blue() > 200 && c.red() < 120 && c.green() < 170; }

} // namespace

TEST(KeyboardFocusRing, AControlReachedByTabShowsTheRingOnLightAndDarkGroundsAndAClickShowsNone) {
    for (const QColor ground : {QColor(238, 239, 242), QColor(28, 29, 34)}) {
        RingWindow w(ground);
        EXPECT_FALSE(isAccent(w.besideSecond()));
        w.second->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(isAccent(w.besideSecond())) << ground.name().toStdString();
        // Focus from a click, or handed out by the program, shows no ring.
        w.first->setFocus(Qt::MouseFocusReason);
        w.second->setFocus(Qt::OtherFocusReason);
        EXPECT_FALSE(isAccent(w.besideSecond())) << ground.name().toStdString();
        // The ring goes along when its control moves.
        w.first->setFocus(Qt::MouseFocusReason);
        w.second->setFocus(Qt::BacktabFocusReason);
        w.second->move(w.second->pos() + QPoint(0, 20));
        EXPECT_TRUE(isAccent(w.besideSecond()));
        // After a key press, focus the program hands out (a window the keyboard opened) shows it.
        w.first->setFocus(Qt::MouseFocusReason);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier);
        QApplication::sendEvent(w.first, &key);
        w.second->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(isAccent(w.besideSecond()));
        QMouseEvent click(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(w.first, &click);
    }
}
