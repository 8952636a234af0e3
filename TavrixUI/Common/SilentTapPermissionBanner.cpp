/*
 * Builds the card's children once; after that refresh() rereads the store and rewrites their
 * texts, colours and visibility, and layoutFor() places them by hand. The same layoutFor() also
 * measures for the size hints, so the height asked for and the height used agree. Store changes,
 * the appearance setters and palette changes lead to refresh(), while button clicks only call the
 * store and leave any redraw to its change signal.
 */
#include "TavrixUI/Common/SilentTapPermissionBanner.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/ThemedText.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace tavrix {

namespace {

constexpr double headerSpacing = 7;
constexpr double textSpacing = 2.5;
constexpr double closeSize = 18;

} // namespace

SilentTapPermissionBanner::SilentTapPermissionBanner(EQStore& store, bool compact, QWidget* parent)
    : QWidget(parent),
      store_(store),
      compact_(compact),
      metrics_(SilentTapBannerMetrics::of(compact)),
      bridge_(std::make_unique<EQStoreBridge>(store.notifier())) {
    setObjectName("silentTapBanner");
    title_ = new QLabel(this);
    title_->setObjectName("bannerTitle");
    title_->setWordWrap(true);
    title_->setFont(uiFont(metrics_.titleSize, QFont::DemiBold));
    subtitle_ = new QLabel(this);
    subtitle_->setObjectName("bannerSubtitle");
    subtitle_->setWordWrap(true);
    subtitle_->setFont(uiFont(metrics_.subtitleSize));
    close_ = new DrawnButton(this);
    close_->setObjectName("bannerClose");
    test_ = new DrawnButton(this);
    test_->setObjectName("bannerTest");
    // This desktop has no settings pane for the capture permission: a button to one would do
    // nothing, so a note says so where it would be.
    noSettingsPane_ = new QLabel(this);
    noSettingsPane_->setObjectName("bannerNoSettingsPane");
    noSettingsPane_->setWordWrap(true);
    dismiss_ = new DrawnButton(this);
    dismiss_->setObjectName("bannerDismiss");
    QObject::connect(close_, &QAbstractButton::clicked, this, [this] { store_.dismissSilentTapWarning(); });
    QObject::connect(dismiss_, &QAbstractButton::clicked, this, [this] { store_.dismissSilentTapWarning(); });
    QObject::connect(test_, &QAbstractButton::clicked, this, [this] { store_.playPermissionVerificationChime(); });
    QObject::connect(bridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    refresh();
}

SilentTapPermissionBanner::~SilentTapPermissionBanner() = default;

void SilentTapPermissionBanner::setColorScheme(ColorScheme scheme) {
    // Once set, the scheme stays fixed: the window colour is no longer consulted and palette
    // changes no longer cause a refresh.
    scheme_ = scheme;
    refresh();
}

void SilentTapPermissionBanner::setReduceTransparency(bool reduce) {
    if (reduce == reduceTransparency_) return;
    reduceTransparency_ = reduce;
    refresh();
}

ThemePalette SilentTapPermissionBanner::themePalette() const {
    // Built anew on each call, so painting and refresh() both see the store's current theme mode.
    return ThemePalette{scheme_.value_or(colorSchemeOf(*this)), store_.themeMode(), reduceTransparency_};
}

void SilentTapPermissionBanner::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !scheme_) refresh();
}

void SilentTapPermissionBanner::refresh() {
    const AppLanguage lang = store_.language();
    auto text = [&](const std::string& key) {
        // A key without a translation is shown as the key itself.
        return QString::fromStdString(L10n::trRaw(key, lang).value_or(key));
    };
    // Taken before anything else, since the texts, the visibility of the buttons and layoutFor()
    // below all read it.
    look_ = SilentTapBannerLook::of(store_);
    const ThemePalette pal = themePalette();
    title_->setText(text(look_.titleKey));
    styleLabel(*title_, pal.adaptiveInk(0.06, 0.075, 0.105), uiFont(metrics_.titleSize, QFont::DemiBold));
    subtitle_->setText(text(look_.subtitleKey));
    styleLabel(*subtitle_, pal.mutedInk(), uiFont(metrics_.subtitleSize));

    ButtonLook closeLook;
    closeLook.symbol = "xmark";
    closeLook.symbolSize = 9.5;
    closeLook.ink = pal.mutedInk();
    // Pads the symbol out to the square that layoutFor() gives the button: (18 - 9.5) / 2 = 4.25
    // on each side.
    closeLook.padH = closeLook.padV = (closeSize - 9.5) / 2;
    close_->setLook(closeLook);
    close_->setToolTip(text("silentTapDismissButton"));
    close_->setVisible(look_.showsDismiss);

    ButtonLook testLook =
        ButtonLook::labelled("waveform.circle.fill", 10, text(look_.testButtonKey),
                                   uiFont(10, QFont::DemiBold))
            .padded(8.5, 4)
            .accented(pal, pal.accentOrange());
    testLook.spinner = look_.isChecking;
    testLook.spinnerSize = 10 * 0.75;
    testLook.spacing = 4.5;
    test_->setLook(testLook);
    // Disabled while a check runs, so a click cannot start a second chime during it.
    test_->setEnabled(!look_.isChecking);

    noSettingsPane_->setText(text("onboardingNoCaptureSettingsPane"));
    styleLabel(*noSettingsPane_, pal.mutedInk(), uiFont(metrics_.subtitleSize));

    ButtonLook dismissLook =
        ButtonLook::labelled(text("silentTapDismissButton"), uiFont(10, QFont::Medium))
            .padded(8, 4)
            .onControlFill(pal, 0.7);
    // Quieter than the two that act.
    dismissLook.ink = pal.mutedInk();
    dismissLook.stroke = pal.controlStroke().opacity(0.75);
    dismiss_->setLook(dismissLook);
    dismiss_->setVisible(look_.showsDismiss);

    // New texts can change the height while the width stays the same, and then no resize event
    // need follow. So the parent is told that the size hints have changed, and the children are
    // placed again at once for the present width. Both come after the texts and looks are set,
    // because they measure them.
    updateGeometry();
    layoutFor(width(), true);
    update();
}

