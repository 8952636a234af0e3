/*
 * Builds the audio page from four cards: ducking, compatibility, general audio options and the
 * application scenes. Simple switches are bound through boundToggle, while the depth picker and
 * the surround radios are wired by hand: a choice writes to the store, and a refresh callback sets
 * the control from the store. Both hand-wired controls work with indices, so the order of their
 * labels must match the order used in their callbacks.
 */
#include "TavrixUI/Settings/SettingsPage.hpp"

#include "TavrixUI/Settings/AppScenesCard.hpp"
#include "TavrixUI/Store/EQStore.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace tavrix {

namespace {

QWidget* duckingCard(const SettingsContext& c, SettingsPage& page) {
    EQStore& store = c.store;
    auto* card = new SectionCard(c.look, "scope", c.text(L10nKey::warmDuckingActiveBadge),
                                 PaletteRole([](const ThemePalette& p) { return p.accentViolet(); }));
    card->addRow(
        settingsRow({boundToggle(c, page, SettingsSwitch::autoDuckingEnabled, QFont::DemiBold)}, true));
    card->addRow(caption(c, L10nKey::autoDuckingTooltip));
    card->addRow(separator(c));
    card->addRow(
        settingsRow({boundToggle(c, page, SettingsSwitch::warmDuckingEnabled, QFont::DemiBold)}, true));

    std::vector<QString> labels;
    // Segment i stands for duckingDepthChoices[i], so labels keep that order. Depths are shown as
    // negative whole decibels: a choice of 12.0 reads "-12 dB", and a fraction would be cut off.
    for (double depth : duckingDepthChoices) labels.push_back(QStringLiteral("-%1 dB").arg(int(depth)));
    auto* picker = new SegmentedPicker(c.look, labels);
    picker->setObjectName("duckingDepthPicker");
    picker->setAccessibleName(c.text(L10nKey::settingsDuckingDepthLabel));
    QObject::connect(picker, &SegmentedPicker::chosen,
                     [&store](int i) { store.setDuckingDepthDB(duckingDepthChoices[size_t(i)]); });
    page.onRefresh([&store, picker] {
        // The exact comparison of doubles works when selectedDuckingDepth returns one of the
        // listed choices unchanged. If nothing matches, the picker keeps the segment it had.
        const double shown = selectedDuckingDepth(store.duckingDepthDB());
        for (size_t i = 0; i < duckingDepthChoices.size(); ++i)
            if (duckingDepthChoices[i] == shown) picker->setSelected(int(i));
    });
    auto* row =
        settingsRow({new SettingsText(c.look, c.text(L10nKey::settingsDuckingDepthLabel), 11, QFont::Medium, primaryInk())},
                    true);
    // The row already ends in a stretch, so the picker lands to the right of it and shares the
    // spare width with it.
    row->addWidget(picker, 1);
    card->addRow(row);
    return card;
}

QWidget* compatibilityCard(const SettingsContext& c, SettingsPage& page) {
    EQStore& store = c.store;
    auto* card = new SectionCard(c.look, "hifispeaker.2.fill", c.text(L10nKey::surroundPolicyMenuTitle), std::nullopt);
    card->addRow(settingsRow({boundToggle(c, page, SettingsSwitch::autoExcludeDAWVoIP, QFont::Medium)}, true));
    card->addRow(separator(c));
    card->addRow(settingsRow({boundToggle(c, page, SettingsSwitch::keepBuiltInMicForBT, QFont::Medium)}, true, 0));
    card->addRow(caption(c, L10nKey::btMacTooltip));
    card->addRow(separator(c));
    auto* group = new QVBoxLayout;
    group->setSpacing(6);
    group->addWidget(new SettingsText(c.look, c.text(L10nKey::surroundPolicyMenuTitle), 11.5, QFont::Medium, primaryInk()));
    auto* radios =
        new RadioGroup(c.look, {c.text(L10nKey::surroundPolicyAutoBypass), c.text(L10nKey::surroundPolicyStereoEQ)});
    radios->setObjectName("surroundPolicyPicker");
    radios->setAccessibleName(c.text(L10nKey::surroundPolicyMenuTitle));
    // Index 0 is the bypass label and index 1 the stereo one, in the order given to the RadioGroup
    // above. The refresh below uses the same mapping backwards and shows a policy other than
    // autoBypass as index 1.
    QObject::connect(radios, &RadioGroup::chosen, [&store](int i) {
        store.setSurroundPolicy(i == 0 ? SurroundAudioPolicy::autoBypass : SurroundAudioPolicy::stereoEQPassThrough);
    });
    page.onRefresh([&store, radios] { radios->setSelected(store.surroundPolicy() == SurroundAudioPolicy::autoBypass ? 0 : 1); });
    group->addWidget(radios, 0, Qt::AlignLeft);
    card->addRow(group);
    return card;
}

// Needs no callbacks of its own: boundToggle receives both the context and the page for these
// three switches.
QWidget* optionsCard(const SettingsContext& c, SettingsPage& page) {
    auto* card = new SectionCard(c.look, "headphones.circle.fill", c.text(L10nKey::settingsTabAudio), std::nullopt);
    card->addRow(settingsRow(
        {boundToggle(c, page, SettingsSwitch::softwareMasterVolumeEnabled, QFont::Medium)}, true, 0));
    card->addRow(separator(c));
    card->addRow(settingsRow({boundToggle(c, page, SettingsSwitch::autoDeviceProfiles, QFont::Medium)}, true));
    card->addRow(separator(c));
    card->addRow(settingsRow({boundToggle(c, page, SettingsSwitch::autoHeadphoneCrossfeed, QFont::Medium)}, true));
    return card;
}

} // namespace

// The page must exist before its cards, since the card builders register their refresh callbacks
// on it.
SettingsPage* makeAudioTab(const SettingsContext& c) {
    auto* page = new SettingsPage;
    page->addCard(duckingCard(c, *page));
    page->addCard(compatibilityCard(c, *page));
    page->addCard(optionsCard(c, *page));
    page->addCard(new AppScenesCard(c, *page));
    return page;
}

} // namespace tavrix
