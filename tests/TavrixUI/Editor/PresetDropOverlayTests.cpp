/*
 * Sends synthetic drag events to the editor view and checks the overlay, what text reaches the
 * parser and what import status the user sees. DropEditor puts a recording parser into the
 * fixture's store and keeps a temporary folder for the dropped files. Since that parser refuses
 * everything, a drop that gets as far as parsing shows up twice: as a recorded text and as an
 * error message. Imports finish asynchronously, so drop() pumps the manual dispatch until the
 * store has no import task left.
 */
#include "EditorTestFixture.hpp"

#include "Platform/Dispatch/ManualDispatch.hpp"
#include "TavrixUI/Editor/PresetDropOverlay.hpp"
#include "TavrixUI/Store/PresetFileParser.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>

using namespace tavrix;
using namespace tavrix::test;
namespace fs = std::filesystem;

namespace {

// Records what reaches the parser; every text parses to nothing usable.
class RecordingParser final : public PresetFileParser {
public:
    Result<AutoEQImportResult, AutoEQImportError> parse(std::string_view text, std::optional<std::string>,
                                                        AppLanguage) const override {
        // The recording members are mutable because parse is const, and the lock covers calls from
        // a thread other than the test's. The text arrives as a view, so it is copied to outlive
        // the call.
        std::lock_guard lock(m);
        texts.emplace_back(text);
        return makeErr(AutoEQImportError{AutoEQImportError::Kind::noValidFilters});
    }
    std::string exportEqualizerAPOText(const EQPreset&, std::string_view) const override { return {}; }
    std::optional<std::string> exportJSON(const EQPreset&, std::string_view) const override { return std::nullopt; }
    mutable std::mutex m;
    mutable std::vector<std::string> texts;
};

// Member order matters: the dispatch is built before the fixture and destroyed after it, so it is
// there for the store's whole life.
struct DropEditor {
    dispatch::ManualDispatch dispatch;
    std::shared_ptr<RecordingParser> parser = std::make_shared<RecordingParser>();
    EditorFixture f;
    // The process ID keeps test processes that run side by side apart. Within one process the path
    // is always the same and the destructor deletes it, so keep only one DropEditor alive at a
    // time.
    fs::path dir = fs::temp_directory_path() / ("tavrix-drop-" + std::to_string(::getpid()));
    DropEditor() {
        f.store.setPresetParser(parser);
        fs::create_directories(dir);
    }
    ~DropEditor() { fs::remove_all(dir); }

