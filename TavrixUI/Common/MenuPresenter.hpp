#pragma once
// Where a pop-up menu is tracked: the program opens it modally at a screen point and returns
// the chosen action (its triggered handlers have run by then) or none; tests put a chooser in
// its place. Main thread only.

#include <QPoint>

class QAction;
class QMenu;

namespace tavrix {

class MenuPresenter {
public:
    virtual ~MenuPresenter() = default;
    /// Blocks until the menu closes.
    virtual QAction* exec(QMenu& menu, const QPoint& globalPosition) = 0;
};

class QMenuPresenter final : public MenuPresenter {
public:
    QAction* exec(QMenu& menu, const QPoint& globalPosition) override;
};

} // namespace tavrix
