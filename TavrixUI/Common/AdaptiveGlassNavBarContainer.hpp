#pragma once
// Holds a row of navigation or tab controls. The platform's glass-effect container does not
// exist in Widgets, so the row is always shown as it is, without a container. Main thread only.

#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QWidget>

namespace tavrix {

class AdaptiveGlassNavBarContainer final : public QWidget {
    Q_OBJECT

public:
    AdaptiveGlassNavBarContainer(const ThemePalette& palette, double spacing, QWidget* content,
                                 QWidget* parent = nullptr);

    /// Always false here: there is no glass container to show.
    bool showsGlassContainer() const { return false; }
    QWidget* content() const { return content_; }
    double spacing() const { return spacing_; }

private:
    ThemePalette palette_;
    double spacing_;
    QWidget* content_;
};

} // namespace tavrix
