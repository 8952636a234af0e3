/*
 * Builds the Controls tab as one page of three cards: global hot keys, volume keys and URL
 * automation. Each card builder runs once, creates its widgets, wires clicks to the view model or
 * the store, and registers a page refresh callback. State comes back through that callback, which
 * reads the store and the view model anew and sets visibility, text and colours. Both chip kinds
 * share one path: settingsChip makes a bare button and setSettingsChipLook gives it a face.
 * Callbacks and connections hold the context, the store and the view model by reference, so these
 * must outlive the page.
 */
#include "TavrixUI/Settings/HotKeysSettingsSection.hpp"

#include "TavrixUI/Common/Model/StandardColors.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/EQStoreBridge.hpp"
#include "TavrixUI/Common/PaintingKit.hpp"
#include "TavrixUI/Common/PaletteColors.hpp"
#include "TavrixUI/Settings/Model/HotKeysViewModel.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace tavrix {

namespace {

// One column step is 122 + 6 = 128. Both values are doubles, so columnsFor divides in floating
// point and cuts to a whole number itself.
constexpr double chipMinWidth = 122, chipGap = 6;

/// A card without a section header: the Controls tab draws its own headers.
RoundedPanel* panel(const ThemePalette& look, int spacing) {
    return new RoundedPanel(look, 10, [](const ThemePalette& p) { return p.panelFill(); },
                            [](const ThemePalette& p) { return p.panelStroke(); }, 0.85, {12, 12, 12, 12}, spacing);
}

// The role ignores the palette handed to it and reads the one captured by reference, so `look`
// must outlive every widget that keeps the role.
PaletteRole heading(const ThemePalette& look) {
    return [&look](const ThemePalette&) { return look.headingInk(); };
}

PaletteRole accent() {
    return [](const ThemePalette& p) { return p.accentBlue(); };
}

// Returns the bare row layout, not a widget: the caller has to add it to its card's column, and
// may append to it first, as volumeKeysCard does with its badge.
QHBoxLayout* cardHeader(const SettingsContext& c, const char* symbol, L10nKey title) {
    return settingsRow({new SymbolView(c.look, symbol, 11.5, accent()),
                        new SettingsText(c.look, c.text(title), 11.5, QFont::Bold, heading(c.look))},
                       true);
}

// Takes the string by value and erases each occurrence of the prefix, wherever it stands, until
// none is found. Every pass must shorten the string for the loop to end, so the prefix has to be
// non-empty.
std::string withoutPrefix(std::string url) {
    for (size_t at; (at = url.find(AppIdentity::urlPrefix)) != std::string::npos;)
        url.erase(at, AppIdentity::urlPrefix.size());
    return url;
}

// Builds one row for each HotKeyAction a single time, then leaves everything that can change to
// the refresh callback at the end. Clicks go to the view model and do not touch the widgets here.
QWidget* hotKeysCard(const SettingsContext& c, SettingsPage& page, HotKeysViewModel& vm) {
    EQStore& store = c.store;
    auto* card = panel(c.look, 8);
    card->setObjectName("hotKeysCard");

    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(new SettingsText(c.look, c.text(L10nKey::hotKeysWindowTitle), 12, QFont::Bold, heading(c.look)));
    titles->addWidget(new SettingsText(c.look, c.text(L10nKey::hotKeysNoAccessibilityNote), 9.5, QFont::Normal, mutedInk(), true));
    auto* reset = settingsButton(c.look,
                                 SettingsButtonFace::of(SettingsButtonFace::Style::bordered, "",
                                                        c.text(L10nKey::hotKeysResetDefaults), 11, QFont::Medium),
                                 card);
    reset->setObjectName("resetHotKeysButton");
    // Connected without a context object, so the connection lives as long as the button, and `vm`
    // has to live at least that long. The other click handlers in these cards follow the same
    // rule.
    QObject::connect(reset, &QAbstractButton::clicked, [&vm] { vm.resetBindings(); });
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(new SymbolView(c.look, "command.square.fill", 12.5, accent()), 0, Qt::AlignVCenter);
    title->addLayout(titles, 1);
    title->addWidget(reset, 0, Qt::AlignVCenter);
    card->column()->addLayout(title);

    auto* master = fieldToggle(c, page, L10nKey::hotKeysEnableToggle, &EQStore::hotKeysEnabled, &EQStore::setHotKeysEnabled);
    card->column()->addLayout(settingsRow({master}, true));

    auto* banner = new RoundedPanel(c.look, 7, [](const ThemePalette& p) { return p.warningFill(); },
                                    [](const ThemePalette& p) { return p.warningStroke(); }, 0.8, {10, 6, 10, 6});
    banner->setObjectName("conflictBanner");
    // Starts empty: the refresh fills it in once the view model has a warning.
    auto* bannerText = new SettingsText(c.look, {}, 10.5, QFont::Medium, primaryInk(), true, banner);
    auto* dismiss = settingsButton(
        c.look, SettingsButtonFace::of(SettingsButtonFace::Style::plain, "xmark", {}, 9, QFont::Bold).inked(mutedInk()), banner);
    dismiss->setFixedSize(18, 18);
    QObject::connect(dismiss, &QAbstractButton::clicked, [&vm] { vm.clearConflictWarning(); });
    auto* bannerRow = settingsRow({new SymbolView(c.look, "exclamationmark.triangle.fill", 11,
                                                  [](const ThemePalette& p) { return p.accentOrange(); }, banner)},
                                  false);
    bannerRow->addWidget(bannerText, 1);
    bannerRow->addWidget(dismiss);
    banner->column()->addLayout(bannerRow);
    card->column()->addWidget(banner);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(5);
    // The widgets of one row that the refresh has to reach, with the action they stand for. The
    // pointers are plain ones and own nothing.
    struct Row {
        HotKeyAction action;
        SettingsToggle* enabled;
        SettingsText* title;
        SymbolView* issue;
        DrawnButton* chip;
    };
    // Shared, because the refresh callback still needs the list after this function has returned,
    // and copying the callback then copies only the pointer.
    auto rowList = std::make_shared<std::vector<Row>>();
    for (HotKeyAction action : json::allCases<HotKeyAction>()) {
        auto* frame = new RoundedPanel(c.look, 8, [](const ThemePalette& p) { return p.controlFill(); },
                                       [](const ThemePalette& p) { return p.panelStroke(); }, 0.7, {10, 5, 10, 5});
        // A string_view need not end in a null character, so its size is passed along with its
        // data. The raw name gives each row its own object name, which does not depend on the
        // language.
        const std::string_view raw = json::toRaw(action);
        frame->setObjectName(QString::fromLatin1("hotKeyRow:") + QString::fromUtf8(raw.data(), qsizetype(raw.size())));
        auto* check = new SettingsToggle(c.look, SettingsToggle::Style::checkbox, {}, 11, QFont::Medium, frame);
        check->setObjectName("bindingEnabled");
        QObject::connect(check, &SettingsToggle::toggledByUser, [&vm, action](bool on) { vm.setBindingEnabled(action, on); });
        // The title is written here in the language of build time; the refresh callback changes
        // only its ink.
        auto* name = new SettingsText(c.look, QString::fromStdString(HotKeysViewModel::actionTitle(action, store.language())),
                                      11.5, QFont::Medium, primaryInk(), true, frame);
        // The box is named by the action its row sets up.
        check->setAccessibleName(name->text());
        auto* issue = new SymbolView(c.look, "exclamationmark.triangle.fill", 10,
                                     [](const ThemePalette& p) { return p.accentOrange(); }, frame);
        issue->setObjectName("bindingIssue");
        auto* chip = settingsChip(SettingsChipShape::shortcut, frame);
        chip->setObjectName("shortcutChip");
        QObject::connect(chip, &QAbstractButton::clicked, [&vm, action] { vm.toggleRecording(action); });
        auto* h = new QHBoxLayout;
        h->setSpacing(10);
        h->addWidget(check, 0, Qt::AlignVCenter);
        h->addWidget(name, 1);
        h->addWidget(issue, 0, Qt::AlignVCenter);
        h->addStretch(0);
        h->addWidget(chip, 0, Qt::AlignVCenter);
        frame->column()->addLayout(h);
        rows->addWidget(frame);
        rowList->push_back({action, check, name, issue, chip});
    }
    card->column()->addLayout(rows);

    // Inside this callback `c` is the palette, not the settings context as in the function around
    // it. The reference binds to the palette itself, so the nested ink role below may capture it
    // by reference too.
    page.onRefresh([&store, &vm, &c = c.look, banner, bannerText, rowList] {
        // The banner follows the warning alone. With no warning the old text stays in the label,
        // unseen because the banner is hidden.
        banner->setVisible(vm.conflictWarning().has_value());
        if (vm.conflictWarning()) bannerText->setText(QString::fromStdString(*vm.conflictWarning()));
        const bool on = store.hotKeysEnabled();
        const AppLanguage lang = store.language();
        for (Row& row : *rowList) {
            const HotKeyBinding binding = store.effectiveBinding(row.action);
            // At most one action can equal the view model's recording action, so at most one chip
            // shows the prompt. With no recording under way, every row takes the ordinary look.
            const bool recording = vm.recordingAction() == row.action;
            // The tick shows the binding's own flag even while the master switch is off. For
            // example, master off with the binding enabled gives a ticked but disabled box and a
            // muted title; switching the master on brings the row back unchanged.
            row.enabled->setValue(binding.enabled);
            row.enabled->setEnabled(on);
            row.title->setRole(on && binding.enabled ? primaryInk() : mutedInk());
            // The iterator is compared with end() from a second call, so the getter must hand out
            // the same container both times, and nothing in between may change it.
            auto error = store.hotKeyRegistrationErrors().find(row.action);
            const bool hasError = error != store.hotKeyRegistrationErrors().end();
            // Two causes raise the icon: a failed registration, or another action holding a
            // conflicting binding. Only the first has a tooltip, with the error code in it; a mere
            // conflict clears the tooltip, so no stale code from an earlier refresh remains.
            row.issue->setVisible(hasError || store.conflictingAction(binding, row.action).has_value());
            row.issue->setToolTip(hasError ? QString::fromStdString(formatLocalized(
                                                 L10nKey::hotKeySystemConflictWithCode, lang,
                                                 L10n::trRaw("hotKeySystemConflictHint", lang).value_or("hotKeySystemConflictHint"),
                                                 int64_t(error->second)))
                                           : QString());
            // Depends on the master switch only, so a shortcut can still be recorded for a row
            // whose own checkbox is off.
            row.chip->setEnabled(on);
            // While recording, the prompt takes the place of the shortcut, and the accent fill
            // with white ink below marks the chip as waiting for keys.
            const QString shown = recording
                                      ? QString::fromStdString(L10n::tr(L10nKey::hotKeysRecordPrompt, lang))
                                      : QString::fromStdString(binding.displayString());
            if (recording)
                setSettingsChipLook(*row.chip, c, SettingsChipShape::shortcut, shown, accent(), accent(),
                                    [](const ThemePalette&) { return PaletteColor::white(); });
            else
                setSettingsChipLook(
                    *row.chip, c, SettingsChipShape::shortcut, shown,
                    [](const ThemePalette& p) { return p.raisedFill(); },
                    [](const ThemePalette& p) { return p.controlStroke(); },
                    [&c](const ThemePalette&) { return c.headingInk(); });
        }
    });
    return card;
}

// What the status strip has to say. `hidden` means interception is off; the other three apply only
// while it is on.
enum class VolumeKeyStatus { hidden, permissionNeeded, tapFailed, trusted };

// The order of the tests sets the priority. Missing permission is reported before a failed tap:
// with interception on, no trust and a failed tap, the result is permissionNeeded. `trusted`
// therefore means that interception is on, permission is there and no tap failure is recorded.
VolumeKeyStatus volumeKeyStatus(const EQStore& s) {
    if (!s.volumeKeyInterceptEnabled()) return VolumeKeyStatus::hidden;
    if (!s.isAccessibilityTrustedForVolumeKeys()) return VolumeKeyStatus::permissionNeeded;
    return s.volumeKeyTapFailed() ? VolumeKeyStatus::tapFailed : VolumeKeyStatus::trusted;
}

// Everything that depends on the permission is worked out as one VolumeKeyStatus in the refresh
// callback, so the badge, strip, button and note cannot contradict each other.
QWidget* volumeKeysCard(const SettingsContext& c, SettingsPage& page) {
    EQStore& store = c.store;
    auto* card = panel(c.look, 7);
    card->setObjectName("volumeKeysCard");
    auto* header = cardHeader(c, "speaker.wave.3.fill", L10nKey::volumeKeysSectionTitle);
    auto* badge = settingsButton(c.look,
                                 SettingsButtonFace::of(SettingsButtonFace::Style::capsule, "",
                                                        c.text(L10nKey::volumeKeysActiveBadge), 9, QFont::Bold)
                                     .padded(6.5, 2)
                                     .filled([](const ThemePalette& p) { return p.accentGreen().opacity(0.15); })
                                     .inked([](const ThemePalette& p) { return p.accentGreen(); }),
                                 card);
    badge->setObjectName("volumeKeysActiveBadge");
    // The badge is a button only for its capsule face. Mouse events pass through it, so it acts as
    // a plain label.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    header->addWidget(badge);
    card->column()->addLayout(header);

    auto* intercept = fieldToggle(c, page, L10nKey::volumeKeysInterceptToggle, &EQStore::volumeKeyInterceptEnabled,
                                  &EQStore::setVolumeKeyInterceptEnabled);
    card->column()->addLayout(settingsRow({intercept}, true));
    card->column()->addWidget(caption(c, L10nKey::volumeKeysInterceptNote));
    auto* hud = fieldToggle(c, page, L10nKey::volumeKeysReplaceHUDToggle, &EQStore::replaceNativeVolumeHUD,
                            &EQStore::setReplaceNativeVolumeHUD, SettingsToggle::Style::checkbox, 11, QFont::Medium);
    card->column()->addLayout(settingsRow({hud}, true));

    // Made without fill or stroke, since both depend on the status and are set on refresh.
    auto* strip = new RoundedPanel(c.look, 7, nullptr, nullptr, 0.75, {8, 5, 8, 5});
    strip->setObjectName("volumeKeysStatusStrip");
    auto* symbol = new SymbolView(c.look, "exclamationmark.triangle.fill", 11, nullptr, strip);
    auto* text = new SettingsText(c.look, {}, 10, QFont::Medium, primaryInk(), true, strip);
    text->setObjectName("volumeKeysStatusText");
    // The face has no caption yet. The callback keeps a copy and derives the captioned face from
    // it on each refresh.
    const SettingsButtonFace actionFace =
        SettingsButtonFace::of(SettingsButtonFace::Style::capsule, "", {}, 10, QFont::DemiBold).padded(8, 3.5);
    auto* action = settingsButton(c.look, actionFace, strip);
    action->setObjectName("volumeKeysStatusButton");
    auto* h = settingsRow({symbol}, false, 8);
    h->addWidget(text, 1);
    h->addSpacing(4);
    h->addWidget(action);
    strip->column()->addLayout(h);
    // This desktop has no settings pane for the permission: a Grant button would do nothing, so
    // a note says so where it would be.
    auto* noPane = new SettingsText(c.look, {}, 10, QFont::Normal, mutedInk(), true, strip);
    noPane->setObjectName("volumeKeysNoSettingsPane");
    strip->column()->addWidget(noPane);
    card->column()->addWidget(strip);
    // The button is shown only for a failed tap. It makes the same store call as showing the tab
    // does, and any change becomes visible with the next refresh.
    QObject::connect(action, &QAbstractButton::clicked, [&store] { store.refreshAccessibilityTrust(); });

    page.onRefresh([&c, &store, hud, badge, strip, symbol, text, action, actionFace, noPane] {
        // The replacement HUD option can be changed only while interception is on; its stored
        // value is left alone here.
        hud->setEnabled(store.volumeKeyInterceptEnabled());
        const VolumeKeyStatus status = volumeKeyStatus(store);
        badge->setVisible(status == VolumeKeyStatus::trusted);
        strip->setVisible(status != VolumeKeyStatus::hidden);
        const bool trusted = status == VolumeKeyStatus::trusted;
        // The two lambdas have different types, so each is wrapped in a PaletteRole to give the
        // conditional one common type. The same holds for the choices below.
        strip->setFill(trusted ? PaletteRole([](const ThemePalette&) { return StandardColors::green.withAlpha(0.12); })
                               : PaletteRole([](const ThemePalette& p) { return p.warningFill(); }));
        strip->setStroke(trusted ? PaletteRole([](const ThemePalette&) { return StandardColors::green.withAlpha(0.28); })
                                 : PaletteRole([](const ThemePalette& p) { return p.warningStroke(); }));
        symbol->setSymbol(trusted ? "checkmark.shield.fill" : "exclamationmark.triangle.fill");
        symbol->setRole(trusted ? PaletteRole([](const ThemePalette& p) { return p.accentGreen(); })
                                : PaletteRole([](const ThemePalette& p) { return p.accentOrange(); }));
        text->setRole(trusted ? PaletteRole([](const ThemePalette& p) { return p.accentGreen(); }) : primaryInk());
        // For `hidden` this falls through to the permission text, which nobody sees because the
        // strip is hidden as a whole.
        text->setText(c.text(trusted ? L10nKey::volumeKeysTrustedStatus
                             : status == VolumeKeyStatus::tapFailed ? L10nKey::volumeKeysTapFailed
                                                                    : L10nKey::volumeKeysPermissionNeeded));
        // The retry button and the note further down belong to different statuses, so they never
        // show together; when trusted, neither does.
        action->setVisible(status == VolumeKeyStatus::tapFailed);
        setSettingsButtonFace(*action, c.look, actionFace.showing("", c.text(L10nKey::volumeKeysRetryTap)));
        noPane->setVisible(status == VolumeKeyStatus::permissionNeeded);
        noPane->setText(c.text(L10nKey::volumeKeysNoSettingsPane));
    });
    return card;
}

// Shows the example URLs as chips that copy their URL when clicked. The view model remembers which
// URL was copied, and the refresh turns that into the chip's look.
QWidget* automationCard(const SettingsContext& c, SettingsPage& page, HotKeysViewModel& vm) {
    EQStore& store = c.store;
    auto* card = panel(c.look, 7);
    card->setObjectName("urlAutomationCard");
    card->column()->addLayout(cardHeader(c, "link.circle.fill", L10nKey::hotKeysURLSchemeHeader));
    auto* allow = fieldToggle(c, page, L10nKey::urlAutomationEnableToggle, &EQStore::allowExternalURLAutomation,
                              &EQStore::setAllowExternalURLAutomation);
    card->column()->addLayout(settingsRow({allow}, true));
    card->column()->addWidget(caption(c, L10nKey::urlAutomationSecurityNote));
    auto* grid = new ChipGrid(card);
    grid->setObjectName("urlChipGrid");
    // Pairs each chip with its full URL, because the chip shows only the shortened form and the
    // refresh compares whole URLs. It is shared so that it outlives this function.
    auto chips = std::make_shared<std::vector<std::pair<std::string, DrawnButton*>>>();
    for (const std::string& url : automationURLExamples()) {
        auto* chip = settingsChip(SettingsChipShape::capsule, grid);
        chip->setObjectName(QString::fromStdString("urlChip:" + url));
        chip->setToolTip(QString::fromStdString(url));
        // The URL is captured by value: the loop variable refers into a temporary list that is
        // gone after the loop.
        QObject::connect(chip, &QAbstractButton::clicked, [&vm, url] { vm.copyURL(url); });
        grid->addChip(chip);
        chips->emplace_back(url, chip);
    }
    card->column()->addWidget(grid);
    page.onRefresh([&c, &store, &vm, chips] {
        for (auto& [url, chip] : *chips) {
            // Copied wins over available. With automation off, the open-eq chip is blue and the
            // mic-lock chip muted, yet either turns green with the copied text once its URL is the
            // copied one. A muted chip is not disabled, so clicking it still copies.
            const bool copied = vm.copiedURL() == url;
            const bool available = isAlwaysAvailableURL(url) || store.allowExternalURLAutomation();
            const QString shown =
                copied ? c.text(L10nKey::diagnosticsCopied) : QString::fromStdString(withoutPrefix(url));
            const auto shape = SettingsChipShape::capsule;
            if (copied)
                setSettingsChipLook(
                    *chip, c.look, shape, shown, [](const ThemePalette& p) { return p.accentGreen(); },
                    nullptr, [](const ThemePalette& p) { return p.onAccentForeground(); });
            else if (available)
                setSettingsChipLook(
                    *chip, c.look, shape, shown,
                    [](const ThemePalette& p) { return p.accentBlue().opacity(0.14); }, nullptr, accent());
            else
                setSettingsChipLook(
                    *chip, c.look, shape, shown, [](const ThemePalette& p) { return p.controlFill(); },
                    nullptr, mutedInk());
        }
    });
    return card;
}

} // namespace

