/*
 * Draws the toast and works out how large it must be. Each publication of the toast state reaches
 * stateChanged() through the bridge, which moves the bar's fill, renames the window for screen
 * readers and asks for a new layout and a repaint. The size functions and the paint functions add
 * up the same paddings, fonts and gaps separately, so a change in one must be matched in the
 * other, or text is cut or the capsule sits loose.
 */
#include "TavrixUI/Common/HUDToastRootView.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

constexpr double ink[3] = {0.06, 0.075, 0.105};

// Message.
constexpr double messagePadH = 16, messagePadV = 10, messageSpacing = 8, messageIcon = 13.5;
// Volume.
constexpr double volumePadH = 14, volumePadV = 9, volumeSpacing = 11, badgeSize = 28, columnSpacing = 5;
constexpr double nameMaxWidth = 120, badgePadH = 5.5, badgePadV = 1.5, eqDot = 4.5, percentColumn = 46;

QFont messageFont() { return uiFont(12.5, QFont::DemiBold); }
QFont nameFont() { return uiFont(10.5, QFont::DemiBold); }
QFont badgeFont() { return uiFont(8.5, QFont::Bold); }
QFont percentFont() { return uiMonoFont(12, QFont::Bold); }
QFont dbFont() { return uiMonoFont(9, QFont::Medium); }

// Text, padding on both sides and, for a badge with a dot, the dot and its gap of 3: a label 20
// wide comes to 20 + 11 = 31, or 38.5 with the dot. paintVolume() places the dot and text by the
// same numbers.
double badgeWidth(const std::string& label, bool withDot) {
    const QFontMetricsF fm(badgeFont());
    return fm.horizontalAdvance(QString::fromStdString(label)) + 2 * badgePadH + (withDot ? eqDot + 3 : 0);
}

double badgeHeight() { return QFontMetricsF(badgeFont()).height() + 2 * badgePadV; }

bool isDark(const ThemePalette& palette) { return !palette.isLightAppearance(); }

/// What the toast shows, as a screen reader reads its window: the message, or the device with
/// its level as drawn.
QString spokenText(const HUDToastContent& content) {
    if (const auto* m = std::get_if<HUDToastContent::Message>(&content.value)) return QString::fromStdString(m->text);
    const auto& v = std::get<HUDToastContent::Volume>(content.value);
    // Empty parts are left out, so a missing device name or decibel text leaves no stray comma.
    QStringList parts;
    for (const std::string& part : {v.deviceName, HUDVolumeLook::of(v).percentText(), v.dbText})
        if (!part.empty()) parts << QString::fromStdString(part);
    return parts.join(", ");
}

} // namespace

// The state is kept by reference and must outlive the view. The closing stateChanged() takes over
// content that was set before the bridge listened.
HUDToastRootView::HUDToastRootView(HUDToastState& state, QWidget* parent)
    : QWidget(parent), state_(state), bridge_(std::make_unique<EQStoreBridge>(state.notifier)) {
    setObjectName("hudToastRoot");
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    spring_ = new QVariantAnimation(this);
    spring_->setEasingCurve(QEasingCurve::OutCubic);
    // An animation step changes only the drawn width; the size does not depend on it, so no new
    // layout is asked for.
    QObject::connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shownFill_ = v.toDouble();
        update();
    });
    QObject::connect(bridge_.get(), &EQStoreBridge::changed, this, [this] { stateChanged(); });
    stateChanged();
}

// Defined here because the unique_ptr needs the complete EQStoreBridge to delete it, and the
// header only declares that type.
HUDToastRootView::~HUDToastRootView() = default;

ThemePalette HUDToastRootView::themePalette() const {
    return ThemePalette{colorSchemeOf(*this), state_.themeMode(), false};
}

void HUDToastRootView::stateChanged() {
    // A message leaves the fill alone, so the next volume toast starts from the last level.
    if (const auto* v = std::get_if<HUDToastContent::Volume>(&state_.content().value)) {
        const double target = HUDVolumeLook::of(*v).fillWidth();
        // The comparison is with the last target, not the drawn width, so a publication that
        // leaves the level alone does not restart a running spring. The initial target of -1 makes
        // even a first level of 0 count as new.
        if (target != targetFill_) {
            targetFill_ = target;
            spring_->stop();
            // While the view is hidden the fill jumps, so the toast opens at its current level.
            if (fillSpringMilliseconds <= 0 || !isVisible()) {
                shownFill_ = target;
            } else {
                spring_->setDuration(fillSpringMilliseconds);
                // Starting from the drawn width keeps the bar steady when a new level arrives
                // midway: on the way from 40 to 80, at 60, a new target of 20 runs from 60 to 20.
                spring_->setStartValue(shownFill_);
                spring_->setEndValue(target);
                spring_->start();
            }
        }
    }
    setAccessibleNameIfChanged(*window(), spokenText(state_.content()));
    updateGeometry();
    update();
}

