/*
 * Draws and runs the editor's top row: engine status, scene badge, device pill, preset group,
 * comparison controls and window buttons. State flows from the store: a notice through the bridge
 * calls refresh, which compares the values with those last shown, copies them into the small
 * painted widgets and ends in layoutRow. Clicks and menu choices go the other way, into the store
 * or the host's callbacks. No layout object is involved: layoutRow places the widgets by hand from
 * their size hints after a refresh, a resize or a new compare group. The constructor ends by
 * running the first refresh, so the widgets it touches have to exist by then.
 */
#include "TavrixUI/Editor/EditorHeaderBar.hpp"

#include "TavrixUI/Common/AccessibleControls.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/Model/EQPowerToggle.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixUI/Editor/Model/EQEditorDerived.hpp"
#include "TavrixUI/Common/Model/EQEditorLocalState.hpp"
#include "TavrixUI/Editor/Model/EditorHeaderModel.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixUI/Inspector/SelectedBandCard.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

/// A key as the toolkit names it in the windows' language ("Strg+," in German).
QString shortcutText(const char* portable) {
    return QKeySequence(QString::fromLatin1(portable)).toString(QKeySequence::NativeText);
}

namespace H = EditorHeaderModel;

// Row items 26 high sit inside a row of 29, which leaves room for the status tile's overhanging
// dot.
constexpr int rowHeight = 29;
constexpr int groupHeight = 26;
constexpr int rowSpacing = 6;
constexpr int clusterSpacing = 5;
constexpr int windowButtonSpacing = 4;
// The status dot overhangs the 26-point tile; the overhang takes no room in the row.
constexpr int tileSize = 26, tileWithDot = 29;

QString text(L10nKey key, AppLanguage lang) { return QString::fromStdString(L10n::tr(key, lang)); }

// Fractional width, so the size hints can add up paddings exactly and round up once at the end.
double advance(const QFont& f, const QString& s) { return QFontMetricsF(f).horizontalAdvance(s); }

// The engine status tile with its overhanging dot.
class StatusTile final : public QWidget {
public:
    using QWidget::QWidget;
    // A copy of the colours, written by refresh; the widget does not look at the store itself, so
    // a new palette needs an update() to show.
    ThemePalette palette;
    PaletteColor dot;

    QSize sizeHint() const override { return {29, 29}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = !palette.isLightAppearance();
        const QRectF tile(0, 0, 26, 26);
        p.fillPath(roundedPath(tile, 7.5), toQColor(palette.accentBlue().opacity(dark ? 0.2 : 0.14)));
        SymbolCatalog::paint(p, QRectF(13 - 6.25, 13 - 6.25, 12.5, 12.5), "waveform.path.ecg", toQColor(palette.accentBlue()));
        // The centre is 24.5 on both axes. With the radius of 3.5 and half of the 1.2 outline the
        // dot ends at 28.6, just inside the 29-point widget.
        const QPointF c(26 - 3.5 + 2, 26 - 3.5 + 2);
        p.setPen(QPen(toQColor(dark ? PaletteColor::black(0.65) : PaletteColor::white()), 1.2));
        p.setBrush(toQColor(dot));
        p.drawEllipse(c, 3.5, 3.5);
    }
};

class SceneBadge final : public QWidget {
public:
    using QWidget::QWidget;
    ThemePalette palette;
    QString badge;

    // Shared by the size hint and the painting; measuring with another font would elide text that
    // was given enough room.
    static QFont font() { return uiFont(9.5, QFont::DemiBold); }
    QSize sizeHint() const override {
        // Left padding, symbol, gap, text and right padding. The fixed parts make 25, so a text 50
        // wide gives 75, and a long one stops at 88, for a badge of at most 113.
        return {int(std::ceil(6.5 + 8.5 + 3.5 + std::min(88.0, advance(font(), badge)) + 6.5)), 19};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintTintedCapsule(p, QRectF(rect()), toQColor(palette.accentBlue()), 0.14, 0.32, 0.7);
        const QColor ink = toQColor(palette.accentBlue());
        SymbolCatalog::paint(p, QRectF(6.5, height() / 2.0 - 4.25, 8.5, 8.5), "sparkles", ink);
        p.setFont(font());
        p.setPen(ink);
        // Subtracts the same 25 points that sizeHint adds; the two sums have to change together. A
        // text above the 88-point cap is elided here.
        const QRectF t(6.5 + 8.5 + 3.5, 0, width() - 6.5 - 8.5 - 3.5 - 6.5, height());
        p.drawText(t, Qt::AlignVCenter | Qt::AlignLeft, QFontMetricsF(font()).elidedText(badge, Qt::ElideRight, t.width()));
    }
};

