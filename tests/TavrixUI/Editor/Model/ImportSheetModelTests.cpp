/*
 * Checks the sheet that asks for a name before an import goes through: its texts, when its button
 * is enabled, and what confirming and cancelling do. The fixture puts a pending import and a typed
 * name into a store, calls the model, and looks at the commands sent and at the store afterwards.
 * It also notes the store's local edit deadline at the moment of each command, since the order of
 * clearing and sending can't be seen later.
 */
#include "Platform/Bundle/Bundle.hpp"
#include "TavrixShared/Protocol/UIToCoreMessage.hpp"
#include "TavrixShared/Localization/L10n.hpp"
#include "TavrixUI/Editor/Model/ImportSheetModel.hpp"
#include "TavrixUI/Store/EQStore.hpp"
#include "TestSupport/TestPaths.hpp"
#include "TestSupport/EQStoreTestAccess.hpp"
#include "TestSupport/EQStoreSnapshot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace tavrix;
using tavrix::test::givenCoreChange;

namespace {

// The preamp is fixed at -6.3 dB, which is the value the expected summaries contain. The two
// counts are set independently of the bands in the preset.
AutoEQImportResult importResult(std::string name, int64_t parsed, int64_t truncated) {
    AutoEQImportResult r;
    r.suggestedName = std::move(name);
    r.preset = EQPreset::flat();
    r.preset.preamp = -6.3;
    r.parsedFilterCount = parsed;
    r.truncatedFilterCount = truncated;
    r.sourceFormat = AutoEQSourceFormat::equalizerAPO;
    return r;
}

struct ImportSheetFixture : ::testing::Test {
    ImportSheetFixture() {
        Bundle::setMainBundlePath(std::filesystem::path(testpaths::uiBundleDir));
        L10n::clearBundleCache();
        givenCoreChange(store, [](CoreStateSnapshot& s) { s.language = AppLanguage::en; });
        store.setMessageSender([this](const UIToCoreMessage& m) {
            if (const auto* c = std::get_if<UIToCoreMessage::Command>(&m.value)) {
                sent.push_back(c->command);
                // Kept in step with sent, one entry for each command, so both have to be cleared
                // together if their indexes are to match.
                deadlineAtSend.push_back(store.clientSeqState().pendingLocalEditDeadline());
            }
        });
    }
    void offer(const AutoEQImportResult& r, std::string typed) {
        test::givenPendingImport(store, r, std::move(typed));
    }
    std::vector<UICommand::ImportConfirmedPreset> imports() const {
        std::vector<UICommand::ImportConfirmedPreset> out;
        for (const auto& c : sent)
            if (const auto* i = std::get_if<UICommand::ImportConfirmedPreset>(&c.value)) out.push_back(*i);
        return out;
    }
    EQStore store;
    std::vector<UICommand> sent;
    std::vector<double> deadlineAtSend;
};

} // namespace

// The summary counts only the parsed filters; those left out appear in the warning alone, and with
// none left out there is no warning. Both texts switch to the singular at exactly 1.
TEST_F(ImportSheetFixture, TheSummaryNamesFormatCountAndPreampAndWarnsOnlyOfLeftOutFilters) {
    struct Case {
        int64_t parsed, truncated;
        std::string summary;
        std::optional<std::string> warning;
    };
    const Case cases[] = {
        {10, 0, "EqualizerAPO / AutoEQ · 10 filters · preamp -6.3 dB", std::nullopt},
        {1, 0, "EqualizerAPO / AutoEQ · 1 filter · preamp -6.3 dB", std::nullopt},
        {32, 3, "EqualizerAPO / AutoEQ · 32 filters · preamp -6.3 dB", "3 filters beyond the band limit were left out."},
        {32, 1, "EqualizerAPO / AutoEQ · 32 filters · preamp -6.3 dB", "1 filter beyond the band limit was left out."},
    };
    for (const Case& c : cases) {
        const ImportSheetModel::Texts t = ImportSheetModel::texts(importResult("HD 600", c.parsed, c.truncated), AppLanguage::en);
        EXPECT_EQ(t.summary, c.summary) << c.parsed << "/" << c.truncated;
        EXPECT_EQ(t.truncationWarning, c.warning) << c.parsed << "/" << c.truncated;
    }
    const ImportSheetModel::Texts t = ImportSheetModel::texts(importResult("HD 600", 1, 0), AppLanguage::en);
    EXPECT_EQ(t.placeholder, "Preset name");
    EXPECT_EQ(t.cancel, "Cancel");
    EXPECT_NE(t.title, "importSheetTitle") << "an English text is shipped";
    EXPECT_NE(t.confirm, "importConfirmButton") << "an English text is shipped";
}

