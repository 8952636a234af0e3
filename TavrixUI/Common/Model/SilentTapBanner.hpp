#pragma once
// What the silent-tap permission banner shows for the store's state: its symbol, title and
// subtitle keys, the test button's label, whether the warning may be dismissed, and which of
// three button arrangements fits a width. A missing permission is decided first everywhere, so
// a permission warning can never be dismissed. Main thread only (reads the store).

#include <string>

namespace tavrix {

class EQStore;

struct SilentTapBannerLook {
    std::string icon;
    std::string titleKey;
    std::string subtitleKey;
    std::string testButtonKey;
    /// The close symbol and the dismiss button.
    bool showsDismiss = false;
    /// A verification is under way: the test button is disabled and shows a spinner.
    bool isChecking = false;

    static SilentTapBannerLook of(const EQStore& store);
    bool operator==(const SilentTapBannerLook&) const = default;
};

/// The hosts show the banner only while this holds.
bool silentTapBannerWanted(const EQStore& store);

struct SilentTapBannerMetrics {
    double spacing;
    double insetH;
    double insetV;
    double cornerRadius;
    double iconSize;
    double titleSize;
    double subtitleSize;

    static SilentTapBannerMetrics of(bool compact);
};

enum class BannerButtonArrangement {
    /// Test, settings and dismiss in one row.
    oneRow,
    /// Test and settings in a row, dismiss below.
    rowThenDismiss,
    /// One under the other.
    stacked,
};

/// The first arrangement whose rows fit `available`; a width of 0 for an absent dismiss button.
BannerButtonArrangement bannerButtonArrangement(double available, double test, double settings, double dismiss);

} // namespace tavrix