// The device pill's label: symbol, name (42 to 150 points, elided), the hi-res badge, chevron.
class DeviceLabel final : public QWidget {
public:
    using QWidget::QWidget;
    ThemePalette palette;
    std::string symbol;
    QString name;
    // Empty when the device has no badge to show; badgeWidth is then zero and the pill is not
    // painted.
    QString badge;

    static QFont nameFont() { return uiFont(11, QFont::DemiBold); }
    static QFont badgeFont() { return uiFont(8, QFont::Bold); }
    // Includes the 4.5-point gap before the badge, so a missing badge takes its gap with it. The 9
    // is the padding inside the pill, split evenly by the centred text.
    double badgeWidth() const { return badge.isEmpty() ? 0 : 4.5 + advance(badgeFont(), badge) + 9; }
    // Everything but the name, in painting order: 43 points without a badge. The label therefore
    // asks for 85 at least (name at 42) and 193 at most (name at 150).
    double fixedWidth() const { return 8 + 10.5 + 4.5 + badgeWidth() + 4.5 + 7.5 + 8; }
    // The extra point keeps a name that just fits from being elided through a rounded fraction.
    double idealNameWidth() const { return std::clamp(advance(nameFont(), name) + 1, 42.0, 150.0); }
    QSize sizeHint() const override { return {int(std::ceil(fixedWidth() + idealNameWidth())), groupHeight}; }
    // The difference between this and sizeHint is what layoutRow may take from the device pill.
    QSize minimumSizeHint() const override { return {int(std::ceil(fixedWidth() + 42)), groupHeight}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double midY = height() / 2.0;
        double x = 8;
        SymbolCatalog::paint(p, QRectF(x, midY - 5.25, 10.5, 10.5), symbol, toQColor(palette.accentBlue()));
        x += 10.5 + 4.5;
        // Works back from the width really given: a label 120 wide without a badge leaves 77 for
        // the name. The limits match those of the size hints.
        const double nameWidth = std::clamp(width() - fixedWidth(), 42.0, 150.0);
        p.setFont(nameFont());
        p.setPen(toQColor(strongInk(palette)));
        p.drawText(QRectF(x, 0, nameWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(nameFont()).elidedText(name, Qt::ElideRight, nameWidth));
        x += nameWidth;
        if (!badge.isEmpty()) {
            const bool dark = !palette.isLightAppearance();
            // badgeWidth counts the gap before the pill, so it is taken off here and added back
            // through x afterwards.
            const QRectF pill(x + 4.5, midY - 7, badgeWidth() - 4.5, 14);
            p.fillPath(capsulePath(pill), toQColor(palette.deviceSelectorFill()));
            p.strokePath(capsulePath(pill), QPen(toQColor(dark ? PaletteColor{1.0, 0.82, 0.3, 0.5} : PaletteColor{0.68, 0.45, 0.04, 0.46}), 0.65));
            p.setFont(badgeFont());
            p.setPen(toQColor(dark ? PaletteColor{1.0, 0.91, 0.64, 1} : PaletteColor{0.44, 0.27, 0.0, 1}));
            p.drawText(pill, Qt::AlignCenter, badge);
            x += badgeWidth();
        }
        SymbolCatalog::paint(p, QRectF(x + 4.5, midY - 3.75, 7.5, 7.5), "chevron.down", toQColor(palette.secondaryInk()));
    }
};

// The preset pill's label: dial, the active preset's name (68 to 144 points), the automatic
// profiles' dot, chevron.
class PresetLabel final : public QWidget {
public:
    using QWidget::QWidget;
    ThemePalette palette;
    QString name;
    // Adds a dot and its gap, 8.5 points together, to the fixed width; a change alters the size
    // hint as well as the picture.
    bool autoProfiles = false;

