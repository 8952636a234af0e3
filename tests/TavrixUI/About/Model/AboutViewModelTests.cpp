/*
 * Checks the logic behind the About window without creating a widget: which state the update
 * section is in, what each outcome says, which address a download uses and what happens when the
 * desktop will not open something. Commands travel from the store to a recording sender, and
 * outcomes are handed back to the store by the test. Links and the log go through ExternalLinks to
 * a simulated workspace, which can be told to refuse. That workspace and the resource directory
 * are set outside the fixture, so they are put back after each test.
 */
#include "TavrixUI/About/Model/AboutViewModel.hpp"

#include "Platform/Workspace/SimulatedWorkspace.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Common/Model/ExternalLinks.hpp"
#include "TavrixUI/Common/Model/FakeToastPanel.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/TestPaths.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace tavrix;
using tavrix::test::givenCoreChange;

namespace {

class AboutModelTest : public ::testing::Test {
protected:
    AboutModelTest() {
        // Texts come from the Resources directory in the source tree, so the tests do not depend
        // on an installed copy.
        L10n::setResourcesDirectoryOverride(std::filesystem::path(testpaths::sourceDir) / "Resources");
        givenCoreChange(store, [](CoreStateSnapshot& s) { s.language = AppLanguage::en; });
        store.setMessageSender([this](const UIToCoreMessage& m) { sent.push_back(m); });
        ExternalLinks::setWorkspace(&workspace);
    }
    // Undoes both settings before the members go, so that no pointer to this workspace remains and
    // the next test starts from the default resources.
    ~AboutModelTest() override {
        ExternalLinks::setWorkspace(nullptr);
        L10n::setResourcesDirectoryOverride(std::nullopt);
    }

    EQStore store;
    std::vector<UIToCoreMessage> sent;
    workspace::SimulatedWorkspace workspace;
};

} // namespace

TEST_F(AboutModelTest, StartingACheckClearsTheResultAndSendsTheCommand) {
    // Starts from a finished check, so that the move to checking shows the old result being
    // dropped.
    const UpdateCheckOutcome managed{UpdateCheckOutcome::SparkleManaged{}};
    store.handleUpdateCheckResult(managed);
    EXPECT_EQ(AboutUpdateSection::of(store).state, AboutUpdateState::result);
    store.checkForUpdatesManual();
    // The section is derived from the store again after each step; one obtained earlier would
    // still show the old state.
    EXPECT_EQ(AboutUpdateSection::of(store).state, AboutUpdateState::checking);
    ASSERT_EQ(sent.size(), 1u);
    // get_if gives null when the message is of another kind, and the assertion then stops the test
    // before the pointer is used.
    const auto* c = std::get_if<UIToCoreMessage::Command>(&sent[0].value);
    ASSERT_TRUE(c);
    EXPECT_TRUE(std::holds_alternative<UICommand::CheckForUpdatesManual>(c->command.value));
    const UpdateCheckOutcome upToDate{UpdateCheckOutcome::UpToDate{"1.2.0"}};
    store.handleUpdateCheckResult(upToDate);
    const AboutUpdateSection done = AboutUpdateSection::of(store);
    // An assertion rather than an expectation, because the result is dereferenced next and is
    // there only in this state.
    ASSERT_EQ(done.state, AboutUpdateState::result);
    EXPECT_EQ(done.result->text, "Tavrix 1.2.0 is up to date");
    EXPECT_EQ(done.result->color, AboutResultColor::green);
}

TEST_F(AboutModelTest, EachOutcomeHasItsRow) {
    UpdateCheckOutcome::UpdateAvailable available{"2.0.0", std::nullopt, std::nullopt, true, false};
    // The row is worked out from the outcome and the language alone, so no store is needed here.
    AboutUpdateResult r = aboutUpdateResult(UpdateCheckOutcome{available}, AppLanguage::en);
    EXPECT_EQ(r.text, "Version 2.0.0 is available");
    EXPECT_TRUE(r.showsDownload);
    EXPECT_FALSE(r.showsCopyCommand);
    // With nothing but this flag changed, the copy command can be put down to it.
    available.isAdHocBuild = true;
    EXPECT_TRUE(aboutUpdateResult(UpdateCheckOutcome{available}, AppLanguage::en).showsCopyCommand);

    // The reason's own text is placed after the fixed wording: "offline" ends up behind the colon.
    // A failed check is muted and offers no download.
    const UpdateCheckOutcome failed{UpdateCheckOutcome::Unavailable{UpdateUnavailableReason::Custom{"offline"}}};
    r = aboutUpdateResult(failed, AppLanguage::en);
    EXPECT_EQ(r.text, "Could not check for updates: offline");
    EXPECT_EQ(r.color, AboutResultColor::muted);
    EXPECT_FALSE(r.showsDownload);
    EXPECT_EQ(aboutUpdateResult(UpdateCheckOutcome{UpdateCheckOutcome::SparkleManaged{}}, AppLanguage::en).text,
              "The updater opened in its own window.");
}

