#pragma once
// What the toast panel shows: the message row or the volume HUD (device badge, name and badges,
// level bar, percentage and decibels) on the opaque capsule (the glass form is unavailable
// here), with its drop shadow inside an 8 px transparent margin; in a window that cannot be
// translucent the capsule is fully opaque and has no shadow. It redraws whenever the toast
// state publishes; the bar's fill follows the level with a short spring. Its size hint is the
// toast's natural size. Main thread only.

#include "TavrixUI/Common/Model/HUDToastContent.hpp"

#include <QWidget>

#include <memory>

class QVariantAnimation;

namespace tavrix {

class EQStoreBridge;

class HUDToastRootView final : public QWidget {
    Q_OBJECT

public:
    /// The bar's spring; tests set 0.
    static inline int fillSpringMilliseconds = 140;
    static constexpr double outerInset = 8;

    explicit HUDToastRootView(HUDToastState& state, QWidget* parent = nullptr);
    ~HUDToastRootView() override;

    QSize sizeHint() const override;
    /// The palette of the next drawing.
    ThemePalette themePalette() const;
    /// The fill's width now, in pixels.
    double shownFillWidth() const { return shownFill_; }
    /// The device name as drawn (cut to 120 px).
    QString shownDeviceName() const;
    /// Where the capsule lies in the view.
    QRectF capsuleRect() const;
    /// Where the level bar was last drawn.
    QRectF barRect() const { return bar_; }
    /// Where the percentage was last drawn.
    QRectF percentRect() const { return percent_; }
    /// The window shows no translucency: nothing is drawn outside the capsule, which is opaque.
    void setOpaqueWindow(bool opaque);
    bool isOpaqueWindow() const { return opaqueWindow_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void stateChanged();
    QSizeF messageSize() const;
    QSizeF volumeSize() const;
    void paintMessage(QPainter& p, const QRectF& capsule, const HUDToastContent::Message& m, const ThemePalette& palette);
    void paintVolume(QPainter& p, const QRectF& capsule, const HUDToastContent::Volume& v, const ThemePalette& palette);
    void paintCapsule(QPainter& p, const QRectF& capsule, const PaletteColor& border, const ThemePalette& palette);

    HUDToastState& state_;
    std::unique_ptr<EQStoreBridge> bridge_;
    QVariantAnimation* spring_ = nullptr;
    bool opaqueWindow_ = false;
    double shownFill_ = 0;
    double targetFill_ = -1;
    QRectF bar_;
    QRectF percent_;
};

} // namespace tavrix