// Call it only while the content is a message, as std::get throws otherwise; the callers test
// isVolume() first. A text 100 wide in a font 15 high gives 13.5 + 8 + 100 + 32 = 153.5 by 15 + 20
// = 35.
QSizeF HUDToastRootView::messageSize() const {
    const auto& m = std::get<HUDToastContent::Message>(state_.content().value);
    const QFontMetricsF fm(messageFont());
    const double w = messageIcon + messageSpacing + fm.horizontalAdvance(QString::fromStdString(m.text));
    const double h = std::max(messageIcon, fm.height());
    return {w + 2 * messagePadH, h + 2 * messagePadV};
}

QSizeF HUDToastRootView::volumeSize() const {
    const auto& v = std::get<HUDToastContent::Volume>(state_.content().value);
    const QFontMetricsF name(nameFont());
    // A name wider than 120 counts as 120, the width it is cut to when drawn. With a software
    // badge of 40 it needs 120 + 4 + 5 + 40 = 169, and the column takes that or the bar's width,
    // whichever is larger.
    double header = std::min(nameMaxWidth, name.horizontalAdvance(QString::fromStdString(v.deviceName))) + 4;
    if (v.isSoftware) header += 5 + badgeWidth(v.swMasterLabel, false);
    if (v.eqActive) header += 5 + badgeWidth(v.activeEQLabel, true);
    const double column = std::max(HUDVolumeLook::barWidth, header);
    const double headerH = std::max(name.height(), (v.isSoftware || v.eqActive) ? badgeHeight() : 0.0);
    const double columnH = headerH + columnSpacing + HUDVolumeLook::barHeight;
    const double rightH = QFontMetricsF(percentFont()).height() + 1 + QFontMetricsF(dbFont()).height();
    const double w = badgeSize + volumeSpacing + column + volumeSpacing + percentColumn;
    const double h = std::max({badgeSize, columnH, rightH});
    return {w + 2 * volumePadH, h + 2 * volumePadV};
}

// Rounded up to whole pixels: a 153.5 by 35 message with the margin of 8 all round asks for 170 by
// 51.
QSize HUDToastRootView::sizeHint() const {
    const QSizeF s = state_.content().isVolume() ? volumeSize() : messageSize();
    return {int(std::ceil(s.width() + 2 * outerInset)), int(std::ceil(s.height() + 2 * outerInset))};
}

// The capsule keeps its natural size in the centre and neither stretches nor shrinks with the
// view. A 153.5 wide capsule in a 170 wide view has 154 between the margins, so 0.25 is spare on
// each side; in a smaller view it spills over the margins evenly.
QRectF HUDToastRootView::capsuleRect() const {
    const QSizeF s = state_.content().isVolume() ? volumeSize() : messageSize();
    const QRectF area = QRectF(rect()).adjusted(outerInset, outerInset, -outerInset, -outerInset);
    return {area.center().x() - s.width() / 2, area.center().y() - s.height() / 2, s.width(), s.height()};
}

QString HUDToastRootView::shownDeviceName() const {
    const auto* v = std::get_if<HUDToastContent::Volume>(&state_.content().value);
    if (!v) return {};
    return QFontMetricsF(nameFont()).elidedText(QString::fromStdString(v->deviceName), Qt::ElideRight, nameMaxWidth);
}

