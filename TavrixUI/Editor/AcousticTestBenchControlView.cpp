/*
 * Draws a menu pill for the test signals and, while one plays, a round stop button beside it. The
 * player and the store hold the state; a change in either leads to refresh(), which copies it into
 * the label, restyles both controls and places them. A menu choice goes to onToggleSignal when
 * that is set and otherwise straight to the player, whose change notice then updates the view. The
 * width depends on the title and on the stop button, so refresh() also reports a changed size to
 * the surrounding layout.
 */
#include "TavrixUI/Editor/AcousticTestBenchControlView.hpp"

#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/DrawnButton.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Editor/Model/AcousticTestBenchMenu.hpp"
#include "TavrixUI/Editor/Model/AcousticTestBenchPlayer.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QAbstractButton>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavrix {

namespace M = AcousticTestBenchMenu;

// Only the two letter discs are drawn here. Every other symbol goes to the catalogue.
void paintTestBenchSymbol(QPainter& painter, const QRectF& rect, std::string_view symbol, const QColor& color) {
    const bool left = symbol == "l.circle.fill";
    if (!left && symbol != "r.circle.fill") return SymbolCatalog::paint(painter, rect, symbol, color);
    // Drawn apart and then laid on, so the cut-out letter shows what lies beneath.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Sized in device pixels to stay sharp: a 9.5 wide box at a ratio of 2 gets 19 pixels. The
    // minimum of 1 by 1 avoids a null image, which cannot be painted on.
    QImage disc((rect.size() * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    disc.setDevicePixelRatio(dpr);
    disc.fill(Qt::transparent);
    {
        // This painter lives in its own block so that it has finished with the image before the
        // image is drawn below.
        QPainter p(&disc);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(QPointF(0, 0), rect.size());
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(box);
        // In this mode drawing erases, so the letter becomes a hole in the disc. The black pen
        // contributes only its full opacity, not its colour.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        QFont font = uiFont(rect.height() * 0.68, QFont::Bold);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(box, Qt::AlignCenter, left ? QStringLiteral("L") : QStringLiteral("R"));
    }
    painter.drawImage(rect.topLeft(), disc);
}

namespace {

// Renders a symbol into the raw pixel form the menu takes: 16 by 16 premultiplied ARGB values, 256
// in all, row after row from the top. The symbol keeps one pixel of margin on each side.
PillMenuImage menuImageOf(std::string_view symbol, const QColor& color) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        paintTestBenchSymbol(p, QRectF(1, 1, 14, 14), symbol, color);
    }
    PillMenuImage out{16, 16, std::vector<uint32_t>(256)};
    // Each row is 16 pixels of 4 bytes, so 64 bytes; row 3 starts at element 48. Copying by rows
    // avoids relying on how the image spaces its lines.
    for (int y = 0; y < 16; ++y) std::memcpy(out.pixels.data() + 16 * y, image.constScanLine(y), 16 * 4);
    return out;
}

// The pill's label: symbol, title, chevron, and during the sweep its progress bar.
class TestBenchLabel final : public QWidget {
public:
    using QWidget::QWidget;
    // These fields are plain data that the control's refresh() fills in. Setting them neither
    // repaints nor resizes the label, so the caller has to ask for both.
    ThemePalette palette;
    std::optional<AcousticTestSignal> playing;
    QString title;
    bool showsFrequency = false;
    double progress = 0;

    static QFont titleFont(bool frequency) { return frequency ? uiMonoFont(10, QFont::Bold) : uiFont(10, QFont::DemiBold); }
    // The frequency changes throughout a sweep. A floor of 50 keeps the pill from changing width
    // with shorter readings: a text 38 wide still takes 50.
    double titleWidth() const {
        const double w = QFontMetricsF(titleFont(showsFrequency)).horizontalAdvance(title);
        return showsFrequency ? std::max(w, 50.0) : w;
    }
    // The width adds 39.5 of margins, symbol, gaps and chevron to the title, so a title of 60
    // gives 99.5, rounded up to 100. The height always uses the normal title font, so switching to
    // the frequency font does not change it.
    QSize sizeHint() const override {
        const double h = 3.5 + QFontMetricsF(titleFont(false)).height() + 3.5;
        return {int(std::ceil(7.5 + 9.5 + 4 + titleWidth() + 4 + 7 + 7.5)), int(std::ceil(h))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double midY = height() / 2.0;
        const bool isPlaying = playing.has_value();
        double x = 7.5;
        paintTestBenchSymbol(p, QRectF(x, midY - 4.75, 9.5, 9.5), M::symbol(playing),
                             toQColor(isPlaying ? palette.accentOrange() : palette.mutedInk()));
        x += 9.5 + 4;
        const double w = titleWidth();
        QFont font = titleFont(showsFrequency);
        if (!isPlaying) {
            // Idle, the title may shrink to 0.86 of its size to fit.
            const double room = width() - (7.5 + 9.5 + 4 + 4 + 7 + 7.5);
            // The test for a natural width above zero also protects the division. With 57 of room
            // for a title of 60 the ratio is 0.95, and the pixel size is cut to 9.
            const double natural = QFontMetricsF(font).horizontalAdvance(title);
            if (natural > room && natural > 0) font.setPixelSize(std::max(1, int(10 * std::max(0.86, room / natural))));
        }
        p.setFont(font);
        p.setPen(toQColor(isPlaying ? palette.warningInk() : palette.mutedInk()));
        p.drawText(QRectF(x, 0, w, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
        x += w + 4;
        QColor chevron = toQColor(isPlaying ? palette.warningInk() : palette.mutedInk());
        if (isPlaying) chevron.setAlphaF(chevron.alphaF() * 0.85);
        SymbolCatalog::paint(p, QRectF(x, midY - 3.5, 7, 7), "chevron.down", chevron);
        // An idle label holds no signal, so this comparison is false for it and the bar belongs to
        // the sweep alone.
        if (playing == AcousticTestSignal::logSweep) {
            const QRectF strip(6, height() - 2, std::max(0.0, width() - 12.0), 2);
            QColor bar = toQColor(palette.accentOrange());
            bar.setAlphaF(bar.alphaF() * 0.75);
            p.setPen(Qt::NoPen);
            p.setBrush(bar);
            // Progress is limited to 0 to 1, and the bar is at least 3 wide so that it can be seen
            // from the start. On a label 112 wide the strip is 100: progress 0.25 gives 25, and
            // 0.01 gives 3.
            const double barWidth = std::max(strip.width() * std::clamp(progress, 0.0, 1.0), 3.0);
            p.drawRoundedRect(QRectF(strip.left(), strip.top(), barWidth, 2), 1, 1);
        }
    }
};

/// The stop symbol on an orange circle.
ButtonLook stopLook(const ThemePalette& palette) {
    // The 8.5 symbol with 5.75 of padding on both sides makes 20, the square that layOut()
    // reserves for the button. Change these numbers together.
    ButtonLook l = ButtonLook::labelled("stop.fill", 8.5, {}, {}).padded(5.75, 5.75);
    l.circle = true;
    l.fill = palette.accentOrange();
    l.ink = palette.onAccentForeground();
    l.hit = ButtonHit::frame;
    return l.steady();
}

} // namespace

AcousticTestBenchControlView::AcousticTestBenchControlView(EQStore& store, std::shared_ptr<AcousticTestBenchPlayer> player,
                                                           QWidget* parent)
    : QWidget(parent), store_(store), player_(std::move(player)) {
    setObjectName("testBenchControl");
    pill_ = new GlassMenuPill(this);
    pill_->setObjectName("testBenchPill");
    pill_->setCornerRadius(11);
    pill_->setUseLiquidGlass(false);
    label_ = new TestBenchLabel;
    pill_->setLabel(label_);
    // The items come from a function, so they reflect the signal, language and theme at the time
    // it is called.
    pill_->setItems([this] {
        const AppLanguage lang = store_.language();
        // The callback is looked up when an item is chosen, so it may be set after construction.
        auto toggle = [this](AcousticTestSignal signal) {
            if (onToggleSignal) onToggleSignal(signal);
            else player_->toggle(signal);
        };
        std::vector<PillMenuItem> items =
            M::items(player_->activeSignal(), lang, toggle, [this] { player_->stop(false); });
        // The two channel letters are composites the catalogue has no file for.
        const ThemePalette pal{scheme_, store_.themeMode(), reduceTransparency_};
        for (PillMenuItem& item : items)
            if (auto* a = std::get_if<PillMenuItem::Action>(&item.value);
                a && a->icon && (*a->icon == "l.circle.fill" || *a->icon == "r.circle.fill"))
                a->customImage = menuImageOf(*a->icon, toQColor(pal.primaryInk()));
        return items;
    });
    auto* stop = new DrawnButton(this);
    stop->setObjectName("testBenchStop");
    // The button can be reached with the Tab key, but a click does not take the focus from another
    // control.
    stop->setFocusPolicy(Qt::TabFocus);
    stop->setCursor(Qt::ArrowCursor);
    QObject::connect(stop, &QAbstractButton::clicked, this, [this] { player_->stop(false); });
    stop_ = stop;
    // Connected only after the pill, label and stop button exist, because refresh() uses all
    // three.
    storeBridge_ = std::make_unique<EQStoreBridge>(store.notifier());
    playerBridge_ = std::make_unique<EQStoreBridge>(player_->notifier);
    QObject::connect(storeBridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    QObject::connect(playerBridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    refresh();
}

AcousticTestBenchControlView::~AcousticTestBenchControlView() = default;

QAbstractButton* AcousticTestBenchControlView::stopButton() const { return stop_; }

void AcousticTestBenchControlView::setColorScheme(ColorScheme scheme, bool reduceTransparency) {
    scheme_ = scheme;
    reduceTransparency_ = reduceTransparency;
    refresh();
}

// Asks whether the button was explicitly hidden, not whether it is on screen, so the size is right
// before the window is shown. A pill of 100 by 22 gives 124 by 22 with the button, from a gap of 4
// and a width of 20.
QSize AcousticTestBenchControlView::sizeHint() const {
    const QSize pill = pill_->sizeHint();
    return stop_->isHidden() ? pill : QSize(pill.width() + 4 + 20, std::max(pill.height(), 20));
}

void AcousticTestBenchControlView::refresh() {
    const AppLanguage lang = store_.language();
    const ThemePalette pal{scheme_, store_.themeMode(), reduceTransparency_};
    const std::optional<AcousticTestSignal> playing = player_->activeSignal();
    auto* label = static_cast<TestBenchLabel*>(label_);
    // Taken before the label and the stop button change, since both feed into the size. Moved
    // further down, the comparison at the end would miss the change.
    const QSize before = sizeHint();
    label->palette = pal;
    label->playing = playing;
    // A sweep that has no frequency yet shows its short title instead. This flag is also what
    // makes reading the optional value below valid.
    label->showsFrequency = playing == AcousticTestSignal::logSweep && player_->sweepFrequencyHz().has_value();
    label->progress = player_->sweepProgress();
    if (label->showsFrequency)
        label->title = QString::fromStdString(AcousticTestBenchSynthesizer::frequencyLabel(*player_->sweepFrequencyHz()));
    else if (playing)
        label->title = QString::fromStdString(shortTitle(*playing, lang));
    else
        label->title = QString::fromStdString(L10n::tr(L10nKey::testBenchMenuTitle, lang));
    pill_->setBackground(playing ? pal.warningFill() : pal.controlFill());
    pill_->setBorder(playing ? pal.warningStroke() : pal.controlStroke());
    pill_->setAccessibilityLabel(L10n::tr(L10nKey::testBenchMenuTitle, lang));
    pill_->setToolTip(QString::fromStdString(L10n::tr(L10nKey::testBenchTooltip, lang)));
    stop_->setLook(stopLook(pal));
    stop_->setToolTip(QString::fromStdString(L10n::tr(L10nKey::testBenchStopButton, lang)));
    // Has to come before layOut() and the size comparison, because sizeHint() leaves out a hidden
    // button.
    stop_->setHidden(!playing);
    label->updateGeometry();
    pill_->updateGeometry();
    label->update();
    pill_->update();
    stop_->update();
    layOut();
    // Progress updates arrive during a sweep without changing the size. Reporting only real
    // differences spares the surrounding layout a pass for each of them.
    if (sizeHint() != before) {
        updateGeometry();
        emit sizeHintChanged();
    }
}

// The widget may still have its old height when the hint has grown, so the larger of the two is
// used for centring. With a height of 30, a pill 22 high sits at 4 and the button at 5. The button
// is placed even while hidden, so it appears in the right spot.
void AcousticTestBenchControlView::layOut() {
    const QSize pill = pill_->sizeHint();
    const int h = std::max(height(), sizeHint().height());
    pill_->setGeometry(0, (h - pill.height()) / 2, pill.width(), pill.height());
    stop_->setGeometry(pill.width() + 4, (h - 20) / 2, 20, 20);
}

void AcousticTestBenchControlView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void AcousticTestBenchControlView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Only the window closing counts: a minimised window hides its content but stays visible,
    // and the user may be listening to it. The card never hides the control itself.
    if (!window()->isVisible()) player_->stop(true);
}

} // namespace tavrix
