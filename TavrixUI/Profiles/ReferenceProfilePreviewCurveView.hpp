#pragma once
// The profile library's small picture of a preset's response above its band list: grid, labels
// and the curve filled to 0 dB on the graph's canvas colours. As wide as its pane; the parent
// sets the height (126 pt on the reference tab, 132 pt on the online tab). Takes no clicks.
// Main thread only.

#include "TavrixShared/Model/EQPreset.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QWidget>

namespace tavrix {

class ReferenceProfilePreviewCurveView final : public QWidget {
    Q_OBJECT

public:
    explicit ReferenceProfilePreviewCurveView(QWidget* parent = nullptr);

    /// What to draw: the preset at the store's current sample rate in the window's palette.
    void setContent(const EQPreset& preset, double sampleRate, const ThemePalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EQPreset preset_;
    double sampleRate_ = 48000;
    ThemePalette palette_;
};

} // namespace tavrix