    static QFont nameFont() { return uiFont(11, QFont::DemiBold); }
    // 40.5 points without the dot and 49 with it. With the name at 68 the label then asks for at
    // least 109 or 117 after rounding up.
    double fixedWidth() const { return 7.5 + 10 + 4 + (autoProfiles ? 4.5 + 4 : 0) + 4 + 7.5 + 7.5; }
    double idealNameWidth() const { return std::clamp(advance(nameFont(), name) + 1, 68.0, 144.0); }
    QSize sizeHint() const override { return {int(std::ceil(fixedWidth() + idealNameWidth())), groupHeight}; }
    QSize minimumSizeHint() const override { return {int(std::ceil(fixedWidth() + 68)), groupHeight}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double midY = height() / 2.0;
        double x = 7.5;
        SymbolCatalog::paint(p, QRectF(x, midY - 5, 10, 10), "dial.medium", toQColor(palette.accentBlue()));
        x += 10 + 4;
        // Same scheme as the device label: the name gets what the fixed parts leave, within the
        // limits used by the size hints.
        const double nameWidth = std::clamp(width() - fixedWidth(), 68.0, 144.0);
        p.setFont(nameFont());
        p.setPen(toQColor(strongInk(palette)));
        p.drawText(QRectF(x, 0, nameWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(nameFont()).elidedText(name, Qt::ElideRight, nameWidth));
        x += nameWidth + 4;
        if (autoProfiles) {
            p.setPen(Qt::NoPen);
            p.setBrush(toQColor(palette.accentGreen()));
            p.drawEllipse(QPointF(x + 2.25, midY), 2.25, 2.25);
            x += 4.5 + 4;
        }
        SymbolCatalog::paint(p, QRectF(x, midY - 3.75, 7.5, 7.5), "chevron.down", toQColor(palette.secondaryInk()));
    }
};

class EllipsisLabel final : public QWidget {
public:
    using QWidget::QWidget;
    ThemePalette palette;
    QSize sizeHint() const override { return {24, groupHeight}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        SymbolCatalog::paint(p, QRectF(6.5, height() / 2.0 - 5.5, 11, 11), "ellipsis", toQColor(palette.labelInk()));
    }
};

// The profile library's button: its symbol and count in blue on the group's surface.
ButtonLook libraryLook(const ThemePalette& palette) {
    ButtonLook l = ButtonLook::labelled("waveform.and.magnifyingglass", 10, "5k+", uiFont(9.5, QFont::Bold))
                       .padded(7, 0);
    l.spacing = 3;
    l.ink = palette.accentBlue();
    l.leading = true;
    l.height = groupHeight;
    l.hit = ButtonHit::frame;
    return l.steady();
}

// A window button of the header: a symbol on a square tile.
ButtonLook tileLook(const ThemePalette& palette, const std::string& symbol, double symbolSize, bool tinted) {
    // Pads the symbol to the row's item height on both axes. An 11-point symbol gets 7.5 on each
    // side, which makes the 26-point square that layoutRow reserves for a window button.
    const double pad = (groupHeight - symbolSize) / 2;
    ButtonLook l = ButtonLook::labelled(symbol, symbolSize, {}, {}).padded(pad, pad, 9);
    l.ink = tinted ? palette.accentBlue() : palette.labelInk();
    l.fill = tinted ? palette.accentBlue().opacity(0.18) : palette.raisedFill();
    l.stroke = tinted ? palette.accentBlue().opacity(0.45) : palette.controlStroke();
    l.strokeWidth = 0.9;
    l.tracedOutline = true;
    l.height = groupHeight;
    l.hit = ButtonHit::frame;
    return l.steady();
}

// The power button: a dot and the equalizer's state, green while it is heard.
ButtonLook powerLook(const ThemePalette& palette, bool on, const QString& text) {
    // On and off differ in the text as well as in the colours, so the state can be read without
    // telling green from grey.
    ButtonLook l = ButtonLook::labelled(text, uiFont(10.5, QFont::Bold)).padded(9, 0, 13);
    l.dot = on ? palette.accentGreen() : palette.faintInk();
    l.dotSize = 6;
    l.spacing = 5;
    l.ink = on ? palette.accentGreen() : palette.mutedInk();
    l.fill = on ? StandardColors::green.withAlpha(0.18) : palette.raisedFill();
    l.stroke = on ? palette.accentGreen().opacity(0.48) : palette.controlStroke();
    l.strokeWidth = 0.9;
    l.tracedOutline = true;
    l.leading = true;
    l.height = groupHeight;
    l.hit = ButtonHit::frame;
    return l.steady();
}

DrawnButton* headerButton(QWidget* parent) {
    auto* button = new DrawnButton(parent);
    // Drops the button's own cursor, so the pointer keeps the shape set on the parent.
    button->unsetCursor();
    return button;
}

// The toolbar group's surface, holding its children in a row with dividers between them.
class GroupSurface final : public QWidget {
public:
    using QWidget::QWidget;
    ThemePalette palette;
    // Left to right as placed and painted. The widgets are children of the surface through their
    // parent; this list only points to them.
    std::vector<QWidget*> items;
    /// Which item gives width when the group is narrower than its ideal.
    QWidget* flexible = nullptr;

