/*
 * Builds and paints a one-line banner from a kind, a text and a palette copied at construction.
 * The constructor adds the buttons the kind needs, lays them out and then fixes the height.
 * Sizing, eliding and painting each look the style up again from the stored kind and palette, so
 * they work with the same measures. Clicks go straight to the store, which the handlers hold by
 * reference, so the store must outlive the banner.
 */
#include "TavrixUI/Editor/EditorStatusBanner.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QBoxLayout>
#include <QPainter>

#include <cmath>

namespace tavrix {

namespace {

using Kind = EditorBanner::Kind;

// The fields are filled by position in `styleOf`, so adding or moving one means changing each
// initializer there.
struct BannerStyle {
    std::string symbol;
    PaletteColor symbolInk, fill, stroke;
    double symbolSize, radius, lineWidth, spacing, padY;
    QFont::Weight textWeight;
};

// Two helpers cover the common cases: `tinted` derives fill and stroke from the symbol's own
// colour, while `status` takes a separate tint, so the success banner can pair the palette's green
// symbol with a fill of the standard green. The deleted-preset banner takes its fill and stroke
// from the palette's warning colours and has heavier text.
BannerStyle styleOf(Kind kind, const ThemePalette& pal) {
    auto tinted = [](std::string symbol, PaletteColor tint) {
        return BannerStyle{std::move(symbol), tint, tint.opacity(0.13), tint.opacity(0.35), 11.5, 8, 0.85, 8, 5.5,
                           QFont::Medium};
    };
    auto status = [](std::string symbol, PaletteColor symbolInk, PaletteColor tint) {
        return BannerStyle{std::move(symbol), symbolInk, tint.opacity(0.14), tint.opacity(0.35), 11, 7, 0.8, 6, 5,
                           QFont::Medium};
    };
    switch (kind) {
    case Kind::exclusive: return tinted("lock.circle.fill", pal.accentBlue());
    case Kind::surround: return tinted("hifispeaker.2.fill", pal.accentViolet());
    case Kind::deletedPreset:
        return {"trash.circle.fill", pal.accentOrange(), pal.warningFill(), pal.warningStroke(), 11.5, 8, 0.85, 8, 5.5,
                QFont::DemiBold};
    case Kind::importError: return status("exclamationmark.triangle.fill", StandardColors::red, StandardColors::red);
    case Kind::importSuccess: return status("checkmark.circle.fill", pal.accentGreen(), StandardColors::green);
    }
    return tinted("", pal.accentBlue());
}

constexpr double padX = 10;

QFont textFont(QFont::Weight weight) { return uiFont(10.5, weight); }

/// A symbol and a text on a solid capsule: a banner's strong button.
ButtonLook capsuleLook(const std::string& symbol, QString text, PaletteColor fill, PaletteColor ink) {
    ButtonLook l = ButtonLook::labelled(symbol, 9.5, std::move(text), uiFont(10, symbol.empty() ? QFont::DemiBold : QFont::Bold))
                       .padded(9, 3.5);
    l.ink = ink;
    l.fill = fill;
    l.leading = true;
    return l.steady();
}

/// The dismiss symbol, whose hit area is the inscribed circle.
ButtonLook dismissLook(PaletteColor ink) {
    ButtonLook l = ButtonLook::labelled("xmark", 9.5, {}, {}).padded(0, 0);
    l.ink = ink;
    l.hit = ButtonHit::circle;
    return l.steady();
}

DrawnButton* bannerButton(const ButtonLook& look, QWidget* parent) {
    auto* button = new DrawnButton(parent);
    button->setLook(look);
    button->setCursor(Qt::ArrowCursor);
    return button;
}

} // namespace

EditorStatusBanner::EditorStatusBanner(EQStore& store, const EditorBanner& banner, const ThemePalette& pal, QWidget* parent)
    : QWidget(parent), banner_(banner), palette_(pal) {
    setObjectName("editorStatusBanner");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const AppLanguage lang = store.language();
    auto text = [lang](L10nKey key) { return QString::fromStdString(L10n::tr(key, lang)); };
    if (banner.kind == Kind::surround) {
        auto* stereo = bannerButton(capsuleLook({}, text(L10nKey::surroundOverrideStereoButton), pal.accentViolet(),
                                                pal.onAccentForeground()),
                                    this);
        stereo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        QObject::connect(stereo, &QAbstractButton::clicked, this,
                         [&store] { store.setSurroundPolicy(SurroundAudioPolicy::stereoEQPassThrough); });
        buttons_.push_back(stereo);
    } else if (banner.kind == Kind::deletedPreset) {
        auto* undo = bannerButton(capsuleLook("arrow.uturn.backward", text(L10nKey::undoActionShort), pal.accentOrange(),
                                              pal.onAccentForeground()),
                                  this);
        undo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        QObject::connect(undo, &QAbstractButton::clicked, this,
                         [&store] { store.undoLastPresetDeletion(); });
        auto* dismiss = bannerButton(dismissLook(pal.mutedInk()), this);
        dismiss->setFixedSize(20, 20);
        QObject::connect(dismiss, &QAbstractButton::clicked, this, [&store] { store.dismissDeletedPresetBanner(); });
        // Order matters: `textRect` ends the text at the front button, so the leading one comes
        // first.
        buttons_ = {undo, dismiss};
    }
    const BannerStyle style = styleOf(banner.kind, pal);
    auto* row = new QHBoxLayout(this);
    // The left margin keeps the buttons off the symbol: for the surround banner 10 + 11.5 + 8 =
    // 29.5, cut to 29 by the cast. The stretch below then pushes the buttons to the trailing edge.
    row->setContentsMargins(int(padX + style.symbolSize + style.spacing), 0, int(padX), 0);
    row->setSpacing(int(style.spacing));
    row->addStretch(1);
    for (QAbstractButton* b : buttons_) row->addWidget(b, 0, Qt::AlignVCenter);
    // Comes after `buttons_` is filled, since the hint's height takes the buttons into account.
    setFixedHeight(sizeHint().height());
}

// The height is the tallest of the text line and the buttons, plus the padding above and below,
// rounded up: a tallest part of 17 with a padding of 5.5 gives 28. The text is measured uncut.
QSize EditorStatusBanner::sizeHint() const {
    const BannerStyle s = styleOf(banner_.kind, palette_);
    double h = QFontMetricsF(textFont(s.textWeight)).height();
    for (QAbstractButton* b : buttons_) h = std::max<double>(h, b->sizeHint().height());
    const double w = padX + s.symbolSize + s.spacing + QFontMetricsF(textFont(s.textWeight)).horizontalAdvance(
                                                            QString::fromStdString(banner_.text)) + padX;
    return {int(std::ceil(w)), int(std::ceil(h + 2 * s.padY))};
}

// Zero width lets a layout squeeze the banner below the length of its text, which is then elided;
// the height stays.
QSize EditorStatusBanner::minimumSizeHint() const { return {0, sizeHint().height()}; }

// Runs from the symbol's spacing to the right padding, or to one spacing before the first button.
// It reads that button's geometry, so it is right only once the layout has placed it. A banner too
// narrow for text gives width 0, not a negative one.
QRectF EditorStatusBanner::textRect() const {
    const BannerStyle s = styleOf(banner_.kind, palette_);
    const double left = padX + s.symbolSize + s.spacing;
    double right = width() - padX;
    if (!buttons_.empty()) right = buttons_.front()->geometry().left() - s.spacing;
    return {left, 0, std::max(0.0, right - left), double(height())};
}

QString EditorStatusBanner::shownText() const {
    const BannerStyle s = styleOf(banner_.kind, palette_);
    return QFontMetricsF(textFont(s.textWeight))
        .elidedText(QString::fromStdString(banner_.text), Qt::ElideRight, textRect().width());
}

void EditorStatusBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const BannerStyle s = styleOf(banner_.kind, palette_);
    // A stroke is centred on its path, so the box is inset by half the line width, 0.425 a side
    // for a line of 0.85. Without this the outer half would be clipped at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(s.lineWidth / 2, s.lineWidth / 2, -s.lineWidth / 2, -s.lineWidth / 2);
    const QPainterPath shape = roundedPath(box, s.radius);
    p.fillPath(shape, toQColor(s.fill));
    p.strokePath(shape, QPen(toQColor(s.stroke), s.lineWidth));
    SymbolCatalog::paint(p, QRectF(padX, (height() - s.symbolSize) / 2, s.symbolSize, s.symbolSize), s.symbol,
                    toQColor(s.symbolInk));
    p.setFont(textFont(s.textWeight));
    p.setPen(toQColor(palette_.primaryInk()));
    p.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

} // namespace tavrix
