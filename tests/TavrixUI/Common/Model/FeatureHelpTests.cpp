/*
 * Checks which parts of a help panel and of a legend badge are shown for a given content. Both are
 * derived by static functions that treat an empty string like a missing one, so the rows pair
 * absent, empty and filled values.
 */
#include "TavrixUI/Common/Model/FeatureHelp.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

TEST(FeatureHelp, EachSectionShowsOnlyWhenItsTextOrRowsArePresent) {
    struct Row {
        std::optional<std::string> body, tipTitle, tip;
        bool withLegend;
        FeatureHelpSections expected;
    };
    // A tip title without a tip shows nothing, while a tip without a title shows the box with no
    // heading. The last row pins the upper-casing of the heading beyond ASCII: "straße" becomes
    // "STRASSE", one letter longer.
    const Row rows[] = {
        {std::nullopt, std::nullopt, std::nullopt, false, {}},
        {"", "", "", false, {}},
        {"Body", std::nullopt, std::nullopt, false, {true, false, false, false, ""}},
        {std::nullopt, std::nullopt, std::nullopt, true, {false, true, false, false, ""}},
        {std::nullopt, "", "Use it", false, {false, false, true, false, ""}},
        {std::nullopt, std::nullopt, "Use it", false, {false, false, true, false, ""}},
        {std::nullopt, "When to use", std::nullopt, false, {}},
        {std::nullopt, "Wann nutzen, straße", "Tip", false, {false, false, true, true, "WANN NUTZEN, STRASSE"}},
    };
    for (const Row& r : rows) {
        FeatureHelpContent c{"Title", r.body, {}, r.tipTitle, r.tip, "sparkles"};
        if (r.withLegend) c.legendRows.push_back({"a", "A", std::nullopt, false, {}, {}, "Label", "Detail"});
        const auto s = FeatureHelpSections::of(c);
        EXPECT_EQ(s.body, r.expected.body);
        EXPECT_EQ(s.legend, r.expected.legend);
        EXPECT_EQ(s.tipBox, r.expected.tipBox);
        EXPECT_EQ(s.tipHeading, r.expected.tipHeading);
        EXPECT_EQ(s.tipHeadingText, r.expected.tipHeadingText);
    }
}

TEST(FeatureHelp, AFocusGlyphBadgeIgnoresItsIconAndBackgroundButKeepsItsText) {
    // Text, icon and focus glyph are all set at once, so the result shows which one gives way: the
    // glyph replaces the icon, and the text stays.
    FeatureHelpLegendRow row{"f", "AUTO", "star", true, {1, 0, 0, 1}, {1, 1, 1, 1}, "Focus", "Detail"};
    auto parts = FeatureHelpBadgeParts::of(row);
    EXPECT_TRUE(parts.focusGlyph);
    EXPECT_TRUE(parts.gradientFill);
    EXPECT_FALSE(parts.icon);
    EXPECT_EQ(parts.text, "AUTO");
    row.useFocusGlyph = false;
    // With the glyph off and the text empty, the icon returns and the text is reported as absent,
    // not as an empty string.
    row.badgeText = "";
    parts = FeatureHelpBadgeParts::of(row);
    EXPECT_FALSE(parts.focusGlyph);
    EXPECT_FALSE(parts.gradientFill);
    EXPECT_EQ(parts.icon, "star");
    EXPECT_FALSE(parts.text);
}
