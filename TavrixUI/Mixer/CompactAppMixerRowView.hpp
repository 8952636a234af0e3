#pragma once
// The dense application row of the compact mixer popover: icon, name, pin mark, one status
// badge and the readout (or the button that ends direct mode), then the volume line unless the
// application is in direct mode. Pin, focus and solo are in its context menu. Main thread only.

#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Mixer/AppRowBase.hpp"

namespace tavrix {

class PinMark;
class RowBadgeView;
class TitleRun;

class CompactAppMixerRowView final : public AppRowBase {
    Q_OBJECT

public:
    CompactAppMixerRowView(EQStore& store, AudioAppInfo app, QWidget* parent = nullptr);

    TextLine* name() const;
    PinMark* pinMark() const;
    RowBadgeView* badge() const;
    QWidget* volumeLine() const { return volumeLine_; }

protected:
    void refresh() override;
    QMargins surfaceMargins() const override { return {0, 0, 0, 3}; }
    double cornerRadius() const override { return 9.5; }
    double shadowRadius() const override { return 7; }
    double shadowOffset() const override { return 1; }

private:
    AppIconView* icon_;
    TitleRun* run_;
    DrawnButton* reEnable_;
    QWidget* volumeLine_;
};

} // namespace tavrix
