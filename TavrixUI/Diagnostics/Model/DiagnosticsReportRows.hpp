#pragma once
// The diagnostics report panel as values: its 21 rows in display order (label key, value text,
// value colour), whether the overload-cap warning box shows below row 5 and whether the
// silent-tap banner shows below row 15. Values come from the core's report and from the store;
// the two lines built from the store (microphone lock, focus) obey the name switch themselves.
// Main thread only (reads the store).

#include "TavrixShared/Policies/DiagnosticsReport.hpp"

#include <string>
#include <vector>

namespace tavrix {

class EQStore;

enum class DiagnosticsValueColor { primary, red, orange, green, violet, blue };

struct DiagnosticsRow {
    std::string labelKey;
    std::string value;
    DiagnosticsValueColor color = DiagnosticsValueColor::primary;
    bool operator==(const DiagnosticsRow&) const = default;
};

struct DiagnosticsPanelContent {
    std::vector<DiagnosticsRow> rows;
    bool showsOverloadCapWarning = false;
    bool showsSilentTapBanner = false;
};

DiagnosticsPanelContent diagnosticsPanelContent(const DiagnosticsReport& report, const EQStore& store,
                                                bool includeAppAndDeviceNames);

/// "Tavrix v<version> • <architecture>" (a table entry for the pattern replaces the pieces).
std::string diagnosticsSubtitle(const DiagnosticsReport& report, const EQStore& store);
/// The copy hint and the privacy hint joined by " • ".
std::string diagnosticsFooterHint(const EQStore& store);

} // namespace tavrix