    static constexpr double dividerWidth = 0.75;
    // Needs at least one item, because the divider count is the number of items less one. The
    // constructor fills the list before the first layout measures it.
    double idealWidth() const {
        double w = 0;
        for (QWidget* i : items) w += i->sizeHint().width();
        return w + dividerWidth * double(items.size() - 1);
    }
    // Only the flexible item can shrink, so the least width is the ideal less what that item can
    // give.
    double minimumWidth() const {
        return idealWidth() - (flexible ? flexible->sizeHint().width() - flexible->minimumSizeHint().width() : 0);
    }
    // Reads the surface's current width, so the surface's geometry has to be set first.
    void place() {
        // How much is missing. With an ideal of 300 and a width of 280 the flexible item loses 20,
        // down to its minimum at the lowest; with a wider surface it is negative and the items
        // keep their ideal widths.
        const double spare = idealWidth() - width();
        double x = 0;
        for (QWidget* i : items) {
            double w = i->sizeHint().width();
            if (i == flexible && spare > 0) w = std::max(double(i->minimumSizeHint().width()), w - spare);
            // The running position stays fractional and is rounded per item, so the 0.75-point
            // dividers do not add up to a growing error.
            i->setGeometry(int(std::lround(x)), 0, int(std::lround(w)), groupHeight);
            x += w + dividerWidth;
        }
        // The dividers are painted from the items' positions, which can move while the surface
        // keeps its size; without this the old lines could stay.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half the outline's width, so that the 0.9-point stroke is not cut at the
        // widget's edge.
        const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.45, 0.45, -0.45, -0.45), 9);
        p.fillPath(shape, toQColor(palette.raisedFill()));
        p.strokePath(shape, QPen(toQColor(palette.controlStroke()), 0.9));
        // One divider fewer than items; writing the test as i + 1 also holds for an empty list,
        // where size() - 1 would wrap.
        for (size_t i = 0; i + 1 < items.size(); ++i) {
            // QRect::right() is the last column inside the item, one less than x plus width, so
            // one is added to reach the gap.
            const double x = items[i]->geometry().right() + 1;
            p.fillRect(QRectF(x, (height() - 14) / 2.0, dividerWidth, 14), toQColor(palette.controlStroke()));
        }
    }
};

} // namespace

