#include "TavrixUI/Profiles/ApplyActionBar.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavrix {

namespace {

// A rounded, filled label with a check mark: the button keeps its natural size.
class ApplyButton final : public QAbstractButton {
public:
    explicit ApplyButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setLook(const QString& title, const QColor& fill, const QColor& ink) {
        setText(title);
        fill_ = fill;
        ink_ = ink;
        updateGeometry();
        update();
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(titleFont());
        const double width = 2 * insetX + symbolSize + spacing + metrics.horizontalAdvance(text());
        const double height = 2 * insetY + std::max(symbolSize, metrics.height());
        return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(shape, isDown() ? fill_.darker(115) : fill_);
        const double symbolTop = (height() - symbolSize) / 2;
        SymbolCatalog::paint(p, QRectF(insetX, symbolTop, symbolSize, symbolSize), "checkmark.circle.fill",
                             ink_);
        p.setPen(ink_);
        p.setFont(titleFont());
        const double textLeft = insetX + symbolSize + spacing;
        p.drawText(QRectF(textLeft, 0, width() - textLeft - insetX + 1, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    static constexpr double insetX = 14, insetY = 6.5, spacing = 5, symbolSize = 11.5;
    static QFont titleFont() { return uiFont(11.5, QFont::DemiBold); }
    QColor fill_, ink_;
};

} // namespace

ApplyActionBar::ApplyActionBar(QWidget* parent)
    : QWidget(parent), check_(new QCheckBox(this)), caption_(new QLabel(this)),
      apply_(new ApplyButton(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    check_->setFocusPolicy(Qt::TabFocus);
    caption_->setWordWrap(true);
    caption_->setFont(uiFont(10.5, QFont::Medium));
    caption_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    row->addWidget(check_, 0, Qt::AlignVCenter);
    row->addWidget(caption_, 1, Qt::AlignVCenter);
    row->addSpacing(6);
    row->addWidget(apply_, 0, Qt::AlignVCenter);
    connect(check_, &QCheckBox::toggled, this, [this](bool on) {
        if (onBindChanged) onBindChanged(on);
    });
    connect(apply_, &QAbstractButton::clicked, this, [this] {
        if (onApply) onApply();
    });
}

void ApplyActionBar::setContent(const ApplyActionBarContent& content, bool bindToCurrentDevice,
                                const ThemePalette& palette) {
    {
        const QSignalBlocker quiet(check_);
        check_->setChecked(bindToCurrentDevice);
    }
    caption_->setText(QString::fromStdString(content.bindCaption));
    setAccessibleNameIfChanged(*check_, caption_->text());
    QPalette captionPalette = caption_->palette();
    captionPalette.setColor(QPalette::WindowText, toQColor(palette.primaryInk()));
    caption_->setPalette(captionPalette);
    // At most two lines; longer names are cut rather than pushing the bar taller.
    caption_->setMaximumHeight(
        static_cast<int>(std::ceil(2 * QFontMetricsF(caption_->font()).lineSpacing())));
    static_cast<ApplyButton*>(apply_)->setLook(QString::fromStdString(content.buttonTitle),
                                               toQColor(content.buttonFill), toQColor(content.buttonInk));
}

} // namespace tavrix
