/*
 * Lays out the dock as a header over three bodies, the selected band's card, the empty card and
 * the scrolling list, of which one is visible at a time. The store's notices, the view mode's
 * notices and a new colour scheme all end in refresh(), which gathers what the dock shows and
 * stops if nothing differs. Otherwise it updates the header, fills the body that the mode and
 * selection call for, and fades it in if it replaces another. Choosing a mode in the header writes
 * to the local state, and the change comes back through its notifier.
 */
#include "TavrixUI/Inspector/BandInspectorDock.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Inspector/BandRowView.hpp"
#include "TavrixUI/Inspector/DockHeaderBar.hpp"
#include "TavrixUI/Inspector/SelectedBandCard.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

// Shared by sizeHint() and paintEvent(), so that the measured width and the drawn text keep the
// same offset.
constexpr double promptSymbolSize = 12;
constexpr double promptSpacing = 8;

// The card shown for a preset without bands.
class EmptyBandCard final : public QWidget {
public:
    explicit EmptyBandCard(QWidget* parent) : QWidget(parent) {}
    // Written directly by the dock's refresh(), which then calls update(), as setting the field
    // repaints nothing.
    ThemePalette palette;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
        p.fillPath(shape, toQColor(palette.panelFill()));
        p.strokePath(shape, QPen(toQColor(palette.panelStroke()), 0.85));
    }
};

} // namespace

BandSelectPrompt::BandSelectPrompt(EQStore& store, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName("bandSelectPrompt");
}

void BandSelectPrompt::setPalette(const ThemePalette& palette) {
    palette_ = palette;
    // The text is read from the store at each use, and refresh() calls this after a language
    // change too, so the layout has to ask for the size again.
    updateGeometry();
    update();
}

QString BandSelectPrompt::text() const {
    return QString::fromStdString(L10n::tr(L10nKey::eqInspectorSelectPrompt, store_.language()));
}

QSize BandSelectPrompt::sizeHint() const {
    const QFontMetrics metrics(uiFont(11, QFont::Medium));
    // Symbol and gap take 12 + 8 = 20 points, so a text of 150 gives a width of 172 with the 2
    // spare points.
    return {int(promptSymbolSize + promptSpacing) + metrics.horizontalAdvance(text()) + 2,
            std::max(int(promptSymbolSize), metrics.height())};
}

