#pragma once
// The mixer popover's root view while its own rows and controls are still to come: a stub that
// fills the panel's width and reports the height the panel is sized to. Main thread only.

#include "TavrixUI/Common/StubRootView.hpp"

namespace tavrix {

class MixerPopoverView final : public StubRootView {
    Q_OBJECT

public:
    explicit MixerPopoverView(EQStore& store, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return sizeHint().height(); }
};

} // namespace tavrix
