/*
 * Lets code that drives windows run without a screen. The const queries answer from the public
 * fields and leave no trace, while the commands update those fields and add a line to the log. A
 * test can set the fields directly to arrange a situation, run the code, and then compare the log.
 * The private open() and close() keep the map and the log in step for the ordinary windows; the
 * mixer panel has two flags of its own.
 */
#pragma once
// A window host that keeps only flags: which windows exist and are visible, and the calls
// it received, in order.

#include "TavrixUI/Store/UIWindowHost.hpp"

#include <map>
#include <string>
#include <vector>

namespace tavrix::test {

class FakeWindowHost final : public UIWindowHost {
public:
    // An entry in the map means that the window exists, even when it is not visible. Nothing in
    // this class sets miniaturized, so a test has to do it.
    struct Window {
        bool visible = false;
        bool miniaturized = false;
        std::string title;
    };
    std::map<UIWindowKind, Window> windows;
    bool mixerExists = false;
    bool mixerVisible = false;
    // No method here changes this flag or editorKey; they hold what the test puts in them.
    bool menuPresenting = false;
    bool editorKey = false;
    bool onboardingRecovery = false;
    // Arguments follow the method's name after colons: showOnboardingWindow(2, true) is logged as
    // "showOnboardingWindow:2:recovery".
    std::vector<std::string> calls;

    bool mixerPanelExists() const override { return mixerExists; }
    // Needs both flags. showMixerPanel() only makes the panel exist and presentMixerPanel() only
    // makes it visible, so both must have run; closing hides the panel but keeps it, and
    // destroying clears both flags.
    bool isMixerPanelVisible() const override { return mixerExists && mixerVisible; }
    bool isMixerMenuPresenting() const override { return menuPresenting; }
    void showMixerPanel(const IPCAnchorRect&) override {
        note("showMixerPanel");
        mixerExists = true;
    }
    void presentMixerPanel(const IPCAnchorRect&) override {
        note("presentMixerPanel");
        mixerVisible = true;
    }
    void closeMixerPanel() override {
        note("closeMixerPanel");
        mixerVisible = false;
    }
    void updatePopoverMetrics(const IPCAnchorRect&) override { note("updatePopoverMetrics"); }
    void setNeedsMixerRefit() override { note("setNeedsMixerRefit"); }
    void removeMixerMonitors() override { note("removeMixerMonitors"); }
    void destroyMixerPanel() override {
        note("destroyMixerPanel");
        mixerExists = mixerVisible = false;
    }
    bool windowExists(UIWindowKind kind) const override { return windows.count(kind) > 0; }
    bool isWindowVisibleOrMiniaturized(UIWindowKind kind) const override {
        auto it = windows.find(kind);
        return it != windows.end() && (it->second.visible || it->second.miniaturized);
    }
    bool isEditorShownOnActiveSpace() const override {
        auto it = windows.find(UIWindowKind::editor);
        return it != windows.end() && it->second.visible && !it->second.miniaturized;
    }
    bool isEditorKeyWindow() const override { return editorKey; }
    // The reference is the address of the map entry. It stays good while other windows come and
    // go, and ends when this one is closed and its entry erased.
    UIWindowRef visibleWindow(UIWindowKind kind) const override {
        auto it = windows.find(kind);
        return it != windows.end() && it->second.visible ? &it->second : nullptr;
    }
    void showEQWindow() override { open(UIWindowKind::editor, "showEQWindow"); }
    void closeEQWindow() override { close(UIWindowKind::editor, "closeEQWindow"); }
    // The anchor is not logged, so a test cannot check it here.
    void showSettingsWindow(SettingsTab tab, std::optional<std::string>, bool refresh) override {
        open(UIWindowKind::settings, std::string("showSettingsWindow:") + std::string(json::toRaw(tab)) +
                                         (refresh ? ":refresh" : ""));
    }
    void showOnboardingWindow(int64_t step, bool recovery) override {
        // Set at each showing and not cleared by closing, so the recovery query keeps giving the
        // last value.
        onboardingRecovery = recovery;
        open(UIWindowKind::onboarding, "showOnboardingWindow:" + std::to_string(step) + (recovery ? ":recovery" : ""));
    }
    void showDiagnosticsWindow() override { open(UIWindowKind::diagnostics, "showDiagnosticsWindow"); }
    void showAboutWindow() override { open(UIWindowKind::about, "showAboutWindow"); }
    void closeWindow(UIWindowKind kind) override {
        // Closing a window that does not exist leaves no line in the log, whereas closeEQWindow()
        // logs its call either way.
        if (windows.count(kind)) close(kind, "closeWindow:" + name(kind));
    }
    void setWindowTitle(UIWindowKind kind, const std::string& title) override {
        // Indexing creates a missing entry, so after this call windowExists() is true although the
        // window is not visible.
        windows[kind].title = title;
        note("setWindowTitle:" + name(kind) + ":" + title);
    }
    bool isOnboardingRecoveryMode() const override { return onboardingRecovery; }
    void onboardingDidBecomeActive() override { note("onboardingDidBecomeActive"); }
    void updateDiagnosticsReport(const DiagnosticsReport&) override { note("updateDiagnosticsReport"); }
    void cancelDiagnosticsRefresh() override { note("cancelDiagnosticsRefresh"); }
    void stopHotKeyRecording() override { note("stopHotKeyRecording"); }
    void applyEQWindowPinning(bool pinned) override {
        note(std::string("applyEQWindowPinning:") + (pinned ? "1" : "0"));
    }
    void applyThemeToAllWindows() override { note("applyThemeToAllWindows"); }
    void buildAppMenu(AppLanguage lang) override { note("buildAppMenu:" + std::string(json::toRaw(lang))); }
    void installKeyboardCommands() override { note("installKeyboardCommands"); }
    void removeKeyboardCommands() override { note("removeKeyboardCommands"); }

    // Public and static, so a test can build the expected log line from a kind. The final "?" is
    // reached only by a value outside the five listed.
    static std::string name(UIWindowKind kind) {
        switch (kind) {
        case UIWindowKind::editor: return "editor";
        case UIWindowKind::diagnostics: return "diagnostics";
        case UIWindowKind::settings: return "settings";
        case UIWindowKind::onboarding: return "onboarding";
        case UIWindowKind::about: return "about";
        }
        return "?";
    }

private:
    void note(std::string call) { calls.push_back(std::move(call)); }
    void open(UIWindowKind kind, std::string call) {
        // Reuses an existing entry, so its title and its miniaturized flag survive a second
        // showing.
        windows[kind].visible = true;
        note(std::move(call));
    }
    void close(UIWindowKind kind, std::string call) {
        // Drops the title and flags along with the window; reopening starts from the defaults.
        windows.erase(kind);
        note(std::move(call));
    }
};

} // namespace tavrix::test
