/*
 * Shows an equalizer's response graph and turns pointer input on it into store edits. Store
 * changes, resizes and colour scheme changes all end in refresh, which takes one derived snapshot
 * of the store, feeds the child layers from it, places the badges and then brings the band handles
 * in line with the preset. Changes in band interaction take a shorter path that only restacks the
 * handles and moves the range badge. Drawing is shared: one kept canvas image serves both the view
 * and the opaque layer over its inside, and the resting handles' layer also paints the curve,
 * dynamic and highlight layers. The handles are child widgets found by band id, and their stacking
 * relies on the order of the view's children.
 */
#include "TavrixUI/Graph/ResponseGraphView.hpp"

#include "TavrixUI/Common/MenuPresenter.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Graph/BandHandle.hpp"
#include "TavrixUI/Graph/EQCurveLayer.hpp"
#include "TavrixUI/Graph/GraphHoverScrollOverlay.hpp"
#include "TavrixUI/Graph/GraphPainting.hpp"
#include "TavrixUI/Graph/HoverCrosshairAndPillView.hpp"
#include "TavrixUI/Graph/LiveDynamicEQOverlayLayer.hpp"
#include "TavrixUI/Graph/SelectedBandHighlightCanvas.hpp"
#include "TavrixUI/Graph/SpectrumLayer.hpp"
#include "TavrixUI/Graph/StaticEQGridLayer.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TavrixShared/Localization/L10n.hpp"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

QString qText(const std::string& s) { return QString::fromStdString(s); }

// The outline is pulled in by half its width, so its outer edge meets the edge of `r` and the
// widget's bounds do not cut it. With a stroke of 0.9 on a capsule 20 high, the inset is 0.45 and
// the radius goes from 10 to 9.55. The painter keeps the changed pen, brush and antialiasing hint,
// so callers set their own pen and brush afterwards.
void paintCapsule(QPainter& p, const QRectF& r, const PaletteColor& fill, const PaletteColor& stroke,
                  double strokeWidth) {
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = r.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(fill));
    p.drawRoundedRect(r, radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(toQColor(stroke), strokeWidth));
    const double inset = strokeWidth / 2;
    p.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
}

} // namespace

