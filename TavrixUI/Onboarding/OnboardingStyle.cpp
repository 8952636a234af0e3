/*
 * Supplies the colours, text lookup and page header that the onboarding pages have in common.
 * Tones from the look structs become palette colours here, and keys become texts in the store's
 * language. PageHeader passes the symbol and tint on to its PageIconTile, which keeps them for
 * painting, so a theme or language change needs a new call to set.
 */
#include "TavrixUI/Onboarding/OnboardingStyle.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Common/ThemedText.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace tavrix {

PaletteColor toneColor(OnboardingTone tone, const ThemePalette& palette) {
    switch (tone) {
    case OnboardingTone::blue: return palette.accentBlue();
    case OnboardingTone::green: return palette.accentGreen();
    case OnboardingTone::orange: return palette.accentOrange();
    case OnboardingTone::raised: return palette.raisedFill();
    }
    // Reached only by a value outside the enum, since each tone returns above.
    return palette.accentBlue();
}

PaletteColor headingInk(const ThemePalette& palette) { return palette.adaptiveInk(0.06, 0.075, 0.105); }

QString onboardingText(const EQStore& store, const std::string& key) {
    // A key without a translation is shown as the key itself, so a missing text is visible rather
    // than blank.
    return QString::fromStdString(L10n::trRaw(key, store.language()).value_or(key));
}

PageIconTile::PageIconTile(QWidget* parent) : QWidget(parent) {
    setObjectName("pageIconTile");
    setFixedSize(46, 46);
}

void PageIconTile::set(std::string symbol, const PaletteColor& tint) {
    symbol_ = std::move(symbol);
    tint_ = tint;
    update();
}

void PageIconTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, the 1-wide outline is centred on 0.5 and covers 0 to 1, so it stays
    // inside the widget and isn't clipped.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, toQColor(tint_.opacity(0.28)));
    g.setColorAt(1, toQColor(tint_.opacity(0.10)));
    p.setBrush(g);
    p.setPen(QPen(toQColor(tint_.opacity(0.4)), 1));
    p.drawRoundedRect(r, 12, 12);
    // Centres the symbol in the fixed tile: (46 - 20) / 2 = 13. A change of tile size has to
    // change this too.
    SymbolCatalog::paint(p, QRectF(13, 13, 20, 20), symbol_, toQColor(tint_));
}

PageHeader::PageHeader(QWidget* parent) : QWidget(parent) {
    auto* header = new QHBoxLayout(this);
    header->setContentsMargins(0, 2, 0, 0);
    header->setSpacing(13);
    tile_ = new PageIconTile(this);
    header->addWidget(tile_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    title_ = new QLabel(this);
    subtitle_ = new QLabel(this);
    // Wrapping makes the header's height depend on its width, so the page around it must ask for
    // height by width.
    subtitle_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    header->addLayout(texts, 1);
}

void PageHeader::set(const std::string& symbol, const PaletteColor& tint, const QString& title, double titleSize,
                     const QString& subtitle, const ThemePalette& palette) {
    tile_->set(symbol, tint);
    title_->setText(title);
    styleLabel(*title_, headingInk(palette), uiFont(titleSize, QFont::Bold));
    subtitle_->setText(subtitle);
    styleLabel(*subtitle_, palette.mutedInk(), uiFont(11.5));
}

} // namespace tavrix