// Chips.

DrawnButton* settingsChip(SettingsChipShape shape, QWidget* parent) {
    // The chip comes back without a look, so the caller must give it one through
    // setSettingsChipLook; the cards here do so in their refresh callbacks. A shortcut chip keeps
    // the width of its hint, while a capsule may be stretched to the cell ChipGrid gives it.
    auto* chip = new DrawnButton(parent);
    chip->setFocusPolicy(kSettingsFocusPolicy);
    chip->setSizePolicy(shape == SettingsChipShape::shortcut ? QSizePolicy::Fixed : QSizePolicy::Preferred,
                        QSizePolicy::Fixed);
    return chip;
}

// Stores a recipe rather than a finished look: the roles are asked for their colours each time the
// look is made, so a palette change shows without a new call. The palette is held by reference and
// must outlive the chip; text and roles are kept by value.
void setSettingsChipLook(DrawnButton& chip, const ThemePalette& look, SettingsChipShape shape,
                         const QString& text, PaletteRole fill, PaletteRole stroke, PaletteRole ink) {
    chip.setLookMaker(
        [&look, shape, text, fill = std::move(fill), stroke = std::move(stroke), ink = std::move(ink)] {
            const bool shortcut = shape == SettingsChipShape::shortcut;
            const QFont font = shortcut ? uiMonoFont(11, QFont::DemiBold) : uiMonoFont(9.5, QFont::Medium);
            // A capsule's ends are as round as half the chip's height, on the shape inside the outline.
            const double capsuleRadius = std::ceil(QFontMetricsF(font).height() + 8) / 2;
            ButtonLook l =
                ButtonLook::labelled(text, font).padded(shortcut ? 10 : 7, 4, shortcut ? 6 : capsuleRadius);
            // A null role is allowed: fill and outline become clear, and the ink falls back to the
            // palette's primary ink.
            l.fill = fill ? fill(look) : PaletteColor::clear();
            l.stroke = stroke ? stroke(look) : PaletteColor::clear();
            l.strokeWidth = 0.9;
            l.tracedOutline = true;
            l.ink = ink ? ink(look) : look.primaryInk();
            // Pressing leaves the fill as it is; the disabled colours are derived from the ones
            // just set, so these lines have to come after them.
            l.pressedFill = l.fill;
            l.disabledFill = l.fill.opacity(0.45);
            l.disabledStroke = l.stroke.opacity(0.45);
            l.disabledInk = l.ink.opacity(0.45);
            // The shortcut shrinks to 0.86 of its size before it is cut.
            if (shortcut) {
                l.minimumScale = 0.86;
                // Keeps short shortcuts from giving narrow chips, so the chips of neighbouring
                // rows line up better. Capsules get their width from the grid instead.
                l.minimumWidth = 96;
            }
            l.spread = true;
            return l;
        });
}

