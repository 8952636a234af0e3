#pragma once
// The full application row of the expanded mixer popover: icon and title line, then either the
// direct-mode strip or the volume line (mute button, volume track over its level meter,
// readout), and the tone tray while it is open. The row reads everything from the store and
// changes it only through the store's row actions. Main thread only.

#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Mixer/AppRowBase.hpp"

class QHBoxLayout;
class QVBoxLayout;

namespace tavrix {

class AppRowTitleLine;
class AppToneInlineTray;

class AppMixerRowView final : public AppRowBase {
    Q_OBJECT

public:
    AppMixerRowView(EQStore& store, AudioAppInfo app, QWidget* parent = nullptr);

    QWidget* volumeLine() const { return volumeLine_; }
    QWidget* directStrip() const { return directStrip_; }
    AppRowTitleLine* titleLine() const { return titleLine_; }
    AppToneInlineTray* toneTray() const { return tray_; }

protected:
    void refresh() override;
    QMargins surfaceMargins() const override { return {0, 0, 0, 4}; }
    double cornerRadius() const override { return 10.5; }
    double shadowRadius() const override { return 8; }
    double shadowOffset() const override { return 1.5; }

private:
    AppIconView* icon_;
    AppRowTitleLine* titleLine_;
    QWidget* volumeLine_;
    QWidget* directStrip_;
    TextLine* directText_;
    DrawnButton* directSymbol_;
    DrawnButton* reEnable_;
    AppToneInlineTray* tray_;
};

} // namespace tavrix