void BandSelectPrompt::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double midY = height() / 2.0;
    SymbolCatalog::paint(p, QRectF(0, midY - promptSymbolSize / 2, promptSymbolSize, promptSymbolSize), "hand.tap",
                    toQColor(palette_.faintInk()));
    p.setFont(uiFont(11, QFont::Medium));
    p.setPen(toQColor(palette_.mutedInk()));
    p.drawText(QRectF(promptSymbolSize + promptSpacing, 0, width() - promptSymbolSize - promptSpacing, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

BandInspectorDock::BandInspectorDock(EQStore& store, EQEditorLocalState& local, HapticPlayer& haptics,
                                     NumericEntryPresenter& presenter, QWidget* parent)
    : QWidget(parent), store_(store), local_(local), haptics_(haptics), presenter_(presenter) {
    setObjectName("bandInspectorDock");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    header_ = new DockHeaderBar(store, [this](EQBandViewMode mode) { setViewMode(mode); }, this);
    column->addWidget(header_);

    card_ = new SelectedBandCard(store, haptics, presenter, this);
    column->addWidget(card_);

    empty_ = new EmptyBandCard(this);
    empty_->setObjectName("emptyBandCard");
    auto* emptyRow = new QHBoxLayout(empty_);
    emptyRow->setContentsMargins(14, 18, 14, 18);
    emptyRow->setSpacing(8);
    prompt_ = new BandSelectPrompt(store, empty_);
    emptyRow->addStretch(1);
    emptyRow->addWidget(prompt_);
    emptyRow->addStretch(1);
    column->addWidget(empty_);

    list_ = new QScrollArea(this);
    list_->setObjectName("bandListScroll");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setMinimumHeight(112);
    list_->setMaximumHeight(210);
    list_->viewport()->setAutoFillBackground(false);
    auto* rowsHost = new QWidget;
    rowsHost->setObjectName("bandListRows");
    rows_ = new QVBoxLayout(rowsHost);
    rows_->setContentsMargins(0, 2, 0, 2);
    rows_->setSpacing(6);
    // The scroll area stretches the host to the height of the viewport; this keeps a few rows
    // together at the top instead of spreading them out.
    rows_->setAlignment(Qt::AlignTop);
    list_->setWidget(rowsHost);
    // Has to follow setWidget(), which switches the host's background filling on.
    rowsHost->setAutoFillBackground(false);
    column->addWidget(list_);

    // Two sources feed refresh(): the store and the editor's local state, which holds the view
    // mode. Connected last, when all the widgets that refresh() touches exist.
    bridge_ = std::make_unique<EQStoreBridge>(store.notifier());
    QObject::connect(bridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    modeBridge_ = std::make_unique<EQStoreBridge>(local.notifier);
    QObject::connect(modeBridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    refresh();
}

// Defined here because destroying the unique_ptr members needs the complete EQStoreBridge type,
// which the header just declares.
BandInspectorDock::~BandInspectorDock() = default;

void BandInspectorDock::setColorScheme(ColorScheme scheme, bool reduceTransparency) {
    scheme_ = scheme;
    reduceTransparency_ = reduceTransparency;
    refresh();
}

ThemePalette BandInspectorDock::palette() const { return {scheme_, store_.themeMode(), reduceTransparency_}; }

std::optional<size_t> BandInspectorDock::selectedIndex() const { return store_.selectedBandIndex(); }

void BandInspectorDock::setViewMode(EQBandViewMode mode) { local_.bandViewMode.set(mode); }

// Rows follow their bands by id, so a row keeps its identity (and a drag) while others come
// and go.
void BandInspectorDock::syncRows(const ThemePalette& pal) {
    const auto& bands = store_.preset().bands;
    // With rows A, B, C and bands C, A, D, the rows of C and A are taken over, D gets a new one,
    // and B stays behind in rowViews_ to be deleted.
    std::vector<BandRowView*> next;
    next.reserve(bands.size());
    for (const EQBand& band : bands) {
        auto found = std::find_if(rowViews_.begin(), rowViews_.end(), [&](BandRowView* r) { return r->bandID() == band.id; });
        BandRowView* row;
        if (found != rowViews_.end()) {
            row = *found;
            // Taking the row out of the old list leaves just the unused ones there, and stops two
            // bands with equal ids from sharing one row.
            rowViews_.erase(found);
        } else {
            row = new BandRowView(store_, haptics_, presenter_, list_->widget());
        }
        next.push_back(row);
    }
    for (BandRowView* gone : rowViews_) delete gone;
    rowViews_ = std::move(next);
    for (size_t i = 0; i < rowViews_.size(); ++i) {
        BandCardContent content;
        content.index = i;
        content.band = bands[i];
        content.soloed = store_.soloBandID() == bands[i].id;
        content.selected = store_.selectedBandID() == bands[i].id;
        // The last band of a preset cannot be removed.
        content.canRemove = bands.size() > 1;
        content.palette = pal;
        content.lang = store_.language();
        BandRowView* row = rowViews_[i];
        row->setContent(content);
        // Working from the front, each pass makes place i final. A new row has index -1 and is
        // inserted; a row already in its place is left alone, so an unchanged order does not
        // disturb the layout.
        if (rows_->indexOf(row) != int(i)) {
            rows_->removeWidget(row);
            rows_->insertWidget(int(i), row);
        }
        row->show();
    }
}

void BandInspectorDock::refresh() {
    // Store notices come for every field; the dock redraws only when what it shows changed.
    DockInputs inputs{store_.preset(), store_.selectedBandID(), store_.soloBandID(), store_.themeMode(),
                      store_.language(), local_.bandViewMode(), scheme_, reduceTransparency_};
    if (shownInputs_ && *shownInputs_ == inputs) return;
    // Stored before any widget is updated, so a further notice with the same inputs ends at the
    // comparison above.
    shownInputs_ = std::move(inputs);
    const ThemePalette pal = palette();
    const auto& bands = store_.preset().bands;
    const std::optional<size_t> index = selectedIndex();
    header_->refresh(pal, local_.bandViewMode());
    QWidget* next;
    if (local_.bandViewMode() == EQBandViewMode::list) {
        next = list_;
        // Rows are synced in list mode alone. They may hold old content while a card is shown, but
        // the return to the list changes the inputs' mode and so leads here again.
        syncRows(pal);
    } else if (!index || *index >= bands.size()) {
        // Catches both a missing selection and an index past the end, so the card branch can read
        // bands[*index].
        next = empty_;
    } else {
        next = card_;
        BandCardContent content;
        content.index = *index;
        content.band = bands[*index];
        content.soloed = store_.soloBandID() == content.band.id;
        content.canRemove = bands.size() > 1;
        content.palette = pal;
        content.lang = store_.language();
        card_->setContent(content);
    }
    static_cast<EmptyBandCard*>(empty_)->palette = pal;
    empty_->update();
    prompt_->setPalette(pal);

    // The same body stays visible and has its new content already, so there is nothing to swap or
    // fade.
    if (next == shown_) return;
    // Read before shown_ changes: the first body ever shown appears without a fade.
    const bool animate = shown_ != nullptr && modeSwitchSeconds > 0;
    for (QWidget* w : {static_cast<QWidget*>(card_), empty_, static_cast<QWidget*>(list_)}) w->setVisible(w == next);
    shown_ = next;
    if (!animate) return;
    // A short fade of the new content; the effect goes again afterwards, so live tracks and rows
    // do not paint through it.
    if (fadeAnimation_) fadeAnimation_->stop();
    // A stopped animation that has not reached its end does not emit finished, so the effect of an
    // interrupted fade is removed here. Passing null also deletes the effect.
    for (QWidget* w : {static_cast<QWidget*>(card_), empty_, static_cast<QWidget*>(list_)}) w->setGraphicsEffect(nullptr);
    fade_ = new QGraphicsOpacityEffect(next);
    next->setGraphicsEffect(fade_);
    if (!fadeAnimation_) fadeAnimation_ = new QVariantAnimation(this);
    // The handlers are connected anew for each swap. Without this they would pile up, and an older
    // finished handler would act on a body from an earlier swap.
    fadeAnimation_->disconnect(this);
    // 0.16 seconds become 160 milliseconds; rounding avoids losing one to a product just below the
    // whole number.
    fadeAnimation_->setDuration(int(std::lround(modeSwitchSeconds * 1000)));
    fadeAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    fadeAnimation_->setStartValue(0.0);
    fadeAnimation_->setEndValue(1.0);
    QObject::connect(fadeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (fade_) fade_->setOpacity(v.toDouble());
    });
    QObject::connect(fadeAnimation_, &QVariantAnimation::finished, this, [this, next] {
        next->setGraphicsEffect(nullptr);
        // The line above deleted the effect, so the pointer is cleared with it.
        fade_ = nullptr;
    });
    fadeAnimation_->start();
}

} // namespace tavrix
