#include "TavrixUI/Mixer/MixerPopoverView.hpp"

namespace tavrix {

MixerPopoverView::MixerPopoverView(EQStore& store, QWidget* parent)
    : StubRootView(store, "Mixer", QSize(428, 520), parent) {
    setObjectName("mixerPopoverView");
}

} // namespace tavrix
