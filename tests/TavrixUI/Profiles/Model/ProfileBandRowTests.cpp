/*
 * Checks how one equalizer band turns into the display texts and colours of its table row. The row
 * is computed from an index, a band, a language and a palette, so the tests vary the band in one
 * case table and the index in the other test. The shipped bundle is active throughout, because the
 * type labels are localized texts.
 */
#include "ProfileFixtures.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Profiles/Model/ProfileBandRow.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

namespace {} // namespace

using ProfileBandRows = test::ShippedBundleTest;

TEST_F(ProfileBandRows, EachCellReadsAsWrittenWithTheGainSignAlwaysShown) {
    const ThemePalette palette{ColorScheme::dark, AppThemeMode::dark, false};
    struct Case {
        EQBand band;
        const char* type;
        const char* frequency;
        const char* gain;
        PaletteColor gainColor;
        const char* q;
    };
    // A gain of -0.04 rounds to zero yet keeps its minus sign and the orange colour, while an
    // exact 0 gets a plus and green. High pass and notch show a muted dash whatever gain they
    // store, even 6. Frequencies are rounded too: 31.4 becomes 31 Hz and 2450 becomes 2.5 kHz.
    const Case cases[] = {
        {test::testBand(FilterType::peaking, 1000, -0.04, 0.7071), "Peaking", "1 kHz", "-0.0 dB",
         palette.accentOrange(), "Q 0.71"},
        {test::testBand(FilterType::peaking, 125, 0, 1), "Peaking", "125 Hz", "+0.0 dB",
         palette.accentGreen(), "Q 1.00"},
        {test::testBand(FilterType::lowshelf, 105, 6.5, 0.7), "Low Shelf", "105 Hz", "+6.5 dB",
         palette.accentGreen(), "Q 0.70"},
        {test::testBand(FilterType::highshelf, 10000, -3.14, 0.7), "High Shelf", "10 kHz", "-3.1 dB",
         palette.accentOrange(), "Q 0.70"},
        {test::testBand(FilterType::highpass, 31.4, 6, 0.707), "High Pass", "31 Hz", "\u2014",
         palette.mutedInk(), "Q 0.71"},
        {test::testBand(FilterType::notch, 2450, 0, 12.345), "Notch", "2.5 kHz", "\u2014", palette.mutedInk(),
         "Q 12.35"},
    };
    for (const Case& c : cases) {
        const ProfileBandRow row = ProfileBandRow::of(0, c.band, AppLanguage::en, palette);
        // The expected label is looked up from the band's own type; the case's type text
        // identifies the case in a failure.
        EXPECT_EQ(row.typeLabel, localizedLabel(c.band.type, AppLanguage::en)) << c.type;
        EXPECT_EQ(row.frequency, c.frequency) << c.type;
        EXPECT_EQ(row.gain, c.gain) << c.type;
        EXPECT_EQ(row.gainColor, c.gainColor) << c.type;
        EXPECT_EQ(row.q, c.q) << c.type;
    }
}

TEST_F(ProfileBandRows, NumbersCountFromOneOnColoursThatRepeatEveryEightBands) {
    const ThemePalette palette;
    const EQBand b = test::testBand(FilterType::peaking, 1000, 1, 1);
    // The index counts from zero: index 8 reads "9" and, as 8 mod 8 is 0, shares the fill of index
    // 0.
    EXPECT_EQ(ProfileBandRow::of(0, b, AppLanguage::en, palette).number, "1");
    EXPECT_EQ(ProfileBandRow::of(8, b, AppLanguage::en, palette).number, "9");
    EXPECT_EQ(ProfileBandRow::of(8, b, AppLanguage::en, palette).numberFill,
              ProfileBandRow::of(0, b, AppLanguage::en, palette).numberFill);
    EXPECT_NE(ProfileBandRow::of(1, b, AppLanguage::en, palette).numberFill,
              ProfileBandRow::of(0, b, AppLanguage::en, palette).numberFill);
}
