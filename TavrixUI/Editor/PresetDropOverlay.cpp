/*
 * Shows a drop hint over the target widget and handles that widget's drags through an event
 * filter. The filter turns drag events into a flag in the local state, whose notifier leads back
 * to refresh(), which shows or hides the overlay. On a drop, the mime data is converted to plain
 * values for PresetDropDecision, which passes any import to the store.
 */
#include "TavrixUI/Editor/PresetDropOverlay.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/Model/EQEditorLocalState.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Editor/Model/PresetDropDecision.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace tavrix {

PresetDropOverlay::PresetDropOverlay(EQStore& store, EQEditorLocalState& local, QWidget* target,
                                     std::function<ThemePalette()> palette)
    : QWidget(target), store_(store), local_(local), target_(target), palette_(std::move(palette)) {
    setObjectName("presetDropOverlay");
    // Keeps the overlay out of hit testing, so it does not come between the pointer and the target
    // while it is shown on top.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    target_->setAcceptDrops(true);
    target_->installEventFilter(this);
    bridge_ = std::make_unique<EQStoreBridge>(store.notifier());
    QObject::connect(bridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    localBridge_ = std::make_unique<EQStoreBridge>(local.notifier);
    QObject::connect(localBridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    refresh();
}

PresetDropOverlay::~PresetDropOverlay() {
    if (target_) target_->removeEventFilter(this);
}

void PresetDropOverlay::refresh() {
    const bool shown = local_.isDropTargeted();
    if (shown) {
        // Placed again each time it is shown, since resizes are not followed while it is hidden.
        // An 800 by 600 target gives 784 by 584 at (8, 8).
        setGeometry(target_->rect().adjusted(8, 8, -8, -8));
        raise();
    }
    // isHidden() is the widget's own flag, whereas isVisible() also depends on the parents. When
    // the two values are equal the state is out of date, as with hidden = true and shown = true.
    if (isHidden() == shown) setVisible(shown);
}

// Returning true consumes the event, so the target's own handlers don't see it; false lets it go
// on to them.
bool PresetDropOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_) return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        const QMimeData* data = e->mimeData();
        if (!data || !PresetDropDecision::accepts(data->hasUrls(), data->hasText())) return false;
        e->acceptProposedAction();
        local_.isDropTargeted.set(true);
        return true;
    }
    case QEvent::DragMove:
        // No check of the data is needed here, because Qt sends moves only after the enter event
        // was accepted.
        static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
        return true;
    case QEvent::DragLeave:
        local_.isDropTargeted.set(false);
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        // A drop comes instead of a leave event, so the flag has to be cleared here too, and
        // before the data check, so that a refused drop also hides the overlay.
        local_.isDropTargeted.set(false);
        const QMimeData* data = e->mimeData();
        if (!data || !PresetDropDecision::accepts(data->hasUrls(), data->hasText())) return false;
        std::vector<DroppedURL> urls;
        // URLs that are not local files stay in the list with an empty path. Leaving them out
        // would move a later file to the front and change what decide() sees as the first URL.
        for (const QUrl& url : data->urls())
            urls.push_back({url.isLocalFile(), url.isLocalFile() ? std::filesystem::path(url.toLocalFile().toStdString())
                                                                 : std::filesystem::path()});
        std::optional<std::string> text;
        // The raw bytes are preferred so that decide() can check their encoding; text() has
        // already decoded them.
        if (data->hasFormat("text/plain")) text = data->data("text/plain").toStdString();
        else if (data->hasText()) text = data->text().toStdString();
        e->acceptProposedAction();
        PresetDropDecision::decide(urls, text).apply(store_);
        return true;
    }
    case QEvent::Resize:
        if (isVisible()) setGeometry(target_->rect().adjusted(8, 8, -8, -8));
        // The target still has to handle its own resize, so the event is not consumed.
        return false;
    default:
        return false;
    }
}

void PresetDropOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemePalette pal = palette_();
    const bool dark = !pal.isLightAppearance();
    const QColor blue = toQColor(pal.accentBlue());

    // The pen is 2 wide and centred on its path, so an inset of 1 keeps the whole stroke inside
    // the widget.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QPainterPath framePath = roundedPath(frame, 12);
    QColor fill = blue;
    fill.setAlphaF(blue.alphaF() * (dark ? 0.14 : 0.10));
    p.fillPath(framePath, fill);
    QPen dash(blue, 2);
    dash.setDashPattern({7.0 / 2, 5.0 / 2}); // in line widths
    p.strokePath(framePath, dash);

    const QFont titleFont = uiFont(13.5, QFont::Bold);
    const QFont subtitleFont = uiFont(10.5, QFont::Medium);
    const QString title = QString::fromStdString(L10n::tr(L10nKey::dropAutoEQOverlayTitle, store_.language()));
    const QString subtitle = QString::fromStdString(L10n::tr(L10nKey::dropAutoEQOverlaySubtitle, store_.language()));
    const QFontMetricsF tm(titleFont), sm(subtitleFont);
    const double contentWidth = std::max({26.0, tm.horizontalAdvance(title), sm.horizontalAdvance(subtitle)});
    const double contentHeight = 26 + 6 + tm.height() + 6 + sm.height();
    // The padding is 22 on each side and 16 above and below; the drawing further down starts at
    // that same 16.
    const QSizeF cardSize(contentWidth + 44, contentHeight + 32);
    const QRectF card(QPointF((width() - cardSize.width()) / 2, (height() - cardSize.height()) / 2), cardSize);

    // The card's shadow: black at 0.25, blurred about 14, 4 down.
    for (int i = 7; i >= 1; --i) {
        // Seven nested shapes overlap, so the shadow is about 0.22 opaque under the card and fades
        // to a single layer of about 0.036 at its edge. The radius grows with the shape to keep
        // the corners parallel.
        QColor shade(0, 0, 0);
        shade.setAlphaF(0.25 / 7.0);
        p.fillPath(roundedPath(card.translated(0, 4).adjusted(-i, -i, i, i), 12 + i), shade);
    }
    p.fillPath(roundedPath(card, 12), dark ? QColor::fromRgbF(0, 0, 0, 0.78) : QColor::fromRgbF(1, 1, 1, 0.92));

    // From here `y` moves by the same heights and gaps of 6 that make up contentHeight, so a
    // change to one needs the other.
    double y = card.top() + 16;
    SymbolCatalog::paint(p, QRectF(card.center().x() - 13, y, 26, 26), "arrow.down.doc.fill", blue);
    y += 26 + 6;
    p.setFont(titleFont);
    p.setPen(dark ? QColor(Qt::white) : QColor::fromRgbF(0.06, 0.075, 0.105));
    p.drawText(QRectF(card.left(), y, card.width(), tm.height()), Qt::AlignCenter, title);
    y += tm.height() + 6;
    p.setFont(subtitleFont);
    p.setPen(toQColor(pal.mutedInk()));
    p.drawText(QRectF(card.left(), y, card.width(), sm.height()), Qt::AlignCenter, subtitle);
}

} // namespace tavrix
