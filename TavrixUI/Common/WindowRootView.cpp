#include "TavrixUI/Common/WindowRootView.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"

namespace tavrix {

WindowRootView::WindowRootView(QWidget* parent) : QWidget(parent) { installAccessibleControls(); }

} // namespace tavrix