// Keeps references to the store and the local state, and the callbacks set here read them later,
// so both have to outlive the bar.
EditorHeaderBar::EditorHeaderBar(EQStore& store, EQEditorLocalState& local, QWidget* parent)
    : QWidget(parent), store_(store), local_(local) {
    setObjectName("editorHeader");
    status_ = new StatusTile(this);
    scene_ = new SceneBadge(this);
    device_ = new GlassMenuPill(this);
    device_->setCornerRadius(9);
    deviceLabel_ = new DeviceLabel;
    device_->setLabel(deviceLabel_);
    // Passed as a function, so the entries come from the store's state at the time of the call and
    // refresh need not rebuild them.
    device_->setItems([this] { return H::outputDeviceMenuItems(store_); });

    auto* group = new GroupSurface(this);
    presetGroup_ = group;
    presetPill_ = new GlassMenuPill(group);
    presetPill_->setCornerRadius(7);
    // The group's surface already paints fill and outline; a pill with its own would show a second
    // frame inside it.
    presetPill_->setBackground(PaletteColor::clear());
    presetPill_->setBorder(PaletteColor::clear());
    presetLabel_ = new PresetLabel;
    presetPill_->setLabel(presetLabel_);
    presetPill_->setItems([this] {
        // Looked up when the entries are built, so callbacks set after construction count. Without
        // a scenes callback the entry opens the audio settings; with neither, an empty function is
        // passed. The settings callback is copied, which keeps the entry valid if the bar's
        // callbacks are replaced meanwhile.
        std::function<void()> scenes = openAutoScenes_;
        if (!scenes && openSettings_) scenes = [open = openSettings_] { open(SettingsTab::audio); };
        return store_.presetMenuItems(true, scenes);
    });
    library_ = headerButton(group);
    library_->setFocusPolicy(Qt::StrongFocus);
    library_->setObjectName("profile_library_button");
    QObject::connect(library_, &QAbstractButton::clicked, this, [this] { store_.openProfileLibrary(); });
    importExport_ = new GlassMenuPill(group);
    importExport_->setCornerRadius(7);
    importExport_->setBackground(PaletteColor::clear());
    importExport_->setBorder(PaletteColor::clear());
    importExport_->setLabel(new EllipsisLabel);
    importExport_->setItems([this] {
        H::ImportExportActions actions;
        actions.importFromFile = [this] { H::importPresetFromFile(store_); };
        actions.importFromClipboard = [this] {
            // The clipboard is read when the action runs, not when the menu is built.
            H::importPresetFromClipboard(store_, QGuiApplication::clipboard()->text().toStdString());
        };
        actions.exportEqualizerAPOFile = [this] { H::exportEqualizerAPOFile(store_); };
        actions.exportJSONFile = [this] { H::exportJSONFile(store_); };
        actions.copyEqualizerAPOText = [this] {
            // Without a text to copy, the clipboard keeps what it held.
            if (auto text = H::copyEqualizerAPOText(store_)) {
                QClipboard* clipboard = QGuiApplication::clipboard();
                clipboard->clear();
                clipboard->setText(QString::fromStdString(*text));
            }
        };
        return H::importExportMenuItems(store_, local_, actions);
    });
    group->items = {presetPill_, library_, importExport_};
    // The preset pill is the one item that narrows, since its name can be elided; layoutRow counts
    // on this through minimumWidth.
    group->flexible = presetPill_;

    power_ = headerButton(this);
    power_->setObjectName("eqPowerButton");
    QObject::connect(power_, &QAbstractButton::clicked, this, [this] { eqActiveToggleAction(store_); });
    mixer_ = headerButton(this);
    QObject::connect(mixer_, &QAbstractButton::clicked, this, [this] {
        // Tested at the click, because the callback can be replaced or removed after this
        // connection is made.
        if (openMixer_) openMixer_();
    });
    pin_ = headerButton(this);
    QObject::connect(pin_, &QAbstractButton::clicked, this,
                     [this] { store_.setEQWindowPinned(!store_.isEQWindowPinned()); });
    settings_ = headerButton(this);
    QObject::connect(settings_, &QAbstractButton::clicked, this, [this] {
        if (openSettings_) openSettings_(SettingsTab::general);
    });
    setFixedHeight(rowHeight);
    bridge_ = std::make_unique<EQStoreBridge>(store.notifier());
    QObject::connect(bridge_.get(), &EQStoreBridge::changed, this, [this] { refresh(); });
    // Has to come last: it hides the mixer and settings buttons, which have no callback yet, and
    // runs the first refresh, which touches the widgets and the group's items created above.
    setCallbacks(nullptr, nullptr, nullptr);
}

EditorHeaderBar::~EditorHeaderBar() = default;