void HUDToastRootView::paintCapsule(QPainter& p, const QRectF& capsule, const PaletteColor& border,
                                    const ThemePalette& palette) {
    const double r = capsule.height() / 2;
    // The shadow: a few widening, fading capsules under the body stand in for a blur.
    const double shadowAlpha = isDark(palette) ? 0.36 : 0.14;
    p.setPen(Qt::NoPen);
    // Drawn from the widest to the narrowest, so the overlaps darken towards the body. In a dark
    // theme the outermost is 14 larger than the capsule with an alpha of 0.01, the innermost about
    // 2.3 larger with 0.06. An opaque window starts at 0 and skips the loop.
    for (int i = opaqueWindow_ ? 0 : 6; i >= 1; --i) {
        const double grow = i * 14.0 / 6;
        QColor c(0, 0, 0);
        c.setAlphaF(float(shadowAlpha / 6 * (1.0 - (i - 1) / 6.0)));
        p.setBrush(c);
        const QRectF s = capsule.translated(0, 5).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2);
        p.drawRoundedRect(s, r + grow / 2, r + grow / 2);
    }
    PaletteColor fill{0.975, 0.98, 0.99, 0.97};
    // Graphite is tested first, so it keeps its own fill where the dark test would also hold.
    if (palette.isGraphite())
        fill = {0.039, 0.043, 0.055, 0.97};
    else if (isDark(palette))
        fill = {0.102, 0.108, 0.124, 0.96};
    if (opaqueWindow_) fill = fill.withAlpha(1);
    p.setBrush(toQColor(fill));
    // In a cut window the fill reaches the cut, or the round's soft edge would blend with black.
    if (opaqueWindow_)
        p.drawRect(capsule.toAlignedRect());
    else
        p.drawRoundedRect(capsule, r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(toQColor(border.opacity(0.44)), 1));
    // A pen 1 wide covers half a pixel on each side of its path, so the path lies 0.5 inside to
    // keep the border within the capsule.
    p.drawRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
}

void HUDToastRootView::setOpaqueWindow(bool opaque) {
    if (opaqueWindow_ == opaque) return;
    opaqueWindow_ = opaque;
    update();
}

void HUDToastRootView::paintMessage(QPainter& p, const QRectF& capsule, const HUDToastContent::Message& m,
                                    const ThemePalette& palette) {
    paintCapsule(p, capsule, m.tint, palette);
    const double cy = capsule.center().y();
    double x = capsule.left() + messagePadH;
    SymbolCatalog::paint(p, QRectF(x, cy - messageIcon / 2, messageIcon, messageIcon), m.icon, toQColor(m.tint));
    x += messageIcon + messageSpacing;
    p.setFont(messageFont());
    p.setPen(toQColor(palette.adaptiveInk(ink[0], ink[1], ink[2])));
    const QFontMetricsF fm(messageFont());
    // The capsule was sized from this very text, so the room left normally equals its width. The
    // extra 0.5 and 1 below keep a rounding error from cutting a text that fits.
    const double avail = capsule.right() - messagePadH - x;
    p.drawText(QRectF(x, capsule.top(), avail + 1, capsule.height()), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(QString::fromStdString(m.text), Qt::ElideRight, avail + 0.5));
}