TEST_F(ImportSheetFixture, TheButtonNeedsMoreThanBlanks) {
    for (const char* blank : {"", "   ", " \n\t "}) EXPECT_FALSE(ImportSheetModel::canConfirm(blank)) << '"' << blank << '"';
    EXPECT_TRUE(ImportSheetModel::canConfirm(" x "));
}

// The name is the typed one, else the suggestion, else "Imported Preset", taking the first that is
// more than blanks. Cleaning trims the ends and turns each inner run of blanks or line breaks into
// one space, so "  My   HD\n600 " becomes "My HD 600".
TEST_F(ImportSheetFixture, ConfirmSendsTheCleanedNameOnceAndSaysSo) {
    struct Case {
        const char* what;
        std::string suggested, typed, sent;
    };
    const std::string long120(120, 'a');
    const Case cases[] = {
        {"typed name, cleaned", "HD 600", "  My   HD\n600 ", "My HD 600"},
        {"blank field falls back to the suggestion", "HD 600", "  \n ", "HD 600"},
        {"blank suggestion falls back to the literal", "   ", "", "Imported Preset"},
        {"a long name is cut to 80", "HD 600", long120, std::string(80, 'a')},
    };
    for (const Case& c : cases) {
        sent.clear();
        deadlineAtSend.clear();
        // A recent local edit whose protection the import must not inherit.
        store.setEnabled(true);
        // Makes sure the edit really set a finite deadline; otherwise the later check for minus
        // infinity would prove nothing.
        ASSERT_TRUE(std::isfinite(store.clientSeqState().pendingLocalEditDeadline()));
        // Drops the command that setEnabled sent, so the counts below cover the confirmation
        // alone.
        sent.clear();
        deadlineAtSend.clear();
        AutoEQImportResult r = importResult(c.suggested, 7, 0);
        offer(r, c.typed);
        ImportSheetModel::confirm(store);
        ASSERT_EQ(imports().size(), 1u) << c.what;
        EXPECT_EQ(sent.size(), 1u) << c.what;
        EXPECT_EQ(imports()[0].presetName, c.sent) << c.what;
        EXPECT_EQ(imports()[0].preset, r.preset) << c.what;
        // Minus infinity means no protection. It has to be in place before the command leaves, so
        // that the core's answer with the imported preset isn't held back as older than the local
        // edit.
        EXPECT_TRUE(std::isinf(deadlineAtSend[0]) && deadlineAtSend[0] < 0) << c.what << ": protection cleared before sending";
        EXPECT_FALSE(store.pendingAutoEQImport()) << c.what;
        EXPECT_EQ(store.importStatusMessage(), "Imported \"" + c.sent + "\" with 7 filters.") << c.what;
        EXPECT_FALSE(store.importStatusIsError()) << c.what;
    }
    // The last round of the loop has used up its pending import, so a second confirmation finds
    // nothing to send.
    sent.clear();
    ImportSheetModel::confirm(store);
    EXPECT_TRUE(sent.empty()) << "nothing pending, nothing sent";
}

// Only the pending import is dropped. The typed name stays in the store, and no command or status
// message results.
TEST_F(ImportSheetFixture, CancelClosesSendsNothingAndKeepsTheTypedName) {
    offer(importResult("HD 600", 7, 0), "Mine");
    ImportSheetModel::cancel(store);
    EXPECT_FALSE(store.pendingAutoEQImport());
    EXPECT_EQ(store.importNameText(), "Mine");
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(store.importStatusMessage());
}
