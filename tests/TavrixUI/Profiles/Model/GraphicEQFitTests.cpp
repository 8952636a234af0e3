#include "ProfileFixtures.hpp"
#include "TavrixShared/Model/FilterMath.hpp"
#include "TavrixUI/Profiles/Model/AutoEQParser.hpp"
#include "TavrixUI/Profiles/Model/EqualizerText.hpp"
#include "TavrixUI/Profiles/Model/GraphicEQFit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace tavrix;
using namespace tavrix::AutoEQParser;

namespace {

struct Peak {
    std::string name;
    double freq, gain, q;
    bool operator==(const Peak&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Peak& p) {
    return os << p.name << " " << p.freq << " Hz " << p.gain << " dB Q " << p.q;
}

std::vector<Peak> peaks(const std::vector<EQBand>& bands) {
    std::vector<Peak> out;
    for (const EQBand& b : bands) {
        EXPECT_EQ(b.type, FilterType::peaking) << b.name;
        EXPECT_TRUE(b.enabled) << b.name;
        out.push_back({b.name, b.freq, b.gain, b.q});
    }
    return out;
}

std::vector<GraphicEQPoint> logSpaced(size_t n, double from, double to, double (*gainAt)(size_t)) {
    std::vector<GraphicEQPoint> points;
    for (size_t i = 0; i < n; ++i)
        points.push_back({from * std::pow(to / from, double(i) / double(n - 1)), gainAt(i)});
    return points;
}

std::string pointText(const std::vector<GraphicEQPoint>& points) {
    std::string text;
    for (const auto& p : points)
        text += (text.empty() ? "" : "; ") + std::to_string(p.freq) + " " + std::to_string(p.gain);
    return text;
}

double rms(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v)
        sum += x * x;
    return std::sqrt(sum / double(v.size()));
}

} // namespace

