/*
 * Checks how the direct pixel writers record their state: the on/off switches, the kept probe
 * verdicts, the last outcome of each writer, the summary text and the log. All of it hangs on one
 * process-wide object reached through static calls, so a fixture resets that object before each
 * test and restores it afterwards. The tests go from the single records, a probe's verdict and a
 * painted outcome, up to the decision that combines switch, clip, image and probe and leaves its
 * reason as the last outcome.
 */
#include "TavrixUI/Common/Model/DirectPixelWriters.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavrix;

namespace {

// The process's writers, put back as they were after each test.
class DirectPixelWritersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts from default writers, so a verdict or outcome left by an earlier test in the same
        // process can't answer for this one.
        DirectPixelWriters::current() = DirectPixelWriters{};
        // The callback captures this fixture and copies each line into a string, because a
        // string_view need not outlive the call.
        DirectPixelWriters::setLog([this](std::string_view line) { logged.emplace_back(line); });
    }
    void TearDown() override { DirectPixelWriters::current() = saved; }

    // Initialised while the fixture is constructed, which is before SetUp resets the writers, so
    // it holds the state the process had before the test.
    DirectPixelWriters saved = DirectPixelWriters::current();
    std::vector<std::string> logged;
};

} // namespace

// Each verdict is noted twice, yet four calls must leave two lines. Both a match and a mismatch
// are logged, with different wording.
TEST_F(DirectPixelWritersTest, EachProbesVerdictIsLoggedOnceWhicheverWayItGoes) {
    DirectPixelWriters::noteProbe(DirectWriter::spectrumFill, true);
    DirectPixelWriters::noteProbe(DirectWriter::spectrumFill, true);
    DirectPixelWriters::noteProbe(DirectWriter::spectrumOutline, false);
    DirectPixelWriters::noteProbe(DirectWriter::spectrumOutline, false);
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "Graph: the spectrum fill is written directly: its probe matches this Qt's painter",
                          "Graph: the spectrum outline goes through the painter: its probe differs from this Qt's "
                          "painter",
                      }));
}

TEST_F(DirectPixelWritersTest, AProbeRunsAtTheFirstAskOnlyAndItsVerdictIsKeptAndLogged) {
    // A static local can be used by the lambdas without a capture, which keeps them convertible to
    // plain function pointers like the probes in the decision test.
    static int runs = 0;
    // The static outlives the test body, so it is set back for a repeated run in the same process.
    runs = 0;
    const auto differs = [] {
        ++runs;
        return false;
    };
    const auto matches = [] {
        ++runs;
        return true;
    };
    EXPECT_FALSE(DirectPixelWriters::probed(DirectWriter::opaqueRowCopy, differs));
    // The second probe would answer true, but the kept verdict of the first wins: the result stays
    // false and runs stays at 1. The next ask is for another writer, which has its own verdict, so
    // runs ends at 2.
    EXPECT_FALSE(DirectPixelWriters::probed(DirectWriter::opaqueRowCopy, matches));
    EXPECT_TRUE(DirectPixelWriters::probed(DirectWriter::spectrumFill, matches));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "Graph: the opaque row copy goes through the painter: its probe differs from this Qt's "
                          "painter",
                          "Graph: the spectrum fill is written directly: its probe matches this Qt's painter",
                      }));
}

TEST_F(DirectPixelWritersTest, TheSummaryTellsWhatEachWriterDidOnItsLastPaintAndWhy) {
    EXPECT_EQ(DirectPixelWriters::summary(),
              "spectrum fill: not drawn yet; spectrum outline: not drawn yet; opaque row copy: not drawn yet");
    DirectPixelWriters::note(DirectWriter::spectrumFill, DirectWriterOutcome::probeDiffers);
    DirectPixelWriters::note(DirectWriter::spectrumOutline, DirectWriterOutcome::direct);
    DirectPixelWriters::note(DirectWriter::opaqueRowCopy, DirectWriterOutcome::clipped);
    EXPECT_EQ(DirectPixelWriters::summary(), "spectrum fill: painter (its probe differs from this Qt's painter); "
                                             "spectrum outline: direct; opaque row copy: painter (the painter has a "
                                             "clip)");
    // A later note replaces the earlier one: the outline goes from direct to painter here, and the
    // summary mentions nothing of the first round.
    DirectPixelWriters::note(DirectWriter::spectrumFill, DirectWriterOutcome::notWholePixelImage);
    DirectPixelWriters::note(DirectWriter::spectrumOutline, DirectWriterOutcome::sharedImage);
    DirectPixelWriters::note(DirectWriter::opaqueRowCopy, DirectWriterOutcome::switchedOff);
    EXPECT_EQ(DirectPixelWriters::summary(), "spectrum fill: painter (not a 32-bit image at whole pixels); spectrum "
                                             "outline: painter (the window's image is shared); opaque row copy: "
                                             "painter (switched off)");
}

namespace {

bool matchingProbe() { return true; }
bool differingProbe() { return false; }
// Fails the test when asked: a writer that refuses for another reason never draws its probe.
bool probeNotAsked() {
    // ADD_FAILURE marks the test failed without ending it, so the remaining cases still run.
    ADD_FAILURE() << "the probe was asked";
    return false;
}

} // namespace

TEST_F(DirectPixelWritersTest, AWriterWritesDirectlyOnlyWhenOnUnclippedIntoAWholePixelImageAndMatchingItsProbe) {
    using enum DirectWriterOutcome;
    struct Case {
        const char* name;
        bool on, painterClips, wholePixelImage;
        bool (*probe)();
        DirectWriterOutcome outcome;
    };
    // The rows with two reasons fix the order of the checks: switched off is reported before
    // clipped, and clipped before a wrong device. The probe comes last, and is asked just when the
    // other three conditions hold.
    const Case cases[] = {
        {"all hold", true, false, true, matchingProbe, direct},
        {"switched off, clipped as well", false, true, true, probeNotAsked, switchedOff},
        {"clipped, into another device as well", true, true, false, probeNotAsked, clipped},
        {"another device", true, false, false, probeNotAsked, notWholePixelImage},
        {"the probe differs", true, false, true, differingProbe, probeDiffers},
    };
    for (const DirectWriter writer : {DirectWriter::spectrumFill, DirectWriter::opaqueRowCopy})
        for (const Case& c : cases) {
            // A probe's verdict is kept, so without this reset the match from "all hold" would
            // still answer in "the probe differs", and the differing probe would never run.
            DirectPixelWriters::current() = DirectPixelWriters{};
            DirectPixelWriters& writers = DirectPixelWriters::current();
            (writer == DirectWriter::spectrumFill ? writers.spectrumFill : writers.opaqueRowCopy) = c.on;
            // The return value says whether to write directly, while the reason is left in
            // lastOutcome. Both are compared, since four different outcomes share the same false.
            EXPECT_EQ(DirectPixelWriters::decide(writer, c.painterClips, c.wholePixelImage, c.probe),
                      c.outcome == direct)
                << c.name;
            EXPECT_EQ(DirectPixelWriters::lastOutcome(writer), c.outcome) << c.name;
            // The other writers keep their own switch and outcome.
            EXPECT_EQ(DirectPixelWriters::lastOutcome(DirectWriter::spectrumOutline), notDrawnYet) << c.name;
        }
}