ThemePalette EditorHeaderBar::palette() const { return {scheme_, store_.themeMode(), reduceTransparency_}; }

// The scheme and the transparency setting are among the values refresh compares, so passing the
// same ones again redraws nothing.
void EditorHeaderBar::setColorScheme(ColorScheme scheme, bool reduceTransparency) {
    scheme_ = scheme;
    reduceTransparency_ = reduceTransparency;
    refresh();
}

void EditorHeaderBar::setCallbacks(std::function<void()> openMixer, std::function<void(SettingsTab)> openSettings,
                                   std::function<void()> openAutoScenes) {
    openMixer_ = std::move(openMixer);
    openSettings_ = std::move(openSettings);
    openAutoScenes_ = std::move(openAutoScenes);
    // Set before refresh, because layoutRow skips hidden buttons. Swapping one callback for
    // another changes no visible value, so refresh may then return early; the click handlers read
    // the new callback anyway.
    mixer_->setVisible(bool(openMixer_));
    settings_->setVisible(bool(openSettings_));
    refresh();
}

void EditorHeaderBar::setCompareGroup(QWidget* group) {
    // Null is allowed: the row is then laid out without the group, and the focus order runs from
    // the import menu straight to the power button.
    compare_ = group;
    if (group) group->setParent(this);
    // Tab follows the row from left to right; the group, made elsewhere, would come last.
    std::vector<QWidget*> order{device_, presetPill_, library_, importExport_};
    if (group)
        for (QWidget* w : group->findChildren<QWidget*>())
            if (w->focusPolicy() & Qt::TabFocus) order.push_back(w);
    order.insert(order.end(), {power_, mixer_, pin_, settings_});
    // Each call puts the second widget right after the first, so the pairs have to be linked from
    // left to right for the chain to hold.
    for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    layoutRow();
}

