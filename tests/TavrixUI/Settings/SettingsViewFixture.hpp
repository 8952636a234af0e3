/*
 * Assembles a whole SettingsView so that tests can work it like a user and read back what came
 * out. The constructor sets process-wide hooks such as the bundle path and the workspace, and
 * fills env with functions that use the fixture's own containers; open then builds the model and
 * the view from these. Qt and the dispatch have separate queues, so open and click both finish
 * with settle before a test looks at anything. The destructor takes the view down first and then
 * the hooks.
 */
#pragma once
// A settings view on its own offscreen window over a store whose sends are recorded, with the
// fake clock, a recording panel presenter, scripted alerts, an application locator and a
// simulated workspace that records the pages opened.

#include "Platform/Bundle/Bundle.hpp"
#include "Platform/Dispatch/ManualDispatch.hpp"
#include "Platform/Workspace/SimulatedWorkspace.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/Model/ExternalLinks.hpp"
#include "TavrixUI/Settings/SettingsEnvironment.hpp"
#include "TavrixUI/Settings/SettingsView.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/TestPaths.hpp"
#include "tests/TavrixUI/Store/FakeFilePanelPresenter.hpp"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace tavrix::test {

struct SettingsViewFixture : ::testing::Test {
    dispatch::ManualDispatch dispatch;
    EQStore store;
    std::vector<UIToCoreMessage::Command> sent;
    // Shared with the store, so a test can still reach the same presenter after it has been handed
    // over.
    std::shared_ptr<FakeFilePanelPresenter> panels = std::make_shared<FakeFilePanelPresenter>();
    SettingsEnvironment env;
    std::vector<SettingsAlert> alerts;
    /// The answers the alerts get in turn; none left: cancel.
    std::vector<bool> answers;
    std::set<std::string> installed;
    std::vector<std::string> clipboard;
    workspace::SimulatedWorkspace workspace;
    std::shared_ptr<SettingsViewModel> vm;
    std::unique_ptr<SettingsView> view;

    SettingsViewFixture() {
        Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
        // Zero seconds lets a scroll finish without a test having to wait for an animation.
        SettingsView::scrollAnimationSeconds = 0;
        store.setMessageSender([this](const UIToCoreMessage& m) {
            if (auto* c = std::get_if<UIToCoreMessage::Command>(&m.value)) sent.push_back(*c);
        });
        store.setFilePanelPresenter(panels);
        ExternalLinks::setWorkspace(&workspace);
        // Finds just the ids a test has put into installed. The path is built from the id: "abc"
        // gives "/nonexistent/abc.app".
        env.locateApplication = [this](std::string_view id) -> std::optional<std::string> {
            if (!installed.count(std::string(id))) return std::nullopt;
            return "/nonexistent/" + std::string(id) + ".app";
        };
        env.applicationsFolder = [] { return std::optional<std::string>("/Applications"); };
        env.setClipboardText = [this](const std::string& t) { clipboard.push_back(t); };
        // Records the alert before answering, so cancelled ones are kept too. With answers {true,
        // false} the first alert is confirmed, the second cancelled, and a third finds the list
        // empty and is cancelled as well.
        env.confirm = [this](QWidget*, const SettingsAlert& alert) {
            alerts.push_back(alert);
            if (answers.empty()) return false;
            const bool answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
    }
    ~SettingsViewFixture() override {
        // The view must go while the store, the model and the workspace it works with still exist.
        view.reset();
        ExternalLinks::setWorkspace(nullptr);
        Bundle::setMainBundlePath(std::nullopt);
        // The duration is static, so zero would otherwise carry over to later tests in the same
        // process.
        SettingsView::scrollAnimationSeconds = 0.22;
    }

    // May be called again: the new model and view replace the earlier ones. The returned reference
    // is valid only until then.
    SettingsView& open(SettingsTab tab, std::optional<std::string> anchor = std::nullopt) {
        vm = std::make_shared<SettingsViewModel>(tab, std::move(anchor));
        view = std::make_unique<SettingsView>(store, vm, env);
        view->resize(644, 564);
        WindowTheme theme;
        theme.mode = AppThemeMode::light;
        view->applyTheme(theme);
        // The lambda reads view when it is called, so after another open it yields the new window.
        store.setSettingsWindowResolver([this] { return static_cast<UIWindowRef>(view.get()); });
        panels->visible.insert(view.get());
        view->show();
        settle();
        return *view;
    }
    /// Main-queue work and Qt's queued shows and layout requests, until both are quiet.
    void settle() {
        // Work in one queue can post to the other, so the two are drained in turn, for four
        // rounds.
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            dispatch.runUntilIdle();
        }
    }
    template <class W = QWidget> W* find(const QString& name) const { return view->findChild<W*>(name); }
    // A negative x stands for the widget's centre; other points are in the widget's own
    // coordinates. A null widget fails the test but returns only from this helper, so the caller
    // runs on.
    void click(QWidget* w, QPoint at = {-1, -1}) {
        ASSERT_NE(w, nullptr);
        if (at.x() < 0) at = w->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        // No button is listed as held here, because the left one is already up when its release is
        // delivered.
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
        settle();
    }
    // Null when command i has another type, and an exception when fewer were sent, so check the
    // size first.
    template <class C> const C* sentAs(size_t i) const { return std::get_if<C>(&sent.at(i).command.value); }
    QString text(L10nKey key) const { return QString::fromStdString(L10n::tr(key, store.language())); }
};

} // namespace tavrix::test
