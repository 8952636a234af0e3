/*
 * Builds the settings card that ties applications to presets. The constructor makes the fixed
 * parts, while the badge, the recommendation and the rule rows are filled by rebuild. Controls
 * write to the store and don't touch the rows; the store's notifier then reports the changed
 * field, scheduleRebuild folds several reports into one, and rebuild makes a new section value and
 * replaces the rows if it differs from the last. That value, section_, is also what the
 * recommendation button and the add menu read, so they act on what the card was last built from.
 */
#include "TavrixUI/Settings/AppScenesCard.hpp"

#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "Platform/Dispatch/Queue.hpp"
#include "TavrixUI/Common/GlassMenuPill.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Common/SymbolCatalog.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Settings/Model/SettingsViewModel.hpp"
#include "TavrixUI/Settings/SettingsEnvironment.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace tavrix {

namespace {

// A disc in the palette's green. It keeps a reference to the palette and reads the colour at each
// paint, so a repaint is enough after a colour change, but the palette has to outlive the widget.
class Dot final : public QWidget {
public:
    Dot(const ThemePalette& look, double side, QWidget* parent = nullptr) : QWidget(parent), look_(look) {
        // Rounds up to whole pixels, and the disc fills the widget: a side of 5.5 gives a widget
        // of 6 by 6 and a disc 6 wide, the same as a side of 6.
        setFixedSize(int(std::ceil(side)), int(std::ceil(side)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(look_.accentGreen()));
        p.drawEllipse(QRectF(rect()));
    }

private:
    const ThemePalette& look_;
};

/// The application's bundle icon in 18 points, else the generic application symbol.
class AppIconView final : public QWidget {
public:
    // A null image is a valid argument and means that the generic symbol is painted.
    AppIconView(const ThemePalette& look, QImage icon, QWidget* parent = nullptr)
        : QWidget(parent), look_(look), icon_(std::move(icon)) {
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The icon is stretched to the widget whatever its own size, and without smoothing a large
        // one would look ragged.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!icon_.isNull()) {
            p.drawImage(QRectF(rect()), icon_);
            return;
        }
        // A symbol of 12 with 3 left free on either side fills the 18: 3 + 12 + 3.
        SymbolCatalog::paint(p, QRectF(3, 3, 12, 12), "app.fill", toQColor(look_.labelInk()));
    }

private:
    const ThemePalette& look_;
    QImage icon_;
};

// Tells whether the card shows anything that comes from the field `f`. Fields are compared by
// address, so it is the very member of this store that counts, not its name or value. A field that
// the card begins to read has to join this list, or its changes will not lead to a rebuild.
bool readsSceneFields(const EQStore& s, const PublishedField& f) {
    const PublishedField* fields[] = {&s.appSceneRules,         &s.autoAppScenesEnabled,    &s.activeAutoSceneAppKey,
                                      &s.activeAutoSceneAppName, &s.activeAutoScenePresetID, &s.presets,
                                      &s.activePresetID,         &s.audioApps,               &s.mixerRules,
                                      &s.language};
    for (const PublishedField* candidate : fields)
        if (candidate == &f) return true;
    return false;
}

} // namespace