void EditorHeaderBar::refresh() {
    const ThemePalette pal = palette();
    const AppLanguage lang = store_.language();
    // Store notices come for every field; the row redraws only when what it shows changed.
    HeaderInputs inputs{H::engineTileTooltip(store_), engineStatusColor(store_.engineState(), pal), H::sceneBadgeText(store_),
                        store_.outputDeviceSymbolName(), store_.currentDeviceName(), H::outputDeviceTooltip(store_),
                        store_.activePresetDisplayName(), store_.autoDeviceProfiles(), isEQAudiblyActive(store_),
                        store_.isEQWindowPinned(), store_.themeMode(), lang, scheme_, reduceTransparency_,
                        bool(openMixer_), bool(openSettings_)};
    // Equal values return before any widget is touched, so a change outside this set does not
    // reach the row by itself. The stored set is empty on the first call and after a language
    // change, which lets those through.
    if (shownInputs_ && *shownInputs_ == inputs) return;
    shownInputs_ = std::move(inputs);
    // The members are held as plain widgets because their classes are local to this code. The
    // casts here rely on the constructor having created exactly these types.
    auto* tile = static_cast<StatusTile*>(status_);
    tile->palette = pal;
    tile->dot = engineStatusColor(store_.engineState(), pal);
    tile->setToolTip(QString::fromStdString(H::engineTileTooltip(store_)));
    tile->update();
    auto* scene = static_cast<SceneBadge*>(scene_);
    const auto badge = H::sceneBadgeText(store_);
    scene->palette = pal;
    scene->badge = badge ? QString::fromStdString(*badge) : QString();
    scene->setToolTip(text(L10nKey::appSceneActiveTooltip, lang));
    // Hiding the badge also takes it out of the row and changes the gap after the status tile,
    // which the layoutRow call at the end picks up.
    scene->setVisible(badge.has_value());
    scene->update();

    auto* device = static_cast<DeviceLabel*>(deviceLabel_);
    device->palette = pal;
    device->symbol = store_.outputDeviceSymbolName();
    device->name = QString::fromStdString(store_.currentDeviceName());
    const auto hiRes = H::hiResBadge(store_);
    device->badge = hiRes ? QString::fromStdString(*hiRes) : QString();
    // The name and badge set the label's width, so the size hint has changed along with the
    // picture.
    device->updateGeometry();
    device->update();
    device_->setBackground(pal.raisedFill());
    device_->setBorder(pal.controlStroke());
    device_->setUseLiquidGlass(pal.usesGlassMaterial());
    device_->setAccessibilityLabel(L10n::tr(L10nKey::deviceSelectorTooltip, lang));
    device_->setToolTip(QString::fromStdString(H::outputDeviceTooltip(store_)));

    auto* group = static_cast<GroupSurface*>(presetGroup_);
    group->palette = pal;
    auto* preset = static_cast<PresetLabel*>(presetLabel_);
    preset->palette = pal;
    preset->name = QString::fromStdString(store_.activePresetDisplayName());
    preset->autoProfiles = store_.autoDeviceProfiles();
    preset->updateGeometry();
    preset->update();
    presetPill_->setAccessibilityLabel(L10n::tr(L10nKey::presetMenuPrefix, lang));
    presetPill_->setToolTip(preset->name);
    library_->setLook(libraryLook(pal));
    setAccessibleNameIfChanged(*library_, text(L10nKey::autoEQLibraryButton, lang));
    library_->setToolTip(text(L10nKey::autoEQLibraryButton, lang) + " \u2014 " +
                         text(L10nKey::autoEQLibrarySubtitle, lang) + " (" + shortcutText("Ctrl+L") + ")");
    static_cast<EllipsisLabel*>(importExport_->label())->palette = pal;
    importExport_->setAccessibilityLabel(L10n::tr(L10nKey::importExportMenu, lang));
    importExport_->setToolTip(text(L10nKey::importExportMenu, lang));

    // Look, text and toggle state all follow whether the equalizer is heard, so they cannot
    // disagree with each other.
    const bool audible = isEQAudiblyActive(store_);
    power_->setLook(powerLook(pal, audible, text(audible ? L10nKey::eqOn : L10nKey::eqOff, lang)));
    power_->setToolTip(text(L10nKey::eqToggleTooltip, lang));
    // The name stays the same in both states; the description and the toggle state tell assistive
    // tools whether it is on.
    setAccessibleNameIfChanged(*power_, text(L10nKey::eqToggleTooltip, lang));
    setAccessibleDescriptionIfChanged(*power_, text(audible ? L10nKey::eqOn : L10nKey::eqOff, lang));
    setAccessibleToggleState(*power_, audible);
    mixer_->setLook(tileLook(pal, "slider.vertical.3", 11, false));
    mixer_->setToolTip(text(L10nKey::openMixerTooltip, lang));
    setAccessibleNameIfChanged(*mixer_, text(L10nKey::openMixerButton, lang));
    const bool pinned = store_.isEQWindowPinned();
    pin_->setLook(tileLook(pal, pinned ? "pin.fill" : "pin", 10.5, pinned));
    // Names what a click will do, so a pinned window shows the unpin text. The accessible name is
    // taken from it and changes along.
    pin_->setToolTip(text(pinned ? L10nKey::unpinWindowTooltip : L10nKey::pinWindowTooltip, lang));
    setAccessibleNameIfChanged(*pin_, pin_->toolTip());
    setAccessibleToggleState(*pin_, pinned);
    settings_->setLook(tileLook(pal, "gearshape.fill", 10.5, false));
    settings_->setToolTip(text(L10nKey::settingsMenuItem, lang) + " (" + shortcutText("Ctrl+,") + ")");
    setAccessibleNameIfChanged(*settings_, text(L10nKey::settingsMenuItem, lang));
    // New texts change the size hints while the bar's own size stays the same, so no resize event
    // would place the items again.
    layoutRow();
}

QSize EditorHeaderBar::sizeHint() const { return {860, rowHeight}; }
// A least width of zero keeps the row from holding the window open; layoutRow narrows the names
// instead.
QSize EditorHeaderBar::minimumSizeHint() const { return {0, rowHeight}; }

void EditorHeaderBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The key names in the tooltips come from the toolkit's translation, loaded for a new language.
    if (event->type() == QEvent::LanguageChange) {
        // The app language may be unchanged when this event arrives, and refresh would then find
        // equal values and leave the old key names in the tooltips.
        shownInputs_.reset();
        refresh();
    }
}

void EditorHeaderBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutRow();
}

// Everything at its ideal width, the free width in the space; when short, the device pill's
// name gives first (down to 42 points), then the preset name (down to 68).
void EditorHeaderBar::layoutRow() {
    auto* group = static_cast<GroupSurface*>(presetGroup_);
    auto* device = static_cast<DeviceLabel*>(deviceLabel_);
    struct Item {
        QWidget* widget;
        // The room taken in the row, which for the status tile is less than the width it is drawn
        // at.
        double width;
        int y;
        int height;
        /// The room before the next item.
        int gap = rowSpacing;
    };
    std::vector<Item> left, right;
    // Integer division gives 1: a 26-point item has one point above it and two below.
    const int groupY = (rowHeight - groupHeight) / 2;
    // Hidden, not invisible: the row is laid out before its window is first shown.
    const bool scene = !scene_->isHidden();
    // The tile and the badge form a cluster 5 apart; without the badge the device pill follows
    // after the usual 6.
    left.push_back({status_, tileSize, 0, tileWithDot, scene ? clusterSpacing : rowSpacing});
    if (scene) left.push_back({scene_, double(scene_->sizeHint().width()), (rowHeight - 19) / 2, 19});
    double deviceWidth = device_->sizeHint().width();
    // Takes off only what the label can give, so anything the pill adds around its label is kept.
    // A label of 193 with a minimum of 85 can give 108.
    const double deviceMin = deviceWidth - (device->sizeHint().width() - device->minimumSizeHint().width());
    left.push_back({device_, deviceWidth, groupY, groupHeight});
    double groupWidth = group->idealWidth();
    left.push_back({presetGroup_, groupWidth, groupY, groupHeight});
    if (compare_) right.push_back({compare_, double(compare_->sizeHint().width()), groupY, groupHeight});
    right.push_back({power_, double(power_->sizeHint().width()), groupY, groupHeight});
    for (DrawnButton* b : {mixer_, pin_, settings_})
        if (!b->isHidden()) right.push_back({b, double(groupHeight), groupY, groupHeight, windowButtonSpacing});
    // The last item ends at the bar's right edge. The list is never empty here, because the power
    // button is always added.
    right.back().gap = 0;

    auto total = [&] {
        // These 8 points and the 6-point gap after the preset group keep the two halves 14 apart
        // when the row just fits.
        double w = 2 + rowSpacing;
        for (const auto& i : left) w += i.width + i.gap;
        for (const auto& i : right) w += i.width + i.gap;
        return w;
    };
    double excess = total() - width();
    if (excess > 0) {
        const double give = std::min(excess, deviceWidth - deviceMin);
        // The device pill is second to last and the preset group last, so this indexing depends on
        // the order of the pushes above. If 70 are missing and the device can give 50, the group
        // gives the other 20.
        left[left.size() - 2].width -= give;
        excess -= give;
    }
    if (excess > 0) left.back().width -= std::min(excess, groupWidth - group->minimumWidth());
    double x = 0;
    for (const auto& i : left) {
        // Drawn 29 wide but counted as 26, so the dot reaches into the gap and the next item does
        // not move.
        const double shown = i.widget == status_ ? tileWithDot : i.width;
        i.widget->setGeometry(int(std::lround(x)), i.y, int(std::lround(shown)), i.height);
        x += i.width + i.gap;
    }
    // The power button keeps the row's spacing to the window buttons, which sit 4 apart.
    double r = width();
    for (auto it = right.rbegin(); it != right.rend(); ++it) {
        r -= it->width;
        it->widget->setGeometry(int(std::lround(r)), it->y, int(std::lround(it->width)), it->height);
        // A gap belongs to the item on its left, hence the look ahead in the reversed walk. In a
        // bar 860 wide with all window buttons shown, settings starts at 834, pin at 804 and mixer
        // at 774, and the power button ends at 768.
        if (std::next(it) != right.rend()) r -= std::next(it)->gap;
    }
    // Comes after the loop that sets the group's geometry, since the items are fitted to its new
    // width.
    group->place();
}

} // namespace tavrix