/// "Dry" marker while the equalizer is bypassed; clicks reach the graph below it.
class GraphBypassBadge final : public QWidget {
public:
    explicit GraphBypassBadge(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName("graphBypassBadge");
    }
    void setContent(const QString& text, const QString& help, const ThemePalette& palette) {
        text_ = text;
        palette_ = palette;
        setToolTip(help);
        // The badge is in no layout, so it takes its new size here. refresh reads that width and
        // height right after to place the badge.
        resize(sizeHint());
        update();
    }
    QSize sizeHint() const override {
        const QFontMetricsF m(font());
        // Left margin, dot, gap, text and right margin, the same numbers paintEvent draws with, so
        // a change in one needs the other. A text 20 wide gives 7.5 + 5.5 + 4.5 + 20 + 7.5 = 45.
        return QSize(int(std::ceil(7.5 + 5.5 + 4.5 + m.horizontalAdvance(text_) + 7.5)), int(std::ceil(m.height() + 6)));
    }

protected:
    // Hides QWidget::font, so sizeHint measures with the very font paintEvent draws with.
    QFont font() const { return uiPixelFont(10, true, QFont::Bold); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const bool light = palette_.isLightAppearance();
        const PaletteColor orange = palette_.accentOrange();
        paintCapsule(p, QRectF(rect()), light ? PaletteColor{1, 1, 1, 0.88} : PaletteColor{0, 0, 0, 0.62},
                     orange.opacity(0.5), 0.85);
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(orange));
        const double cy = height() / 2.0;
        p.drawEllipse(QRectF(7.5, cy - 2.75, 5.5, 5.5));
        p.setPen(toQColor(orange));
        p.setFont(font());
        // The text's rectangle starts at 17.5 and is as wide as the whole badge, so it runs past
        // the right edge. Left alignment makes that harmless, since the text ends where sizeHint
        // left room for it.
        p.drawText(QRectF(7.5 + 5.5 + 4.5, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

private:
    QString text_;
    ThemePalette palette_;
};

/// The range a dynamic drag sets, over its handle. Takes no pointer input.
class DynamicRangeBadgeView final : public QWidget {
public:
    explicit DynamicRangeBadgeView(QWidget* parent) : QWidget(parent) {
        setObjectName("dynamicRangeBadge");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void setContent(const QString& text, bool boosts, const ThemePalette& palette) {
        // placeRangeBadge calls this on each interaction change, so unchanged content returns
        // before any measuring or repainting. The palette counts as the same when its scheme,
        // theme mode and transparency setting are.
        if (text == text_ && boosts == boosts_ && palette.scheme == palette_.scheme &&
            palette.themeMode == palette_.themeMode &&
            palette.reduceTransparency == palette_.reduceTransparency)
            return;
        text_ = text;
        boosts_ = boosts;
        palette_ = palette;
        setAccessibleName(text);
        resize(sizeHint());
        update();
    }
    QSize sizeHint() const override {
        // Its ideal size: the text is never cut.
        const QFontMetricsF m(font());
        return QSize(int(std::ceil(7 + m.horizontalAdvance(text_) + 7)), int(std::ceil(3 + m.height() + 3)));
    }

protected:
    QFont font() const { return uiMonoFont(9.5, QFont::Bold); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const PaletteColor ink = boosts_ ? palette_.accentOrange() : palette_.accentCyan();
        paintCapsule(p, QRectF(rect()), palette_.readoutPillFill(), ink.opacity(0.65), 0.9);
        p.setPen(toQColor(ink));
        p.setFont(font());
        p.drawText(QRectF(rect()), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    bool boosts_ = false;
    ThemePalette palette_;
};

/// The real-time analyzer's on/off capsule.
class GraphAnalyzerToggle final : public QWidget {
public:
    GraphAnalyzerToggle(EQStore& store, QWidget* parent) : QWidget(parent), store_(store) {
        setObjectName("graphAnalyzerToggle");
        setCursor(Qt::PointingHandCursor);
    }
    void setContent(const QString& text, const QString& help, const ThemePalette& palette, bool on) {
        text_ = text;
        palette_ = palette;
        on_ = on;
        setToolTip(help);
        resize(sizeHint());
        update();
    }
    bool isOn() const { return on_; }
    QSize sizeHint() const override {
        const QFontMetricsF m(font());
        // Margin, symbol, gap, text and margin, as paintEvent lays them out: a text 20 wide gives
        // 47.5, rounded up to 48 so that the last letter is not clipped.
        return QSize(int(std::ceil(7 + 10 + 3.5 + m.horizontalAdvance(text_) + 7)), int(std::ceil(m.height() + 6)));
    }

protected:
    QFont font() const { return uiPixelFont(9, false, QFont::Bold); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const bool light = palette_.isLightAppearance();
        const PaletteColor blue = palette_.accentBlue();
        paintCapsule(p, QRectF(rect()), light ? PaletteColor{1, 1, 1, 0.76} : PaletteColor{0, 0, 0, 0.46},
                     on_ ? blue.opacity(0.42) : palette_.panelStroke(), 0.75);
        const QColor ink = toQColor(on_ ? blue : palette_.faintInk());
        const double cy = height() / 2.0;
        SymbolCatalog::paint(p, QRectF(7, cy - 5, 10, 10), "waveform", ink);
        p.setPen(ink);
        p.setFont(font());
        p.drawText(QRectF(7 + 10 + 3.5, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Letting go outside the capsule cancels the click. `on_` is not touched here: it follows
        // the store when refresh next calls setContent.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) store_.toggleSpectrum();
    }

private:
    EQStore& store_;
    QString text_;
    ThemePalette palette_;
    bool on_ = false;
};

/// Draws every resting handle, in band order, below the highlighted ones: a live frame under
/// twenty handles repaints one widget, not twenty. A handle's move or update exposes its rectangle
/// here too, since a handle is not opaque. The curve, dynamic and highlight layers, stacked right
/// under it and as large, are drawn here first, in their order, with the same painter, while they
/// leave it to the graph: a live frame begins one painter for the four.
class RestingHandlesLayer final : public QWidget {
public:
    explicit RestingHandlesLayer(ResponseGraphView& view) : QWidget(&view), view_(view) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // Opened by the first thing that really draws, so a paint that hits no hosted layer and no
        // exposed handle begins no painter at all.
        std::optional<QPainter> p;
        const auto drawLayer = [&](auto* layer) {
            // A layer that is not painted by its host draws itself, so painting it here as well
            // would blend it twice.
            if (layer->isHidden() || !layer->paintedByHost()) return;
            if (!p) p.emplace(this);
            // Each layer gets the painter in its starting state, whatever clip, transform or pen
            // the one before it left set.
            p->save();
            layer->paintOn(*p, event->region());
            p->restore();
        };
        drawLayer(view_.curves_);
        drawLayer(view_.dynamics_);
        drawLayer(view_.highlight_);
        // Most live frames miss every resting handle.
        const QRect bounds = event->rect();
        for (const EQBand& b : view_.store_.preset().bands) {
            BandHandle* h = view_.handle(b.id);
            // This layer covers the graph from its origin, so a handle's geometry, which is in the
            // graph's coordinates, can be compared with the exposed area directly. Highlighted
            // handles are left out because they show above this layer.
            if (!h || h->isHidden() || h->isHighlighted() || !bounds.intersects(h->geometry())) continue;
            // Moves the exposed area into the handle's own coordinates: with a handle at (100,
            // 40), a rectangle exposed at (104, 44) becomes one at (4, 4).
            const QRegion exposed = event->region().intersected(h->geometry()).translated(-h->pos());
            if (!h->inks(exposed)) continue;
            if (!p) p.emplace(this);
            // A copy changes no state but its clip, which it leaves off: a whole-pixel shift and
            // back is all there is to undo.
            p->translate(h->pos());
            h->paintLook(*p, exposed);
            p->translate(-h->pos());
        }
    }

private:
    ResponseGraphView& view_;
};

/// The canvas's inside, copied from its kept image, while the drawing is opaque there (the light
/// canvas; the dark one is translucent). Qt repaints nothing under an opaque widget, so a live
/// frame there no longer repaints the window's background and every view between it and the graph.
class CanvasInsideLayer final : public QWidget {
public:
    explicit CanvasInsideLayer(ResponseGraphView& view) : QWidget(&view), view_(view) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // This promises Qt that the paint covers every pixel of the widget. The promise holds
        // because coverOpaqueInside masks the widget to the canvas's opaque area, so it must not
        // be shown without that mask.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Stays hidden until coverOpaqueInside has found an opaque area and set the mask.
        hide();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        view_.paintCanvas(p, event->region());
    }

private:
    ResponseGraphView& view_;
};

// Children are stacked in the order they are made, so the canvas layer comes first and the drawing
// layers follow from bottom to top. The range badge is made after the pointer overlay and would
// lie over it, but the first stackHandles puts it back below. refresh comes last because it uses
// each of these children.
ResponseGraphView::ResponseGraphView(EQStore& store, GraphPaddings paddings, QWidget* parent)
    : QWidget(parent), store_(store), pad_(paddings),
      bridge_(std::make_unique<EQStoreBridge>(store.notifier())),
      interactionBridge_(std::make_unique<EQStoreBridge>(store.bandInteraction().notifier)),
      ownPresenter_(std::make_unique<QMenuPresenter>()), menus_(ownPresenter_.get()) {
    setObjectName("responseGraph");
    setAttribute(Qt::WA_TranslucentBackground);
    inside_ = new CanvasInsideLayer(*this);
    spectrum_ = new SpectrumLayer(this);
    curves_ = new EQCurveLayer(this);
    dynamics_ = new LiveDynamicEQOverlayLayer(this);
    highlight_ = new SelectedBandHighlightCanvas(store.bandInteraction(), this);
    crosshair_ = new HoverCrosshairAndPillView(store.crosshairState(), this);
    restingHandles_ = new RestingHandlesLayer(*this);
    // From here on the resting handles' layer draws these three, so it has to cover the same
    // rectangle as they do, which resizeEvent sees to.
    curves_->setPaintedByHost(true);
    dynamics_->setPaintedByHost(true);
    highlight_->setPaintedByHost(true);
    badge_ = new GraphBypassBadge(this);
    rta_ = new GraphAnalyzerToggle(store, this);
    pointer_ = new GraphHoverScrollOverlay(this);
    // The level is worked out when the pointer moves, from the snapshot of the latest refresh and
    // the store's present preamp, so the callback need not be set again after a change.
    pointer_->onMove = [this](std::optional<GraphPoint> point) {
        GraphPointerActions::updateHoverCrosshair(store_, point, plot(),
                                                  [this](double f) { return derived_.levelAt(f, store_.preset().preamp); });
    };
    pointer_->onScroll = [this](GraphPoint, GraphScrollSample s) {
        GraphPointerActions::adjustQ(store_, s.delta, s.isPrecise, s.isFine);
    };
    connect(bridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    rangeBadge_ = new DynamicRangeBadgeView(this);
    connect(interactionBridge_.get(), &EQStoreBridge::changed, this, [this] {
        stackHandles();
        placeRangeBadge();
    });
    refresh();
}

ResponseGraphView::~ResponseGraphView() {
    // The graph leaving clears the crosshair now; the hide that QWidget's teardown sends later
    // must not reach this half-destroyed view.
    pointer_->onMove(std::nullopt);
    pointer_->onMove = nullptr;
    pointer_->onScroll = nullptr;
}

QWidget* ResponseGraphView::bypassBadge() const { return badge_; }
QWidget* ResponseGraphView::analyzerToggle() const { return rta_; }

// Looks up with find, because the map's index operator would add an empty entry for an unknown
// band. Callers must expect null.
BandHandle* ResponseGraphView::handle(const UUID& bandID) const {
    const auto it = handles_.find(bandID);
    return it == handles_.end() ? nullptr : it->second;
}

// Worked out afresh from the present size on each call, so pointer actions and handle layout agree
// after a resize.
PlotFrame ResponseGraphView::plot() const {
    const GraphGeometry g{double(width()), double(height()), pad_.padL, pad_.padR, pad_.padT, pad_.padB};
    return {pad_.padL, pad_.padT, g.plotW(), g.plotH()};
}

// Removes handles first, then makes the missing ones and lays out all of them, and only then
// stacks them, since new handles start on top of everything. Expects derived_ to be up to date.
void ResponseGraphView::syncHandles() {
    const std::vector<EQBand>& bands = store_.preset().bands;
    // A handle whose band left the preset goes (its drag closes its undo step).
    for (auto it = handles_.begin(); it != handles_.end();) {
        const bool kept = std::any_of(bands.begin(), bands.end(), [&](const EQBand& b) { return b.id == it->first; });
        if (kept) {
            ++it;
            continue;
        }
        // Deleting a child widget also takes it off the parent's list of children, so only the map
        // entry is left to remove.
        delete it->second;
        it = handles_.erase(it);
    }
    const PlotFrame frame = plot();
    for (size_t i = 0; i < bands.size(); ++i) {
        // For a new band the index operator adds a null entry, and the reference lets the new
        // handle be stored straight into it.
        BandHandle*& h = handles_[bands[i].id];
        if (!h) {
            h = new BandHandle(store_, bands[i].id,
                               [this](double f) { return derived_.levelAt(f, store_.preset().preamp); }, haptics_, this);
            pointer_->watch(h);
            h->setMenuPresenter(menus_);
            // Holds the band's id and not its index, because the index changes when bands before
            // it come or go.
            h->onStepToNeighbour = [this, id = bands[i].id](int step) { focusNeighbourHandle(id, step); };
            // Leaves the handle's resting look to RestingHandlesLayer, which paints it below the
            // highlighted handles.
            h->setDrawnBelowWhileResting(true);
            h->show();
        }
        // Handles that were already there are laid out too: their band's values, their index or
        // the plot frame may have changed.
        h->layOut(bands[i], i, frame);
    }
    stackHandles();
}

void ResponseGraphView::stackHandles() {
    // Plain handles by index, then hovered, then selected or focused, then the dragged one;
    // the crosshair and the control bar stay above them all.
    const std::vector<EQBand>& bands = store_.preset().bands;
    // The strongest state is tested first, so a handle that is dragged, selected and hovered at
    // once counts as dragged.
    const auto level = [&](BandHandle* h) {
        if (h->isDragging()) return 3;
        if (h->hasFocus() || store_.selectedBandID() == h->bandID()) return 2;
        if (store_.bandInteraction().hoveredBandID() == h->bandID()) return 1;
        return 0;
    };
    // The level is kept beside each handle so that a change of state alone counts as a change.
    // When the last band becomes hovered the order stays the same, but its level goes from 0 to 1
    // and the handles are repainted.
    std::vector<std::pair<BandHandle*, int>> order;
    order.reserve(handles_.size());
    // One pass for each level keeps band order within a level. For bands A, B and C with B
    // selected and A hovered, the result is C, A, B, with B on top.
    for (int l = 0; l <= 3; ++l)
        for (const EQBand& b : bands)
            if (BandHandle* h = handle(b.id); h && level(h) == l) order.emplace_back(h, l);
    // Most steps of a drag leave every handle where it is: raising and repainting them all
    // again is the bulk of a step's work.
    if (order != stacked_ || !isStackedOnTop(order)) {
        // Each raise puts a widget on top of all the others, so these calls run from bottom to
        // top. isStackedOnTop lists the same widgets in the same order; if the two differed, every
        // call would restack and repaint.
        restingHandles_->raise();
        for (const auto& [h, l] : order) {
            h->raise();
            h->update();
        }
        crosshair_->raise();
        rangeBadge_->raise();
        badge_->raise();
        rta_->raise();
        pointer_->raise();
        // These pointers are only compared here, not followed, since the list may still name a
        // deleted handle until the next restack. Should a new handle get the same address,
        // isStackedOnTop still notices it lying above the overlays.
        stacked_ = std::move(order);
    }
    // The handles are one Tab stop, the selected band's (else the first): Tab goes on past
    // the graph with the band the person chose. A click still focuses any handle.
    const UUID* stop = nullptr;
    // Starts with the first band and moves to the selected one if it is found. With bands 1, 2 and
    // 3 and band 3 selected, the stop goes from 1 to 3; with none selected it stays at 1.
    for (const EQBand& b : bands)
        if (!stop || b.id == store_.selectedBandID()) stop = &b.id;
    for (const EQBand& b : bands)
        if (BandHandle* h = handle(b.id)) h->setFocusPolicy(stop && b.id == *stop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool ResponseGraphView::isStackedOnTop(const std::vector<std::pair<BandHandle*, int>>& order) const {
    // The children's order is the stacking order: the top widgets must be those stackHandles
    // raised, in its order, with no widget made since above them.
    std::vector<const QObject*> expected{restingHandles_};
    for (const auto& entry : order) expected.push_back(entry.first);
    expected.insert(expected.end(), {crosshair_, rangeBadge_, badge_, rta_, pointer_});
    // Compares from the top down, skipping children that are not widgets, and stops once the list
    // is used up, so the layers below the resting handles are not looked at. Running out of
    // children first gives false.
    auto want = expected.rbegin();
    const QObjectList& kids = children();
    for (auto it = kids.rbegin(); it != kids.rend() && want != expected.rend(); ++it) {
        if (!(*it)->isWidgetType()) continue;
        if (*it != *want) return false;
        ++want;
    }
    return want == expected.rend();
}

void ResponseGraphView::focusNeighbourHandle(const UUID& from, int step) {
    const std::vector<EQBand>& bands = store_.preset().bands;
    const auto at = std::find_if(bands.begin(), bands.end(), [&](const EQBand& b) { return b.id == from; });
    if (at == bands.end()) return;
    // Signed, so that a step of -1 from the first band gives -1 and is turned away below. Stepping
    // past either end does nothing and does not wrap round.
    const std::ptrdiff_t next = (at - bands.begin()) + step;
    if (next < 0 || next >= std::ptrdiff_t(bands.size())) return;
    // Moving along the bands is a move the person made: the band it lands on is selected.
    if (BandHandle* h = handle(bands[size_t(next)].id)) h->setFocus(Qt::TabFocusReason);
}

// Only the address is kept, so the presenter must outlive its use by the graph. Handles made later
// get it in syncHandles.
void ResponseGraphView::setMenuPresenter(MenuPresenter& presenter) {
    menus_ = &presenter;
    for (auto& [id, h] : handles_) h->setMenuPresenter(menus_);
}

void ResponseGraphView::setColorScheme(ColorScheme scheme, bool reduceTransparency) {
    if (scheme_ == scheme && reduceTransparency_ == reduceTransparency) return;
    scheme_ = scheme;
    reduceTransparency_ = reduceTransparency;
    refresh();
}

QWidget* ResponseGraphView::rangeBadge() const { return rangeBadge_; }

void ResponseGraphView::placeRangeBadge() {
    const std::optional<DynamicRangeBadge> badge =
        dynamicRangeBadge(store_.bandInteraction(), store_.language());
    // Without a badge to show, or without a handle for its band, the badge is hidden.
    BandHandle* h = badge ? handle(badge->bandID) : nullptr;
    if (!h) {
        rangeBadge_->hide();
        return;
    }
    // Must come before the move: it resizes the badge to its text, and the centring below reads
    // that width.
    rangeBadge_->setContent(qText(badge->text), badge->boosts, derived_.palette);
    // Its top on the top of the handle's frame, centred over it, then 26 up.
    const QRect frame = h->geometry();
    // For a handle at x 100, 30 wide with its top at 60, a badge 50 wide goes to x = 100 + (30 -
    // 50) / 2 = 90 and y = 34.
    rangeBadge_->move(frame.x() + (frame.width() - rangeBadge_->width()) / 2, frame.top() - 26);
    rangeBadge_->show();
}

void ResponseGraphView::setTelemetryFeed(GraphTelemetryFeed* feed) {
    spectrum_->attach(feed);
    dynamics_->attach(feed);
}

void ResponseGraphView::resizeEvent(QResizeEvent*) {
    // Each layer covers the whole graph, so all of them share its coordinates, which painting the
    // hosted layers and handles with one painter depends on.
    for (QWidget* layer : std::initializer_list<QWidget*>{inside_, spectrum_, curves_, dynamics_, highlight_,
                                                          crosshair_, restingHandles_})
        layer->setGeometry(rect());
    refresh();
}

// The snapshot is taken first because everything below reads it, the handles' and the crosshair's
// level functions included. Safe to call again at any time: it sets the whole state anew and does
// not build on the last call.
void ResponseGraphView::refresh() {
    derived_ = ResponseGraphDerived::of(store_, scheme_, reduceTransparency_);
    const ThemePalette& palette = derived_.palette;
    const GraphGeometry geometry{double(width()), double(height()), pad_.padL, pad_.padR, pad_.padT, pad_.padB};

    SpectrumLayerState spectrum;
    spectrum.isActive = true;
    spectrum.isBypassed = derived_.bypassShown;
    spectrum.isEnabled = store_.spectrumEnabled();
    spectrum.scheme = palette.scheme;
    spectrum.themeMode = palette.themeMode;
    spectrum.reduceTransparency = palette.reduceTransparency;
    spectrum.padL = pad_.padL;
    spectrum.padR = pad_.padR;
    spectrum.padT = pad_.padT;
    spectrum.padB = pad_.padB;
    spectrum_->update(spectrum);
    spectrum_->setVisible(derived_.spectrumShown);
    curves_->setInput(derived_.curveInput(store_, geometry));
    curves_->setVisible(derived_.hasSampleRate);
    highlight_->setVisible(derived_.hasSampleRate);
    crosshair_->setVisible(derived_.hasSampleRate);
    dynamics_->setInput(derived_.dynamicInput(store_, geometry));
    dynamics_->setVisible(derived_.showsDynamicOverlay && derived_.hasSampleRate);
    highlight_->setInput({store_.preset().bands, store_.selectedBandID(), store_.soloBandID(), derived_.graphSampleRate,
                          pad_.padL, pad_.padR, pad_.padT, pad_.padB});
    crosshair_->setInput({pad_.padL, pad_.padR, pad_.padT, pad_.padB, palette, derived_.activeCoeffs,
                          derived_.soloCoeffs, store_.preset().preamp, derived_.graphSampleRate});

    const AppLanguage lang = store_.language();
    badge_->setContent(qText(L10n::tr(L10nKey::graphBypassBadge, lang)), qText(L10n::tr(L10nKey::eqBypassDryTooltip, lang)),
                       palette);
    rta_->setContent(qText(L10n::tr(L10nKey::rtaLabel, lang)), qText(L10n::tr(L10nKey::rtaTooltip, lang)), palette,
                     store_.spectrumEnabled());
    badge_->setVisible(derived_.bypassShown);
    // The bar sits at the top right: the toggle last, the badge 6 to its left.
    const int top = int(pad_.padT + 3);
    const int right = width() - int(pad_.padR + 5);
    // Both setContent calls above have already sized the two widgets. In a graph 800 wide with a
    // right padding of 15, the right end is 780: a toggle 60 wide goes to 720, and a badge 50 wide
    // to 720 - 6 - 50 = 664.
    rta_->move(right - rta_->width(), top);
    badge_->move(rta_->x() - 6 - badge_->width(), top + (rta_->height() - badge_->height()) / 2);
    syncHandles();
    // Follows syncHandles because the badge is placed by its handle's new geometry.
    placeRangeBadge();
    setToolTip(qText(L10n::tr(L10nKey::eqCanvasDoubleClickHint, lang)));
    if (const StaticEQGridInput grid{pad_.padL, pad_.padR, pad_.padT, pad_.padB, palette.scheme, palette.themeMode,
                                     palette.reduceTransparency};
        canvasInput_ != grid) {
        // Stored before the image is dropped, as drawCanvas reads the grid from here. Size and
        // pixel ratio are not part of this input: they are passed to canvas_ with every request.
        canvasInput_ = grid;
        canvas_.invalidate();
        update();
    }
    // Comes last because it may draw the canvas, which needs the new palette and grid input.
    coverOpaqueInside();
}

void ResponseGraphView::coverOpaqueInside() {
    if (size().isEmpty()) return inside_->hide();
    // Called for its effect, not its result: the canvas is brought up to the present size and
    // pixel ratio before its opaque area is read.
    canvas_.image(size(), devicePixelRatioF(), [this](QPainter& p) { drawCanvas(p); });
    const QRegion& opaque = canvas_.opaqueArea();
    if (opaque.isEmpty()) return inside_->hide();
    if (inside_->mask() != opaque) inside_->setMask(opaque);
    inside_->show();
}

void ResponseGraphView::mousePressEvent(QMouseEvent* event) {
    canvasPressed_ = event->button() == Qt::LeftButton;
    // Other buttons are passed on to the parent widget.
    if (!canvasPressed_) event->ignore();
}

void ResponseGraphView::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left press that began on the canvas clears the selection when it is released.
    if (!canvasPressed_ || event->button() != Qt::LeftButton) return;
    canvasPressed_ = false;
    store_.selectBand(std::nullopt);
}

void ResponseGraphView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The release that ends a double click then finds no press pending, so it does not clear the
    // selection after a band has been added.
    canvasPressed_ = false;
    if (event->button() != Qt::LeftButton) return;
    const QPointF p = event->position();
    GraphPointerActions::addBandAt(store_, {p.x(), p.y()}, plot());
}

void ResponseGraphView::paintEvent(QPaintEvent* event) {
    QPainter target(this);
    paintCanvas(target, event->region());
}

// Serves both the view and CanvasInsideLayer. As that layer lies exactly over the view, the same
// region and image give the same pixels in either.
void ResponseGraphView::paintCanvas(QPainter& target, const QRegion& region) {
    canvas_.paint(target, region, size(), devicePixelRatioF(), [this](QPainter& p) { drawCanvas(p); });
}

// Runs only when canvas_ needs its image drawn, not on each paint. The opaque hint at its end is a
// cross of two rectangles: in a graph of 200 by 100, one spans x 2 to 198 and y 13 to 87, the
// other x 13 to 187 and y 2 to 98, which leaves out the border and the corners rounded by 12.
void ResponseGraphView::drawCanvas(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& palette = derived_.palette;
    // Half a pixel in, so that the border, 1 wide, fills whole pixels: in a graph 100 wide its
    // sides run along 0.5 and 99.5 and cover 0 to 1 and 99 to 100.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, toQColor(palette.graphCanvasFill()));
    gradient.setColorAt(1, toQColor(palette.graphCanvasFillDeep()));
    QPainterPath canvas;
    canvas.addRoundedRect(r, 12, 12);
    p.fillPath(canvas, gradient);
    p.strokePath(canvas, QPen(toQColor(palette.graphCanvasBorder()), 1));
    if (canvasInput_) StaticEQGridLayer::draw(p, size(), *canvasInput_);
    // Inside its border and round corners an unshaded canvas covers what is under it.
    canvas_.setOpaqueHint(QRegion(rect().adjusted(2, 13, -2, -13)) | rect().adjusted(13, 2, -13, -2));
}

} // namespace tavrix
