/*
 * Paints a band list by hand, with no child widget per row. setBands stores the bands, language
 * and palette, fixes the widget's height through sizeHint and asks for a repaint; paintEvent later
 * derives each row's texts and colours from those stored values through ProfileBandRow::of. Height
 * and painting both place rows with rowTop and rowHeight, so the last row ends at the bottom edge.
 * A new language or palette shows only after another setBands call.
 */
#include "TavrixUI/Profiles/ProfileBandListView.hpp"

#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Profiles/Model/ProfileBandRow.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavrix {

namespace {

// sizeHint and paintEvent share these, so change them together with both. The narrowest full row
// is 336 wide: 8 + 18 + 8 + 92 + 8 + 64 + 8 + 60 + 8 + 54 + 8.
constexpr double insetX = 8, insetY = 4, cellSpacing = 8;
constexpr double circleSize = 18, typeMinWidth = 92, frequencyWidth = 64, gainWidth = 60, qWidth = 54;

// One line that shrinks to 0.84 of its size before it is cut.
void drawFitted(QPainter& p, const QRectF& box, QFont font, const QString& text, Qt::Alignment align) {
    // In a box 92 wide, a text of 100 is scaled by 0.92 and fits whole; one of 120 would need
    // 0.77, so it stops at 0.84, about 101 wide, and is elided. The font is the function's own
    // copy, so the caller's keeps its size.
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural > box.width() && natural > 0)
        font.setPointSizeF(font.pointSizeF() * std::max(0.84, box.width() / natural));
    p.setFont(font);
    // Measured again because the font may have shrunk since `natural` was taken.
    p.drawText(box, align | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width()));
}

} // namespace

ProfileBandListView::ProfileBandListView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProfileBandListView::setBands(std::vector<EQBand> bands, AppLanguage language,
                                   const ThemePalette& palette) {
    bands_ = std::move(bands);
    language_ = language;
    palette_ = palette;
    // Must follow the new bands, which sizeHint reads. The fixed height makes a surrounding scroll
    // area scroll the rows instead of squeezing them.
    setFixedHeight(sizeHint().height());
    // Needed even when the height stays the same, since a resize would then not trigger a repaint.
    update();
}

QSize ProfileBandListView::sizeHint() const {
    // The empty check also keeps size() - 1 from wrapping around. Two bands give 29.5 + 26 = 55.5,
    // rounded up to 56 so the last row isn't cut.
    const double height = bands_.empty() ? 0 : rowTop(bands_.size() - 1) + rowHeight;
    const double width =
        insetX * 2 + circleSize + typeMinWidth + frequencyWidth + gainWidth + qWidth + 4 * cellSpacing;
    return {static_cast<int>(width), static_cast<int>(std::ceil(height))};
}

void ProfileBandListView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont typeFont = uiFont(10, QFont::DemiBold);
    const QFont frequencyFont = uiMonoFont(10.5, QFont::Medium);
    const QFont gainFont = uiMonoFont(10.5, QFont::DemiBold);
    const QFont qFont = uiMonoFont(10, QFont::Medium);
    const QFont numberFont = uiMonoFont(9.5, QFont::Bold);

    for (size_t i = 0; i < bands_.size(); ++i) {
        const ProfileBandRow row = ProfileBandRow::of(i, bands_[i], language_, palette_);
        const double top = rowTop(i);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(0, top, width(), rowHeight), 6, 6);
        p.fillPath(shape, toQColor(palette_.panelFill()));

        double x = insetX;
        const double cellTop = top + insetY, cellHeight = rowHeight - 2 * insetY;
        const QRectF circle(x, top + (rowHeight - circleSize) / 2, circleSize, circleSize);
        // No outline around the disc; the pen comes back below for the number, which would be
        // invisible without it.
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(row.numberFill));
        p.drawEllipse(circle);
        p.setPen(toQColor(PaletteColor::black(0.85)));
        p.setFont(numberFont);
        p.drawText(circle, Qt::AlignCenter, QString::fromStdString(row.number));
        x += circleSize + cellSpacing;

        const QString type = QString::fromStdString(row.typeLabel);
        const double typeWidth = std::max(typeMinWidth, QFontMetricsF(typeFont).horizontalAdvance(type));
        // What the three number cells, their gaps and the right inset need: 64 + 60 + 54 + 24 + 8
        // = 210. At a width of 400 with x at 34, 156 remain for the type: a label of 120 gets 120,
        // one of 180 gets 156 and is shrunk or elided. The cell never drops below 92.
        const double fixedAfter = frequencyWidth + gainWidth + qWidth + 3 * cellSpacing + insetX;
        const double typeRoom = std::max(typeMinWidth, std::min(typeWidth, width() - x - fixedAfter));
        p.setPen(toQColor(palette_.primaryInk()));
        drawFitted(p, QRectF(x, cellTop, typeRoom, cellHeight), typeFont, type, Qt::AlignLeft);
        x += typeRoom + cellSpacing;

        p.setPen(toQColor(palette_.primaryInk()));
        drawFitted(p, QRectF(x, cellTop, frequencyWidth, cellHeight), frequencyFont,
                   QString::fromStdString(row.frequency), Qt::AlignRight);
        x += frequencyWidth + cellSpacing;
        p.setPen(toQColor(row.gainColor));
        drawFitted(p, QRectF(x, cellTop, gainWidth, cellHeight), gainFont, QString::fromStdString(row.gain),
                   Qt::AlignRight);
        x += gainWidth + cellSpacing;
        p.setPen(toQColor(palette_.mutedInk()));
        drawFitted(p, QRectF(x, cellTop, qWidth, cellHeight), qFont, QString::fromStdString(row.q),
                   Qt::AlignRight);
    }
}

} // namespace tavrix
