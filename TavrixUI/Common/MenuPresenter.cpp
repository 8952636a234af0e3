/*
 * Forwards to Qt's blocking QMenu::exec, which returns null when nothing is chosen.
 */
#include "TavrixUI/Common/MenuPresenter.hpp"

#include <QMenu>

namespace tavrix {

QAction* QMenuPresenter::exec(QMenu& menu, const QPoint& globalPosition) { return menu.exec(globalPosition); }

} // namespace tavrix