// The height depends on how many columns fit, so the size policy announces height-for-width and
// layouts ask heightForWidth for the real height.
ChipGrid::ChipGrid(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The grid becomes the chip's Qt parent and so deletes it. Adding only reports a new size hint;
// positions are set in resizeEvent, so add the chips before the grid is laid out.
void ChipGrid::addChip(QWidget* chip) {
    chip->setParent(this);
    chips_.push_back(chip);
    updateGeometry();
}

// n columns need n * 122 + (n - 1) * 6, and adding one more gap to the width turns that into n
// steps of 128. A width of 250 gives 256 / 128 = 2 columns, 249 gives 1.99 and so 1. The lower
// bound of 1 keeps narrow or zero widths from causing a division by zero in the callers.
int ChipGrid::columnsFor(int width) { return std::max(1, int((width + chipGap) / (chipMinWidth + chipGap))); }

// Rows are rounded up: 8 chips in 3 columns give (8 + 2) / 3 = 3 rows, hence three chip heights
// and two gaps of 6. The first chip's height stands for all, so the chips should share one font
// and padding. An empty grid returns 0 before that first chip is read.
int ChipGrid::heightForWidth(int width) const {
    if (chips_.empty()) return 0;
    const int columns = columnsFor(width);
    const int rows = int((chips_.size() + size_t(columns) - 1) / size_t(columns));
    const int chipH = chips_.front()->sizeHint().height();
    return rows * chipH + (rows - 1) * int(chipGap);
}

// The preferred width is exactly three columns: 3 * 122 + 2 * 6 = 378.
QSize ChipGrid::sizeHint() const { return {int(chipMinWidth * 3 + chipGap * 2), heightForWidth(int(chipMinWidth * 3 + chipGap * 2))}; }
// At the minimum width one column remains, so the minimum height is that of all chips stacked: for
// 8 chips, eight heights plus 42 of gaps.
QSize ChipGrid::minimumSizeHint() const { return {int(chipMinWidth), heightForWidth(int(chipMinWidth))}; }

// Uses the same column count and first-chip height as heightForWidth; the two must stay in step,
// or rows would be cut off or leave empty space. Chips fill row by row, and the width left over is
// shared equally. At 400 wide there are 3 columns of (400 - 12) / 3 = 129.33, so the chip at index
// 4 sits in column 1, row 1, at x = 135.33 before rounding.
void ChipGrid::resizeEvent(QResizeEvent*) {
    if (chips_.empty()) return;
    const int columns = columnsFor(width());
    const double cellW = (width() - chipGap * (columns - 1)) / columns;
    const int chipH = chips_.front()->sizeHint().height();
    for (size_t i = 0; i < chips_.size(); ++i) {
        const int col = int(i % size_t(columns)), row = int(i / size_t(columns));
        chips_[i]->setGeometry(QRectF(col * (cellW + chipGap), row * (chipH + chipGap), cellW, chipH).toRect());
    }
}

// The list order is the order of the chips in the grid.
std::vector<std::string> automationURLExamples() {
    std::vector<std::string> urls;
    for (const char* word : {"open-mixer", "open-eq", "open-settings", "toggle-eq", "mic-lock", "toggle-ab", "toggle-focus",
                             "preset/Flat"})
        urls.push_back(AppIdentity::urlExample(word));
    return urls;
}

// Compares the whole URL with the built examples, so a longer or differently written URL does not
// count. The words repeat the first three of automationURLExamples; a change to one of them has to
// be made in both places.
bool isAlwaysAvailableURL(const std::string& url) {
    for (const char* word : {"open-mixer", "open-eq", "open-settings"})
        if (url == AppIdentity::urlExample(word)) return true;
    return false;
}

// Cards appear in the order they are added. Each builder also registers its refresh callback on
// this same page, so the page is created first.
SettingsPage* makeControlsTab(const SettingsContext& c, HotKeysViewModel& hotKeys) {
    auto* page = new SettingsPage;
    page->setSpacing(14);
    page->addCard(hotKeysCard(c, *page, hotKeys));
    page->addCard(volumeKeysCard(c, *page));
    page->addCard(automationCard(c, *page, hotKeys));
    EQStore& store = c.store;
    // Permission can change outside the application while the tab is not in view, so it is read
    // again on showing. Leaving ends a recording, which otherwise would go on waiting for keys
    // with its prompt out of sight.
    page->onShown = [&store, &hotKeys](bool shown) {
        if (shown) store.refreshAccessibilityTrust();
        else hotKeys.stopRecording();
    };
    return page;
}

} // namespace tavrix
