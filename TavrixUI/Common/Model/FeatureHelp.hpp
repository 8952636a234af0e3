#pragma once
// What a feature's help popover shows: a title with the feature's symbol, then the paragraph,
// the legend and the tip box, each only when present (an empty optional text counts as absent).
// The texts come localized from the caller. Any thread (plain values).

#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tavrix {

struct FeatureHelpLegendRow {
    std::string id;
    std::optional<std::string> badgeText;
    std::optional<std::string> systemIcon;
    /// The focus glyph on a gradient badge instead of the icon and the background.
    bool useFocusGlyph = false;
    PaletteColor badgeBackground;
    PaletteColor badgeForeground;
    std::string label;
    std::string detail;
};

struct FeatureHelpContent {
    std::string title;
    std::optional<std::string> bodyText;
    std::vector<FeatureHelpLegendRow> legendRows;
    std::optional<std::string> whenToUseTitle;
    std::optional<std::string> whenToUseTip;
    std::string systemImage;
};

/// Which sections the popover shows, below the header that is always there.
struct FeatureHelpSections {
    bool body = false;
    bool legend = false;
    bool tipBox = false;
    /// Shown inside the tip box only.
    bool tipHeading = false;
    /// The tip heading upper-cased.
    std::string tipHeadingText;

    static FeatureHelpSections of(const FeatureHelpContent& content);
};

/// A missing or empty text.
bool isAbsentText(const std::optional<std::string>& text);

/// What one legend badge draws, in order: the glyph or the icon, then the text.
struct FeatureHelpBadgeParts {
    bool focusGlyph = false;
    std::optional<std::string> icon;
    std::optional<std::string> text;
    /// The gradient capsule (leading to trailing) instead of `badgeBackground`.
    bool gradientFill = false;

    static FeatureHelpBadgeParts of(const FeatureHelpLegendRow& row);
};

} // namespace tavrix