// Builds from top to bottom and leaves what depends on the rules empty or unset until the rebuild
// at the end, which needs every widget made before it.
AppScenesCard::AppScenesCard(const SettingsContext& context, SettingsPage& page, QWidget* parent)
    : QWidget(parent), c_(context) {
    // The anchor is passed with its length, so the name doesn't rely on a null after its last
    // character.
    setObjectName(QString::fromLatin1(SettingsViewModel::autoScenesAnchor.data(),
                                      qsizetype(SettingsViewModel::autoScenesAnchor.size())));
    const ThemePalette& look = c_.look;
    EQStore& store = c_.store;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    card_ = new SectionCard(look, "sparkles.tv", c_.text(L10nKey::appSceneSectionTitle),
                            PaletteRole([](const ThemePalette& p) { return p.accentBlue(); }), this);
    outer->addWidget(card_);

    auto* enable = boundToggle(c_, page, SettingsSwitch::autoAppScenes, QFont::DemiBold);
    // The badge is made without text; rebuild sets the text and shows or hides the badge.
    auto* badge = new RoundedPanel(look, -1, [](const ThemePalette& p) { return p.accentBlue().opacity(0.14); }, nullptr,
                                   0.8, {7, 2, 7, 2});
    badge->setObjectName("activeSceneBadge");
    auto* badgeRow = new QHBoxLayout;
    badge->column()->addLayout(badgeRow);
    badgeRow->setSpacing(4);
    badgeRow->addWidget(new Dot(look, 5.5, badge), 0, Qt::AlignVCenter);
    badgeText_ = new SettingsText(look, {}, 9.5, QFont::DemiBold, [](const ThemePalette& p) { return p.accentBlue(); },
                                  false, badge);
    badgeRow->addWidget(badgeText_);
    badge_ = badge;
    auto* enableRow = settingsRow({enable}, true, 8);
    enableRow->addWidget(badge_);
    card_->addRow(enableRow);
    card_->addRow(caption(c_, L10nKey::appSceneSectionSubtitle));

    auto* box = new RoundedPanel(look, 8, [](const ThemePalette& p) { return p.accentViolet().opacity(0.1); },
                                 [](const ThemePalette& p) { return p.accentViolet().opacity(0.28); }, 0.8, {10, 7, 10, 7});
    box->setObjectName("recommendedBox");
    auto* boxRow = new QHBoxLayout;
    box->column()->addLayout(boxRow);
    boxRow->setSpacing(8);
    boxRow->addWidget(new SymbolView(look, "wand.and.stars", 11, [](const ThemePalette& p) { return p.accentViolet(); }, box));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // `look` is itself a reference, so capturing it by reference reaches the context's palette and
    // not a local that ends with the constructor. The same holds for `store` in the handlers
    // below.
    texts->addWidget(new SettingsText(look, c_.text(L10nKey::appSceneRecommendedTitle), 10.5, QFont::DemiBold,
                                      [&look](const ThemePalette&) { return look.headingInk(); }, false, box));
    summary_ = new SettingsText(look, {}, 9.5, QFont::Normal, mutedInk(), true, box);
    texts->addWidget(summary_);
    boxRow->addLayout(texts, 1);
    boxRow->addSpacing(4);
    auto* apply = settingsButton(look,
                                 SettingsButtonFace::of(SettingsButtonFace::Style::capsule, "",
                                                        c_.text(L10nKey::appSceneApplyRecommendedButton), 10, QFont::Bold)
                                     .filled([](const ThemePalette& p) { return p.accentViolet(); })
                                     .padded(9.5, 4.5),
                                 box);
    apply->setObjectName("applyRecommendedButton");
    // Reads section_ at the click, so it applies the map of the latest rebuild and not the one
    // that existed when the button was made.
    QObject::connect(apply, &QAbstractButton::clicked, [this, &store] { store.applyRecommendedAppScenes(section_.applyMap); });
    boxRow->addWidget(apply);
    recommended_ = box;
    card_->addRow(recommended_);
    card_->addRow(separator(c_));

    // The rule rows get a container and layout of their own, so rebuildRows can empty that layout
    // without touching the rest of the card.
    rows_ = new QWidget(card_);
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(6);
    card_->addRow(rows_);
    emptyHint_ = new SettingsText(look, c_.text(L10nKey::appSceneEmptyHint), 10.5, QFont::Normal, mutedInk(), true, card_);
    emptyHint_->setObjectName("appSceneEmptyHint");
    emptyHint_->setContentsMargins(0, 4, 0, 4);
    card_->addRow(emptyHint_);

    addRule_ = new GlassMenuPill(card_);
    addRule_->setObjectName("addRulePill");
    addRule_->setBackground(look.raisedFill());
    addRule_->setBorder(look.controlStroke());
    addRule_->setCornerRadius(7);
    addRule_->setUseLiquidGlass(false);
    addRule_->setAccessibilityLabel(L10n::tr(L10nKey::appSceneAddRuleButton, store.language()));
    // The menu environment is optional; without one the pill keeps what it has.
    if (c_.env.menus) addRule_->setEnvironment(c_.env.menus);
    auto* pillLabel = new QWidget;
    auto* pillRow = new QHBoxLayout(pillLabel);
    pillRow->setContentsMargins(9, 4, 9, 4);
    pillRow->setSpacing(4);
    pillRow->addWidget(new SymbolView(look, "plus.circle.fill", 10.5, [](const ThemePalette& p) { return p.accentBlue(); }));
    pillRow->addWidget(new SettingsText(look, c_.text(L10nKey::appSceneAddRuleButton), 10.5, QFont::DemiBold,
                                        [&look](const ThemePalette&) { return look.headingInk(); }));
    addRule_->setLabel(pillLabel);
    // The pill gets a function rather than a list, so the suggestions are those in section_ when
    // it is called. Choosing an application by hand starts in the environment's folder, or in none
    // if the environment doesn't provide the function.
    addRule_->setItems([this, &store] {
        SettingsEnvironment& env = c_.env;
        return appSceneAddRuleMenuItems(store, section_.suggestions, [&store, &env](const std::string& presetID) {
            addSceneRuleFromApplicationPicker(store, env.applicationsFolder ? env.applicationsFolder() : std::nullopt,
                                              presetID);
        });
    });
    auto* clearAll = settingsButton(
        look,
        SettingsButtonFace::of(SettingsButtonFace::Style::plain, "", c_.text(L10nKey::resetAll), 10.5, QFont::Medium)
            .inked([](const ThemePalette&) { return StandardColors::red.opacity(0.88); })
            .padded(6, 3),
        card_);
    clearAll->setObjectName("clearAllRulesButton");
    QObject::connect(clearAll, &QAbstractButton::clicked, [&store] { store.clearAllAppSceneRules(); });
    clearAll_ = clearAll;
    auto* bar = settingsRow({addRule_}, true, 8);
    bar->addWidget(clearAll_);
    card_->addRow(bar);

    page.onRefresh([this] {
        // The pill takes colours, not roles.
        addRule_->setBackground(c_.look.raisedFill());
        addRule_->setBorder(c_.look.controlStroke());
    });

    // The subscription holds the card weakly: once lifetime_ has gone with the card, lock() yields
    // nothing and a late report is dropped instead of reaching a dead object.
    std::weak_ptr<AppScenesCard*> weak = lifetime_;
    token_ = store.notifier().subscribe([weak, &store](const PublishedField& field) {
        if (auto self = weak.lock(); self && readsSceneFields(store, field)) (*self)->scheduleRebuild();
    });
    // The first build runs directly, not through the queue, so the card has its content when the
    // constructor returns.
    rebuild();
}