TEST(GraphicEQPoints, ShortListsBecomeOnePeakPerPointWithQFromTheSpacing) {
    struct Case {
        const char* text;
        std::optional<std::vector<Peak>> bands;
    };
    const Case cases[] = {
        {"1000 3", std::vector<Peak>{{"Peak 1", 1000, 3, 1.41}}},
        {"100 2; 200 -1; 400 0",
         std::vector<Peak>{{"Peak 1", 100, 2, 1.41}, {"Peak 2", 200, -1, 1.41}, {"Peak 3", 400, 0, 1.41}}},
        {"100,5 2,5; 1kHz 3", std::vector<Peak>{{"Peak 1", 100.5, 2.5, 1.41}}},
        {"400Hz -1dB;;200 3 extra; lonely; 100 1",
         std::vector<Peak>{{"Peak 1", 100, 1, 1.41}, {"Peak 2", 200, 3, 1.41}, {"Peak 3", 400, -1, 1.41}}},
        {"10 5; 15 4", std::vector<Peak>{{"Peak 1", 20, 4, 1.41}}},
        {"1000 2; 1000.03 -2", std::vector<Peak>{{"Peak 1", 1000, -2, 1.41}}},
        // The narrowest width, 0.15 octave, gives the highest Q.
        {"1000 1; 1001 2", std::vector<Peak>{{"Peak 1", 1000, 1, 9.61}, {"Peak 2", 1001, 2, 9.61}}},
        {"1000 1; 8000 2", std::vector<Peak>{{"Peak 1", 1000, 1, 0.5}, {"Peak 2", 8000, 2, 0.5}}},
        {"30000 40; 5000 -40", std::vector<Peak>{{"Peak 1", 5000, -24, 0.67}, {"Peak 2", 20000, 24, 0.67}}},
        {"0 3; -10 2; 1000 x", std::nullopt},
        {"", std::nullopt},
        {"inf 3; 100 nan", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto bands = parseGraphicEQ(c.text);
        ASSERT_EQ(bands.has_value(), c.bands.has_value()) << c.text;
        if (bands) {
            EXPECT_EQ(peaks(*bands), *c.bands) << c.text;
        }
    }
}

TEST(GraphicEQPoints, LongListsAreFittedAtTheThirdOctaveCentresTheyCover) {
    const auto bands33 =
        parseGraphicEQ(pointText(logSpaced(33, 20, 20000, [](size_t i) { return std::sin(double(i)); })));
    ASSERT_TRUE(bands33);
    ASSERT_EQ(bands33->size(), 31u);
    for (size_t j = 0; j < 31; ++j) {
        EXPECT_EQ((*bands33)[j].name, "ISO " + std::to_string(j + 1));
        EXPECT_DOUBLE_EQ((*bands33)[j].freq, isoCentreFrequencies[j]);
    }
    // The Q follows the centre: near 2.8 at low frequencies, floored at 0.65 near the top.
    EXPECT_DOUBLE_EQ((*bands33)[17].q, 2.79);
    EXPECT_DOUBLE_EQ((*bands33)[30].q, 0.65);

    const auto bands100 = parseGraphicEQ(pointText(logSpaced(100, 1000, 10000, [](size_t) { return 2.0; })));
    ASSERT_TRUE(bands100);
    std::vector<double> centres;
    for (const EQBand& b : *bands100)
        centres.push_back(b.freq);
    EXPECT_EQ(centres,
              (std::vector<double>{1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000}));
}

TEST(GraphicEQPoints, AFlatCurveFitsToZeroAndAnyCurveStaysInsideTheGainRange) {
    const auto flat = logSpaced(50, 20, 20000, [](size_t) { return 0.0; });
    for (const EQBand& b : fitGraphicEQ(flat, isoCentreFrequencies))
        EXPECT_EQ(b.gain, 0) << b.name;

    const auto wild = logSpaced(60, 20, 20000, [](size_t i) { return i % 2 ? 24.0 : -24.0; });
    for (const EQBand& b : fitGraphicEQ(wild, isoCentreFrequencies)) {
        EXPECT_TRUE(std::isfinite(b.gain)) << b.name;
        EXPECT_GE(b.gain, -24) << b.name;
        EXPECT_LE(b.gain, 24) << b.name;
    }
    EXPECT_TRUE(fitGraphicEQ(flat, {}).empty());
}

TEST(GraphicEQPoints, MoreThanOneHundredSixtyPointsAreFittedOnALogGridOfOneHundredSixty) {
    // A jagged curve: fitting its 200 points directly would differ from fitting the grid.
    const auto points =
        logSpaced(200, 30, 18000, [](size_t i) { return i % 3 == 0 ? 6.0 : -3.0 + 0.01 * double(i); });
    std::vector<GraphicEQPoint> grid;
    const double lo = std::log10(points.front().freq), hi = std::log10(points.back().freq);
    for (size_t k = 0; k < 160; ++k) {
        const double f = std::pow(10.0, lo + double(k) / 159.0 * (hi - lo));
        size_t i = 0;
        while (i + 2 < points.size() && points[i + 1].freq <= f)
            ++i;
        const double t = std::clamp((std::log10(f) - std::log10(points[i].freq)) /
                                        (std::log10(points[i + 1].freq) - std::log10(points[i].freq)),
                                    0.0, 1.0);
        grid.push_back({f, points[i].gain + t * (points[i + 1].gain - points[i].gain)});
    }
    const auto direct = fitGraphicEQ(points, isoCentreFrequencies);
    const auto onGrid = fitGraphicEQ(grid, isoCentreFrequencies);
    ASSERT_EQ(direct.size(), onGrid.size());
    for (size_t j = 0; j < direct.size(); ++j)
        EXPECT_NEAR(direct[j].gain, onGrid[j].gain, 0.051) << direct[j].name;
}

TEST(GraphicEQPoints, APublishedCurveIsFollowedFarCloserThanItsOwnSize) {
    for (const std::string& name : test::profileFixtureNames("GraphicEQ.txt")) {
        const auto imported = AutoEQParser::parse(test::readProfileFixture(name), name, AppLanguage::en);
        ASSERT_TRUE(imported.ok()) << name;
        EXPECT_EQ(imported->sourceFormat, AutoEQSourceFormat::graphicEQ) << name;
        ASSERT_EQ(imported->preset.bands.size(), 31u) << name;

        const std::string text = test::readProfileFixture(name);
        const auto coeffs = precomputeActiveBiquadCoeffs(imported->preset.bands, 48000);
        std::vector<double> target, error;
        size_t start = text.find(':') + 1;
        while (start < text.size()) {
            const size_t end = std::min(text.find(';', start), text.size());
            const auto tokens = whitespaceTokens(std::string_view(text).substr(start, end - start));
            start = end + 1;
            const double f = *readNumber(tokens[0]), g = *readNumber(tokens[1]);
            target.push_back(g);
            error.push_back(g - evalCascadeMagnitudeDB(coeffs, f, 48000));
        }
        ASSERT_EQ(target.size(), 127u) << name;
        EXPECT_LT(rms(error), 0.1 * rms(target))
            << name << ": fit " << rms(error) << " dB, curve " << rms(target);
    }
}