void HUDToastRootView::paintVolume(QPainter& p, const QRectF& capsule, const HUDToastContent::Volume& v,
                                   const ThemePalette& palette) {
    const HUDVolumeLook look = HUDVolumeLook::of(v);
    const PaletteColor accent = look.accent(palette);
    paintCapsule(p, capsule, accent, palette);
    const QRectF body = capsule.adjusted(volumePadH, volumePadV, -volumePadH, -volumePadV);
    const double cy = body.center().y();

    // The device badge.
    QRectF badge(body.left(), cy - badgeSize / 2, badgeSize, badgeSize);
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(accent.opacity(isDark(palette) ? 0.16 : 0.14)));
    p.drawEllipse(badge);
    SymbolCatalog::paint(p, badge.adjusted(7.5, 7.5, -7.5, -7.5), look.iconSymbol, toQColor(accent));

    // The right column: percentage over decibels, trailing.
    const QRectF right(body.right() - percentColumn, body.top(), percentColumn, body.height());
    const QFontMetricsF pfm(percentFont()), dfm(dbFont());
    const double rightH = pfm.height() + 1 + dfm.height();
    const double ry = cy - rightH / 2;
    p.setFont(percentFont());
    p.setPen(toQColor(v.muted ? StandardColors::red : palette.adaptiveInk(ink[0], ink[1], ink[2])));
    // The rectangle reaches 20 to the left of its column, so a text wider than 46 grows leftwards
    // while its right edge stays put. percentRect() reports this rectangle, not the bounds of the
    // digits.
    percent_ = QRectF(right.left() - 20, ry, right.width() + 20, pfm.height());
    p.drawText(percent_, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(look.percentText()));
    p.setFont(dbFont());
    p.setPen(toQColor(v.muted ? StandardColors::red.opacity(0.85) : palette.mutedInk()));
    p.drawText(QRectF(right.left() - 20, ry + pfm.height() + 1, right.width() + 20, dfm.height()),
               Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(v.dbText));

    // The middle column: header row over the level bar.
    const double left = badge.right() + volumeSpacing;
    const QFontMetricsF nfm(nameFont());
    const bool hasBadges = v.isSoftware || v.eqActive;
    // These heights must follow volumeSize(), or the column no longer fits the capsule.
    const double headerH = std::max(nfm.height(), hasBadges ? badgeHeight() : 0.0);
    const double columnH = headerH + columnSpacing + HUDVolumeLook::barHeight;
    const double top = cy - columnH / 2;
    p.setFont(nameFont());
    p.setPen(toQColor(palette.adaptiveInk(ink[0], ink[1], ink[2]).opacity(0.92)));
    const QString name = shownDeviceName();
    const double nameW = std::min(nameMaxWidth, nfm.horizontalAdvance(name));
    p.drawText(QRectF(left, top, nameMaxWidth, headerH), Qt::AlignVCenter | Qt::AlignLeft, name);
    // The badges sit at the trailing end of the column, after a flexible gap of at least 4.
    const double columnRight = right.left() - volumeSpacing;
    double bx = columnRight;
    std::vector<std::pair<double, bool>> badges; // width, isEQ
    if (v.isSoftware) badges.push_back({badgeWidth(v.swMasterLabel, false), false});
    if (v.eqActive) badges.push_back({badgeWidth(v.activeEQLabel, true), true});
    double total = 0;
    for (auto& b : badges) total += b.first;
    // Gaps lie between badges only: widths 40 and 50 make 95. The test for empty matters, as
    // size() - 1 is unsigned and would wrap to a huge number.
    total += badges.empty() ? 0 : 5.0 * double(badges.size() - 1);
    // The group ends at the column's right edge if it can, otherwise it starts 4 after the name.
    // In a column 200 wide a group of 95 starts at 105, clear of a name 90 wide, which needs 94.
    bx = std::max(left + nameW + 4, columnRight - total);
    p.setFont(badgeFont());
    for (auto& [w, isEQ] : badges) {
        const double bh = badgeHeight();
        const QRectF r(bx, top + (headerH - bh) / 2, w, bh);
        const PaletteColor tone = isEQ ? palette.accentGreen() : palette.accentBlue();
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(tone.opacity(isEQ ? 0.14 : 0.16)));
        p.drawRoundedRect(r, bh / 2, bh / 2);
        double tx = r.left() + badgePadH;
        if (isEQ) {
            p.setBrush(toQColor(tone));
            p.drawEllipse(QRectF(tx, r.center().y() - eqDot / 2, eqDot, eqDot));
            tx += eqDot + 3;
        }
        p.setPen(toQColor(tone));
        p.drawText(QRectF(tx, r.top(), r.right() - tx, bh), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromStdString(isEQ ? v.activeEQLabel : v.swMasterLabel));
        bx += w + 5;
    }

    // The bar keeps its fixed width at the left even where the header makes the column wider.
    const QRectF bar(left, top + headerH + columnSpacing, HUDVolumeLook::barWidth, HUDVolumeLook::barHeight);
    bar_ = bar;
    const double br = bar.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(palette.trackGroove()));
    p.drawRoundedRect(bar, br, br);
    if (shownFill_ > 0) {
        const QRectF fill(bar.left(), bar.top(), std::min(shownFill_, bar.width()), bar.height());
        QLinearGradient g(fill.topLeft(), fill.topRight());
        g.setColorAt(0, toQColor(accent.opacity(v.muted ? 0.85 : 0.82)));
        g.setColorAt(1, toQColor(accent));
        p.setBrush(g);
        // A fill narrower than the bar is high takes half its own width as horizontal radius and
        // becomes a slim ellipse.
        p.drawRoundedRect(fill, std::min(br, fill.width() / 2), br);
    }
}

void HUDToastRootView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    (void)state_.appearanceRevision();
    const ThemePalette pal = themePalette();
    const QRectF capsule = capsuleRect();
    if (const auto* m = std::get_if<HUDToastContent::Message>(&state_.content().value))
        paintMessage(p, capsule, *m, pal);
    else
        paintVolume(p, capsule, std::get<HUDToastContent::Volume>(state_.content().value), pal);
}

} // namespace tavrix