// Ends the reports from the store. A rebuild that is already queued can't be called back, but it
// holds the card weakly and does nothing once lifetime_ is gone.
AppScenesCard::~AppScenesCard() { c_.store.notifier().unsubscribe(token_); }

// Folds a burst of changes into one rebuild: if three fields change in a row, the first call
// queues the work and the other two return at the flag. The work runs later on the main queue, so
// it sees the store after all three changes.
void AppScenesCard::scheduleRebuild() {
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    std::weak_ptr<AppScenesCard*> weak = lifetime_;
    dispatch::Queue::main().async([weak] {
        if (auto self = weak.lock()) (*self)->rebuild();
    });
}

void AppScenesCard::rebuild() {
    // Cleared before the store is read, so that a change reported during the rebuild queues
    // another one instead of being lost.
    rebuildQueued_ = false;
    EQStore& store = c_.store;
    // The badge comes straight from the store and is set before the early return below, so it
    // keeps up even when the section has not changed.
    const std::optional<std::string> badge = store.activeAppSceneBadgeText();
    badge_->setVisible(badge.has_value());
    if (badge) badgeText_->setText(QString::fromStdString(*badge));

    AppScenesSection next = makeAppScenesSection(store, c_.env.locateApplication);
    // An equal section leaves the rows alone, which spares a picker the user may have open. built_
    // lets the first run through even if the new section equals the initial one; otherwise the
    // visibility set below would never be applied.
    if (built_ && next == section_) return;
    built_ = true;
    // Has to come before rebuildRows, which reads its rows and preset choices from section_.
    section_ = std::move(next);
    recommended_->setVisible(!section_.suggestions.empty());
    summary_->setText(QString::fromStdString(section_.recommendedSummary));
    rows_->setVisible(!section_.rows.empty());
    emptyHint_->setVisible(section_.rows.empty());
    // Goes by the store's rules and not by the rows shown, as those rules are what the button
    // clears.
    clearAll_->setVisible(!store.appSceneRules().empty());
    rebuildRows();
}

