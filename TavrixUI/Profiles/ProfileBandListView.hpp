#pragma once
// Every band of a profile, one row each in the preset's order: number on the band colour, type,
// frequency, gain and Q, on panel-coloured rounded rows 3.5 pt apart. As wide as its parent
// and as high as its rows; the parent scrolls it. Takes no clicks. Main thread only.

#include "TavrixShared/Model/EQBand.hpp"
#include "TavrixShared/Localization/AppLanguage.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QWidget>

#include <vector>

namespace tavrix {

class ProfileBandListView final : public QWidget {
    Q_OBJECT

public:
    static constexpr double rowHeight = 26;
    static constexpr double rowSpacing = 3.5;

    explicit ProfileBandListView(QWidget* parent = nullptr);

    void setBands(std::vector<EQBand> bands, AppLanguage language, const ThemePalette& palette);
    /// The top of row `index` (from 0).
    static double rowTop(size_t index) { return double(index) * (rowHeight + rowSpacing); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<EQBand> bands_;
    AppLanguage language_ = AppLanguage::system;
    ThemePalette palette_;
};

} // namespace tavrix
