/*
 * Wraps one content widget in a row without margins, which makes the container its parent and so
 * its owner; null content leaves the row empty.
 */
#include "TavrixUI/Common/AdaptiveGlassNavBarContainer.hpp"

#include <QHBoxLayout>

namespace tavrix {

AdaptiveGlassNavBarContainer::AdaptiveGlassNavBarContainer(const ThemePalette& palette, double spacing,
                                                           QWidget* content, QWidget* parent)
    : QWidget(parent), palette_(palette), spacing_(spacing), content_(content) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content_) layout->addWidget(content_);
}

} // namespace tavrix
