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
        DirectPixelWriters::current() = DirectPixelWriters{};
        DirectPixelWriters::setLog([this](std::string_view line) { logged.emplace_back(line); });
    }
    void TearDown() override { DirectPixelWriters::current() = saved; }

    DirectPixelWriters saved = DirectPixelWriters::current();
    std::vector<std::string> logged;
};

} // namespace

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

TEST_F(DirectPixelWritersTest, TheSummaryTellsWhatEachWriterDidOnItsLastPaintAndWhy) {
    EXPECT_EQ(DirectPixelWriters::summary(), "spectrum fill: not drawn yet; spectrum outline: not drawn yet");
    DirectPixelWriters::note(DirectWriter::spectrumFill, DirectWriterOutcome::probeDiffers);
    DirectPixelWriters::note(DirectWriter::spectrumOutline, DirectWriterOutcome::direct);
    EXPECT_EQ(DirectPixelWriters::summary(),
              "spectrum fill: painter (its probe differs from this Qt's painter); spectrum outline: direct");
    DirectPixelWriters::note(DirectWriter::spectrumFill, DirectWriterOutcome::notWholePixelImage);
    DirectPixelWriters::note(DirectWriter::spectrumOutline, DirectWriterOutcome::sharedImage);
    EXPECT_EQ(DirectPixelWriters::summary(), "spectrum fill: painter (not a 32-bit image at whole pixels); spectrum "
                                             "outline: painter (the window's image is shared)");
}
