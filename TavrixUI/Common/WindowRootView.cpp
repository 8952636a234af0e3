/*
 * Runs both installers on each construction, before the derived view's own constructor adds its
 * controls.
 */
#include "TavrixUI/Common/WindowRootView.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/KeyboardFocusRing.hpp"

namespace tavrix {

WindowRootView::WindowRootView(QWidget* parent) : QWidget(parent) {
    installAccessibleControls();
    KeyboardFocusRing::install();
}

} // namespace tavrix