// Throws away the old rows and makes new ones in the section's order. takeAt hands over the layout
// item but not its widget, so the two are disposed of separately.
void AppScenesCard::rebuildRows() {
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater keeps the row alive until control is back in the event loop, so a
            // handler of the row that is still running can finish. Hiding it first keeps the old
            // row from showing among the new ones until then.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const AppSceneRuleRow& row : section_.rows) rowsLayout_->addWidget(makeRow(row));
}

// Makes one rule's row with icon, name, preset picker and remove button, all inside a frame that
// belongs to rows_. The handlers copy the application key, because `row` refers into section_,
// which the next rebuild replaces.
QWidget* AppScenesCard::makeRow(const AppSceneRuleRow& row) {
    const ThemePalette& look = c_.look;
    EQStore& store = c_.store;
    PaletteRole fill = row.isActive ? PaletteRole([](const ThemePalette& p) { return p.accentBlue().opacity(0.1); })
                                    : PaletteRole([](const ThemePalette& p) { return p.controlFill(); });
    auto* frame = new RoundedPanel(look, 7, fill, nullptr, 0.8, {8, 5, 8, 5}, 0, rows_);
    frame->setObjectName(QString::fromStdString("sceneRule:" + row.appKey));
    auto* h = new QHBoxLayout;
    frame->column()->addLayout(h);
    h->setSpacing(8);
    QImage icon;
    // The icon stays null if the rule has no bundle path, the environment can't look icons up, no
    // file is found or the file can't be loaded. In each of these cases the view paints the
    // generic symbol.
    if (row.bundlePath && c_.env.applicationIconPath)
        if (auto file = c_.env.applicationIconPath(*row.bundlePath)) icon.load(QString::fromStdString(*file));
    h->addWidget(new AppIconView(look, icon, frame));
    auto* name = new SettingsText(look, QString::fromStdString(row.displayName), 11,
                                  row.isActive ? QFont::Bold : QFont::Medium,
                                  row.isActive ? PaletteRole([](const ThemePalette& p) { return p.accentBlue(); })
                                               : primaryInk(),
                                  false, frame);
    h->addWidget(name);
    if (row.isActive) h->addWidget(new Dot(look, 6, frame), 0, Qt::AlignVCenter);
    h->addStretch(1);
    h->addSpacing(6);

    auto* picker = new QComboBox(frame);
    picker->setObjectName("scenePresetPicker");
    picker->setFixedWidth(175);
    picker->setFont(uiFont(11));
    int selected = -1;
    for (const ScenePresetChoice& choice : section_.presetChoices) {
        // The count before the item is added is the index it will get: a match on the third choice
        // gives 2. Without a match, -1 remains and leads to the extra item below.
        if (choice.presetID == row.selectedPresetID) selected = picker->count();
        picker->addItem(QString::fromStdString(choice.displayName), QString::fromStdString(choice.presetID));
    }
    // A preset that has gone stays the selection until another is chosen.
    if (selected < 0) {
        selected = picker->count();
        // The id serves as caption and as data here, since the choices hold no display name for
        // it.
        picker->addItem(QString::fromStdString(row.selectedPresetID), QString::fromStdString(row.selectedPresetID));
    }
    picker->setCurrentIndex(selected);
    // activated comes from the user's choice and not from setCurrentIndex, so filling the picker
    // writes nothing to the store. With the frame as context, the connection ends with the row.
    QObject::connect(picker, &QComboBox::activated, frame, [&store, picker, key = row.appKey, selected](int index) {
        // Choosing the shown preset again writes nothing, so a rule whose preset has gone is not
        // stored anew with the same id.
        if (index == selected) return;
        store.setAppSceneRule(key, picker->itemData(index).toString().toStdString());
    });
    h->addWidget(picker);

    auto* remove = settingsButton(
        look, SettingsButtonFace::of(SettingsButtonFace::Style::plain, "xmark.circle.fill", {}, 12, QFont::Normal).inked(mutedInk()),
        frame);
    remove->setObjectName("removeSceneRule");
    remove->setFixedSize(20, 20);
    remove->setToolTip(c_.text(L10nKey::appSceneRemoveRuleTooltip));
    // Passing no preset takes the rule away. The row itself stays until the store reports the
    // change and the rebuild replaces the rows.
    QObject::connect(remove, &QAbstractButton::clicked, [&store, key = row.appKey] { store.setAppSceneRule(key, std::nullopt); });
    h->addWidget(remove);
    return frame;
}

} // namespace tavrix
