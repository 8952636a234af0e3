#include "TavrixUI/Mixer/MixerPopoverView.hpp"

namespace tavrix {

MixerPopoverView::MixerPopoverView(QWidget* parent) : StubRootView("Mixer", QSize(428, 520), parent) {
    setObjectName("mixerPopoverView");
}

} // namespace tavrix
