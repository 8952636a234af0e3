#pragma once
// The root view of a window or of the mixer panel: what a window family puts inside the frame the
// shell's window host keeps. The host tells it the theme; everything else it reads from the store
// itself. Main thread only.

#include "TavrixShared/Policies/DiagnosticsReport.hpp"
#include "TavrixUI/Common/Model/ThemePalette.hpp"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tavrix {

/// The appearance a root view draws with.
struct WindowTheme {
    AppThemeMode mode = AppThemeMode::system;
    bool systemDark = false;
    bool reduceTransparency = false;

    bool dark() const { return resolvesDark(mode, systemDark); }
    ColorScheme systemScheme() const { return systemDark ? ColorScheme::dark : ColorScheme::light; }
};

/// What the host tells every root view of its windows and panel; each acts on what concerns it
/// and ignores the rest, so the host needs to know no window's content.
struct WindowNotice {
    /// The window was shown or raised; the request that asked for it (a step and a mode for the
    /// onboarding, defaults otherwise).
    struct Shown {
        int64_t initialStep = 0;
        bool isRecovery = false;
    };
    /// The window is about to be released: stop what runs.
    struct Closing {};
    /// The program is ending or the core closed every window: stop refreshing.
    struct StopRefreshing {};
    /// The program became the active application again.
    struct ApplicationBecameActive {};
    /// A diagnostics report arrived, with the UI's own memory in it.
    struct DiagnosticsReportArrived {
        DiagnosticsReport report;
    };
    /// A copied report was written to the clipboard just now.
    struct DiagnosticsReportCopied {};
    /// Show a section (a tab, by its wire text; an unknown one leaves the view where it is) and,
    /// when given, scroll to an anchor in it.
    struct OpenSection {
        std::string section;
        std::optional<std::string> anchor;
    };
    /// End a global shortcut's recording and clear its warning.
    struct StopHotKeyRecording {};

    std::variant<Shown, Closing, StopRefreshing, ApplicationBecameActive, DiagnosticsReportArrived,
                 DiagnosticsReportCopied, OpenSection, StopHotKeyRecording>
        value;
};

class WindowRootView : public QWidget {
    Q_OBJECT

public:
    /// Assistive tools see the window's own controls as this family draws them, and keyboard
    /// focus shows a ring.
    explicit WindowRootView(QWidget* parent = nullptr);

    /// The host's theme changed, or the system's appearance; also called once before showing.
    virtual void applyTheme(const WindowTheme& theme) { (void)theme; }
    virtual void receive(const WindowNotice& notice) { (void)notice; }
    /// The section on screen, for a view with sections.
    virtual std::optional<std::string> shownSection() const { return std::nullopt; }
    /// A global shortcut is being recorded here: the window's keyboard commands stand aside.
    virtual bool isRecordingHotKey() const { return false; }
};

} // namespace tavrix
