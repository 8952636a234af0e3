/*
 * Builds the language picker from a pill base and an inner row that measures and paints itself. A
 * store change arrives through the bridge, a palette change through changeEvent(), and both end in
 * refresh(), which computes one palette and hands on colours, glass, title and text. The row keeps
 * its own text and palette, so it paints without touching the store.
 */
#include "TavrixUI/Common/LanguageMenuButton.hpp"

#include "TavrixUI/Common/Model/LanguageMenu.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tavrix {

/// Globe, text and (when not compact) chevron in one row, 8 points in from each side.
class LanguageMenuButton::Label final : public QWidget {
public:
    Label(double height, QWidget* parent) : QWidget(parent), height_(height) {}

    void set(QString text, bool compact, const ThemePalette& palette) {
        text_ = std::move(text);
        compact_ = compact;
        palette_ = palette;
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }

    // Padding, globe, text and, unless compact, chevron: a text 50 wide gives 8 + 11 + 4 + 50 + 4
    // + 7.5 + 8 = 92.5, rounded up to 93, or 81 when compact.
    QSize sizeHint() const override {
        const double width = padding + globeSize + spacing + QFontMetricsF(textFont(1)).horizontalAdvance(text_) +
                             (compact_ ? 0 : spacing + chevronSize) + padding;
        return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height_))};
    }
    // Room for the padding and globe alone, 16 + 11 = 27: a layout may squeeze the text, and
    // paintEvent() then shrinks or cuts it.
    QSize minimumSizeHint() const override { return {static_cast<int>(padding * 2 + globeSize), sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double midY = height() / 2.0;
        double x = padding;
        SymbolCatalog::paint(p, QRectF(x, midY - globeSize / 2, globeSize, globeSize), "globe",
                             toQColor(palette_.labelInk()));
        x += globeSize + spacing;
        const double right = width() - padding - (compact_ ? 0 : spacing + chevronSize);
        const double room = std::max(0.0, right - x);
        // A long name first shrinks to 0.88 of its size, then is cut.
        double scale = 1;
        const double natural = QFontMetricsF(textFont(1)).horizontalAdvance(text_);
        // With a text 100 wide, room for 94 scales it to 0.94 and shows it whole; room for 50
        // stops at 0.88 and the rest is cut.
        if (natural > room && natural > 0) scale = std::max(0.88, room / natural);
        const QFont font = textFont(scale);
        p.setFont(font);
        p.setPen(toQColor(palette_.adaptiveInk(0.06, 0.075, 0.105)));
        const QString shown = QFontMetricsF(font).elidedText(text_, Qt::ElideRight, room);
        p.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (!compact_)
            SymbolCatalog::paint(p, QRectF(width() - padding - chevronSize, midY - chevronSize / 2, chevronSize,
                                           chevronSize),
                                 "chevron.down", toQColor(palette_.secondaryInk()));
    }

private:
    static constexpr double padding = 8, spacing = 4, globeSize = 11, chevronSize = 7.5;

    QFont textFont(double scale) const {
        return uiFont(10.5 * scale, compact_ ? QFont::DemiBold : QFont::Medium);
    }

    double height_;
    QString text_;
    bool compact_ = false;
    ThemePalette palette_;
};

LanguageMenuButton::LanguageMenuButton(EQStore& store, bool compact, bool useLiquidGlass, double pillHeight,
                                       double cornerRadius, QWidget* parent)
    : GlassMenuPill(parent), store_(store), compact_(compact), useLiquidGlassWish_(useLiquidGlass),
      bridge_(std::make_unique<EQStoreBridge>(store.notifier())) {
    setCornerRadius(cornerRadius);
    // The row must exist before refresh(), which writes into it.
    row_ = new Label(pillHeight, this);
    setLabel(row_);
    // The entries come from a function that reads the store when called, so they are not fixed at
    // construction.
    setItems([this] { return LanguageMenu::items(store_); });
    connect(bridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    refresh();
}

// The unique_ptr needs the complete EQStoreBridge here to delete it.
LanguageMenuButton::~LanguageMenuButton() = default;

void LanguageMenuButton::setReduceTransparency(bool on) {
    reduceTransparency_ = on;
    refresh();
}

QString LanguageMenuButton::pillText() const { return row_->text(); }

void LanguageMenuButton::refresh() {
    const ThemePalette palette{colorSchemeOf(*this), store_.themeMode(), reduceTransparency_};
    setBackground(palette.raisedFill());
    setBorder(palette.controlStroke());
    // Glass needs the caller's wish, no reduced transparency and a theme other than graphite. The
    // wish is kept apart from the result, so glass can return once the other two allow it.
    wantsGlass_ = useLiquidGlassWish_ && !reduceTransparency_ && !palette.isGraphite();
    setUseLiquidGlass(wantsGlass_);
    const std::string title = LanguageMenu::title(store_.language());
    setAccessibilityLabel(title);
    setToolTip(QString::fromStdString(title));
    row_->set(QString::fromStdString(LanguageMenu::pillText(store_.language(), compact_)), compact_, palette);
}

void LanguageMenuButton::changeEvent(QEvent* event) {
    // The base class handles the event first. A palette change may mean a new colour scheme, which
    // refresh() reads again.
    GlassMenuPill::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refresh();
}

} // namespace tavrix