// Works downwards with `y`: header, buttons, note, bottom inset. Measuring and placing share all
// the arithmetic, and `apply` only decides whether geometry is set. Either way `arrangement_` is
// overwritten, which heightForWidth() has to undo.
int SilentTapPermissionBanner::layoutFor(int width, bool apply) const {
    const double left = metrics_.insetH, top = metrics_.insetV;
    // The lower bounds here and on `textW` keep the widths given to the labels positive while the
    // card is still very narrow or has no width yet.
    const double inner = std::max(60.0, width - 2 * metrics_.insetH);
    const double icon = metrics_.iconSize;
    // With a close button, 18 + 4 = 22 is kept free to the right of the texts, otherwise only 4.
    const double closeW = look_.showsDismiss ? closeSize + 4 : 4;
    const double textX = left + icon + headerSpacing;
    const double textW = std::max(20.0, inner - icon - headerSpacing - closeW);
    // Measured at the same truncated width that setGeometry() gets below, so the lines wrap as
    // they were counted.
    const int titleH = title_->heightForWidth(int(textW));
    const int subtitleH = subtitle_->heightForWidth(int(textW));
    // The tallest of the texts, the icon and the close button sets the header's height. The icon
    // counts one more because paintEvent() draws it one below the top inset.
    const double headerH = std::max({double(titleH + textSpacing + subtitleH), icon + 1, look_.showsDismiss ? closeSize : 0.0});
    if (apply) {
        title_->setGeometry(int(textX), int(top), int(textW), titleH);
        subtitle_->setGeometry(int(textX), int(top + titleH + textSpacing), int(textW), subtitleH);
        close_->setGeometry(int(left + inner - closeSize), int(top), int(closeSize), int(closeSize));
    }
    const QSize t = test_->sizeHint(), d = dismiss_->sizeHint();
    // A hidden button still reports a size hint, so its width is zeroed here to keep it from
    // influencing the arrangement.
    const double dismissW = look_.showsDismiss ? d.width() : 0;
    // The test and dismiss buttons side by side where they fit, else one above the other.
    arrangement_ = bannerButtonArrangement(inner, t.width(), dismissW, 0);
    double y = top + headerH + metrics_.spacing;
    auto place = [&](DrawnButton* b, double x, double yy) {
        // A button wider than the card's inner width is narrowed to it; its height stays that of
        // its hint.
        if (apply) b->setGeometry(int(x), int(yy), std::min(int(inner), b->sizeHint().width()), b->sizeHint().height());
    };
    place(test_, left, y);
    if (arrangement_ == BannerButtonArrangement::oneRow) {
        place(dismiss_, left + t.width() + 6, y);
        // The row is as high as its taller button. With heights of 24 and 22 a row adds 24, while
        // the stack below adds 24 + 5 + 22 = 51.
        y += std::max(t.height(), look_.showsDismiss ? d.height() : 0);
    } else {
        y += t.height();
        if (look_.showsDismiss) {
            y += 5;
            place(dismiss_, left, y);
            y += d.height();
        }
    }
    const int noteH = noSettingsPane_->heightForWidth(int(inner));
    y += 5;
    if (apply) noSettingsPane_->setGeometry(int(left), int(y), int(inner), noteH);
    y += noteH;
    // Rounded up, since fractions such as the 2.5 between title and subtitle would otherwise cost
    // the bottom inset part of its last pixel.
    return int(std::ceil(y + metrics_.insetV));
}

int SilentTapPermissionBanner::heightForWidth(int width) const {
    // A parent may ask about widths the card never takes. Putting the old value back keeps
    // arrangement() describing the width the children were last placed for.
    const BannerButtonArrangement kept = arrangement_;
    const int h = layoutFor(width, false);
    arrangement_ = kept;
    return h;
}

QSize SilentTapPermissionBanner::sizeHint() const {
    const int w = compact_ ? 300 : 420;
    return {w, heightForWidth(w)};
}

QSize SilentTapPermissionBanner::minimumSizeHint() const { return {160, heightForWidth(160)}; }

void SilentTapPermissionBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width moves the children but changes neither texts nor looks, so no refresh() is
    // needed.
    layoutFor(width(), true);
}

void SilentTapPermissionBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemePalette pal = themePalette();
    const double r = metrics_.cornerRadius;
    paintCard(p, QRectF(rect()), r, pal.warningFill(), pal.warningStroke(), 0.85);
    const double icon = metrics_.iconSize;
    // The symbol is painted rather than held by a child widget; layoutFor() leaves its room free
    // by starting the texts to the right of it.
    SymbolCatalog::paint(p, QRectF(metrics_.insetH, metrics_.insetV + 1, icon, icon), look_.icon,
                         toQColor(pal.accentOrange()));
}

} // namespace tavrix
