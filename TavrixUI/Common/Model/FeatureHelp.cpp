/*
 * Turns help content and legend rows into flags and texts a view can draw directly, with one test
 * for absent text behind both.
 */
#include "TavrixUI/Common/Model/FeatureHelp.hpp"

#include "TavrixShared/Support/Unicode.hpp"

namespace tavrix {

bool isAbsentText(const std::optional<std::string>& text) { return !text || text->empty(); }

FeatureHelpSections FeatureHelpSections::of(const FeatureHelpContent& content) {
    FeatureHelpSections s;
    s.body = !isAbsentText(content.bodyText);
    s.legend = !content.legendRows.empty();
    s.tipBox = !isAbsentText(content.whenToUseTip);
    // A title without a tip gives no heading, and this test also makes the dereference below
    // valid.
    s.tipHeading = s.tipBox && !isAbsentText(content.whenToUseTitle);
    if (s.tipHeading) s.tipHeadingText = unicodeUppercased(*content.whenToUseTitle);
    return s;
}

FeatureHelpBadgeParts FeatureHelpBadgeParts::of(const FeatureHelpLegendRow& row) {
    FeatureHelpBadgeParts p;
    p.focusGlyph = row.useFocusGlyph;
    p.gradientFill = row.useFocusGlyph;
    // The focus glyph wins over a row's icon, while the badge text is kept with either.
    if (!row.useFocusGlyph && !isAbsentText(row.systemIcon)) p.icon = row.systemIcon;
    if (!isAbsentText(row.badgeText)) p.text = row.badgeText;
    return p;
}

} // namespace tavrix