TEST_F(AboutModelTest, TheDownloadGoesToThePageTheBuildCanUse) {
    // The flag decides first: when it is true, even a usable link is passed over for the download
    // page. When it is false the link is used, unless it is missing or empty, and then the general
    // download address takes its place.
    EXPECT_EQ(updateDownloadTarget(true, "https://x.example/a.zip"), AppIdentity::downloadPageURL);
    EXPECT_EQ(updateDownloadTarget(false, "https://x.example/a.zip"), "https://x.example/a.zip");
    EXPECT_EQ(updateDownloadTarget(false, std::nullopt), AppIdentity::downloadURL);
    EXPECT_EQ(updateDownloadTarget(false, std::string()), AppIdentity::downloadURL) << "an empty link is no link";
    openUpdateDownload(false, std::nullopt);
    // This form takes a function that supplies the address instead of the address itself.
    openExternalURL([] { return std::string(AppIdentity::supportURL); });
    EXPECT_EQ(workspace.openedURLs(),
              (std::vector<std::string>{std::string(AppIdentity::downloadURL), std::string(AppIdentity::supportURL)}));
}

TEST_F(AboutModelTest, TheLogOpensWithTheDesktopsHandlerElseItsFolderOpens) {
    const auto home = std::filesystem::temp_directory_path() / ("about-log-" + std::to_string(::getpid()));
    // Process ids are reused, so a directory left by an earlier run could otherwise already hold a
    // log.
    std::filesystem::remove_all(home);
    // Nothing exists under home at this point, so the request falls back to the log's folder.
    openLogFile(home);
    ASSERT_EQ(workspace.openedURLs().size(), 1u);
    EXPECT_EQ(workspace.openedURLs()[0], "file://" + (home / "Library/Logs/Tavrix").string());
    std::filesystem::create_directories(AppIdentity::logDirectory(home));
    // Once the file exists, the same call asks for the file itself.
    std::ofstream(AppIdentity::logFileURL(home)) << "line\n";
    openLogFile(home);
    ASSERT_EQ(workspace.openedURLs().size(), 2u);
    EXPECT_EQ(workspace.openedURLs()[1], "file://" + (home / "Library/Logs/Tavrix/Tavrix.log").string());
    EXPECT_TRUE(workspace.revealedFiles().empty()) << "opened, not merely selected in a file manager";
    std::filesystem::remove_all(home);
}

// A link or the log the desktop would not open is told, in the UI's language; one it opened is not.
TEST_F(AboutModelTest, AnOpenTheDesktopRefusesIsToldWithAToastInTheUIsLanguage) {
    const auto home = std::filesystem::temp_directory_path() / ("about-refused-" + std::to_string(::getpid()));
    test::RecordingToast toast;
    AppLanguage language = AppLanguage::de;
    // The language is asked for through a function, so assigning to the local variable below
    // changes the next toast without registering again. Both the toast and the variable are
    // locals, which is why the registration is withdrawn at the end of the test.
    ExternalLinks::setFailureToast(&toast, [&] { return language; });
    // One way of opening something, paired with the text its refusal must produce. The text is a
    // function of the language, because each case is tried in more than one.
    struct Case {
        const char* what;
        std::function<bool()> open;
        std::function<std::string(AppLanguage)> told;
    };
    const auto link = [](AppLanguage lang) { return L10n::tr(L10nKey::linkOpenFailedToast, lang); };
    const Case cases[] = {
        {"link", [] { return openExternalURL(AppIdentity::websiteURL); }, link},
        {"provided link", [] { return openExternalURL([] { return std::string(AppIdentity::supportURL); }); },
         link},
        {"log, with where it is", [&] { return openLogFile(home); },
         [&](AppLanguage lang) {
             // Unlike the text for a link, this one includes the path, so the user can find the
             // log by hand.
             return formatLocalized(L10nKey::logOpenFailedToast, lang,
                                    AppIdentity::logFileURL(home).string());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        toast.shown.clear();
        // Reset for each case, since the language loop of the case before left the workspace
        // refusing.
        workspace.setOpenURLSucceeds(true);
        EXPECT_TRUE(c.open());
        EXPECT_TRUE(toast.shown.empty()) << "an open that worked says nothing";
        for (AppLanguage lang : {AppLanguage::de, AppLanguage::ja}) {
            language = lang;
            workspace.setOpenURLSucceeds(false);
            // Cleared in each round, so that the count of 1 below belongs to this one refusal.
            toast.shown.clear();
            EXPECT_FALSE(c.open());
            ASSERT_EQ(toast.shown.size(), 1u);
            EXPECT_EQ(toast.shown[0].text, c.told(lang));
            // Guards against a missing translation: if the lookup fell back to English, the check
            // above would still pass, because both sides would fall back alike.
            EXPECT_NE(toast.shown[0].text, c.told(AppLanguage::en));
            EXPECT_EQ(toast.shown[0].icon, "exclamationmark.triangle.fill");
            EXPECT_EQ(toast.shown[0].tint, HUDTintName::orange);
        }
    }
    // Having no workspace counts as a refusal: the call returns false and the toast still appears.
    ExternalLinks::setWorkspace(nullptr);
    toast.shown.clear();
    EXPECT_FALSE(openExternalURL(AppIdentity::websiteURL));
    EXPECT_EQ(toast.shown.size(), 1u) << "with no opener at all nothing opened either";
    // Withdrawn before toast and language go out of scope, since both are referred to from outside
    // this test.
    ExternalLinks::setFailureToast(nullptr, nullptr);
}