    fs::path write(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(dir / name) << text;
        return dir / name;
    }
    QWidget* overlay() const { return f.view->findChild<QWidget*>("presetDropOverlay"); }
    // sendEvent delivers synchronously, so the view has reacted when this returns. The event keeps
    // just a pointer to the data, which must stay alive until then.
    void enter(const QMimeData& data) {
        QDragEnterEvent e(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.view.get(), &e);
    }
    void leave() {
        QDragLeaveEvent e;
        QCoreApplication::sendEvent(f.view.get(), &e);
    }
    void drop(const QMimeData& data) {
        // A real drop is preceded by a drag enter, so the view gets both in that order.
        enter(data);
        QDropEvent e(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.view.get(), &e);
        // The file read runs on the store's work queue.
        for (int i = 0; i < 200 && f.store.activeImportTask(); ++i) {
            // With at most 200 rounds and 5 ms pauses this waits about a second, so a stuck import
            // fails the checks that follow instead of hanging the test.
            dispatch.runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // One more run delivers whatever was queued between the last round and the end of the
        // task.
        dispatch.runUntilIdle();
    }
    // QMimeData cannot be copied, hence the pointer. The paths need not exist: the hover test
    // passes a file that was never written.
    static std::unique_ptr<QMimeData> urls(const std::vector<fs::path>& paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> list;
        for (const fs::path& p : paths) list.push_back(QUrl::fromLocalFile(QString::fromStdString(p.string())));
        data->setUrls(list);
        return data;
    }
};

} // namespace

TEST(PresetDropOverlay, TheOverlayShowsWhileADragHoversAndGoesOnLeave) {
    DropEditor d;
    ASSERT_TRUE(d.overlay());
    EXPECT_FALSE(d.overlay()->isVisible());
    auto data = DropEditor::urls({d.dir / "a.txt"});
    d.enter(*data);
    EXPECT_TRUE(d.f.view->localState().isDropTargeted());
    EXPECT_TRUE(d.overlay()->isVisible());
    EXPECT_TRUE(d.overlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The overlay is inset by 8 on each side of the view.
    EXPECT_EQ(d.overlay()->geometry(), d.f.view->rect().adjusted(8, 8, -8, -8));
    // Graphite is dark: the dashed frame is accent blue along the top edge somewhere.
    GrabProbe probe(*d.overlay());
    // The frame is dashed, so a single pixel could fall into a gap. The scan runs along the top
    // edge from x = 20 to 59 and stops at the first pixel that is clearly blue.
    bool blueOnEdge = false;
    for (int x = 20; x < 60 && !blueOnEdge; ++x) blueOnEdge = probe.pixel(x, 1).blue() > 150 && probe.pixel(x, 1).red() < 120;
    EXPECT_TRUE(blueOnEdge);
    writeScreenshot("editor-drop-overlay", *d.f.view);
    d.leave();
    EXPECT_FALSE(d.f.view->localState().isDropTargeted());
    EXPECT_FALSE(d.overlay()->isVisible());
}

TEST(PresetDropOverlay, DroppedFilesReachTheImportByTheirExtension) {
    struct Case {
        std::string name;
        bool imported;
    };
    // A name without an extension and an upper-case one are accepted, a sound file is not. All
    // three hold the same kind of filter text, so the name alone decides.
    for (const Case& c : {Case{"Headphones", true}, Case{"preset.CFG", true}, Case{"song.wav", false}}) {
        DropEditor d;
        const fs::path file = d.write(c.name, "Filter 1: ON PK Fc 100 Hz Gain 3 dB Q 1 " + c.name);
        d.drop(*DropEditor::urls({file}));
        EXPECT_FALSE(d.f.view->localState().isDropTargeted()) << c.name;
        EXPECT_EQ(d.parser->texts.size(), c.imported ? 1u : 0u) << c.name;
        // An accepted file leaves the parser's error as its message; a refused one leaves no
        // message at all.
        EXPECT_EQ(d.f.store.importStatusMessage().has_value(), c.imported) << c.name << " (parse error shown)";
    }
}

TEST(PresetDropOverlay, OnlyTheFirstFileCountsAndAFileWinsOverText) {
    DropEditor d;
    const fs::path a = d.write("a.txt", "first"), b = d.write("b.txt", "second");
    d.drop(*DropEditor::urls({a, b}));
    ASSERT_EQ(d.parser->texts.size(), 1u);
    EXPECT_EQ(d.parser->texts[0], "first");

    // Setting text keeps the URLs, so this data offers both formats. One further parse, with the
    // file's content, shows that the typed text was ignored.
    auto both = DropEditor::urls({b});
    both->setText("typed text");
    d.drop(*both);
    ASSERT_EQ(d.parser->texts.size(), 2u);
    EXPECT_EQ(d.parser->texts[1], "second");
}

TEST(PresetDropOverlay, LargeTextShowsTheTooLargeBannerAtOnceAndAFolderIsNotARegularFile) {
    DropEditor d;
    QMimeData big;
    big.setData("text/plain", QByteArray(3'000'000, 'a'));
    d.drop(big);
    EXPECT_EQ(d.f.store.importStatusMessage(), L10n::tr(L10nKey::importErrorTooLarge, AppLanguage::en));
    EXPECT_TRUE(d.f.store.importStatusIsError());
    EXPECT_TRUE(d.parser->texts.empty());

    // The folder must fail with an error other than the size one, and without reaching the parser.
    fs::create_directories(d.dir / "Folder");
    d.drop(*DropEditor::urls({d.dir / "Folder"}));
    EXPECT_TRUE(d.parser->texts.empty());
    ASSERT_TRUE(d.f.store.importStatusMessage());
    EXPECT_NE(*d.f.store.importStatusMessage(), L10n::tr(L10nKey::importErrorTooLarge, AppLanguage::en));
    EXPECT_TRUE(d.f.store.importStatusIsError());

    // Small text still gets through after two failed drops, so an earlier error does not block the
    // next import.
    QMimeData text;
    text.setText("Preamp: -3 dB");
    d.drop(text);
    ASSERT_EQ(d.parser->texts.size(), 1u);
    EXPECT_EQ(d.parser->texts[0], "Preamp: -3 dB");
}
