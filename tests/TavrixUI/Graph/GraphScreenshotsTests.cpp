/*
 * Stacks the graph's layers on one host in three themes, gives them the same bands, a spectrum and
 * live band deltas, and writes a picture of each theme for a person to judge. Only two facts are
 * asserted, that the spectrum shape and the dynamic overlay are shown; pixels are not compared.
 * The order of the add calls is the stacking order, as a later child widget is painted over
 * earlier ones.
 */
#include "GraphTestStack.hpp"
#include "Model/GraphBands.hpp"

#include "TavrixUI/Graph/EQCurveLayer.hpp"
#include "TavrixUI/Graph/HoverCrosshairAndPillView.hpp"
#include "TavrixUI/Graph/LiveDynamicEQOverlayLayer.hpp"
#include "TavrixUI/Graph/SelectedBandHighlightCanvas.hpp"
#include "TavrixUI/Graph/SpectrumLayer.hpp"
#include "TavrixUI/Graph/StaticEQGridLayer.hpp"
#include "UITestSupport/GrabProbe.hpp"
#include "UITestSupport/Screenshot.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;
using namespace tavrix::test;

namespace {

} // namespace

TEST(GraphScreenshots, EveryLayerStackedInEachThemeIsWrittenForPeopleToLookAt) {
    const std::vector<EQBand> bands = {graphBand(FilterType::lowshelf, 90, 4, 0.7),
                                       graphBand(FilterType::peaking, 400, -3, 1.4, -6.0),
                                       graphBand(FilterType::peaking, 2500, 3, 1.0, 6.0),
                                       graphBand(FilterType::highshelf, 9000, -2, 0.7)};
    std::vector<float> bins(96);
    // The bins form a slow wave on a falling slope: bin 11 reaches about 0.55 + 0.25 - 0.044 =
    // 0.756 and bin 33 about 0.55 - 0.25 - 0.132 = 0.168.
    for (size_t i = 0; i < bins.size(); ++i)
        bins[i] = static_cast<float>(0.55 + 0.25 * std::sin(static_cast<double>(i) / 7) - 0.004 * static_cast<double>(i));

    for (auto [name, scheme, mode] : {std::tuple{"graph-dark", ColorScheme::dark, AppThemeMode::dark},
                                      std::tuple{"graph-light", ColorScheme::light, AppThemeMode::light},
                                      std::tuple{"graph-graphite", ColorScheme::dark, AppThemeMode::graphite}}) {
        const ThemePalette palette{scheme, mode, false};
        // The feed and the observed models outlive the layers that hold on to them.
        FakeTelemetryFeed feed;
        BandInteractionState interaction;
        CrosshairHUDState crosshair;
        GraphHost host(palette);
        // isVisible() is false for the children of a hidden widget, so without this the overlay
        // check at the end would fail.
        host.show();
        host.add(new StaticEQGridLayer)->setInput({32, 12, 10, 22, scheme, mode, false});
        auto* spectrum = host.add(new SpectrumLayer);
        SpectrumLayerState s;
        s.isActive = s.isEnabled = true;
        s.scheme = scheme;
        s.themeMode = mode;
        spectrum->update(s);
        spectrum->attach(&feed);

        EQCurveLayerInput curves;
        curves.bands = bands;
        curves.selectedBandID = bands[2].id;
        curves.preamp = -2.5;
        curves.quickEQOffset.bassDB = 3;
        curves.loudnessAmount = 0.6;
        curves.scheme = scheme;
        curves.themeMode = mode;
        host.add(new EQCurveLayer)->setInput(curves);

        auto* overlay = host.add(new LiveDynamicEQOverlayLayer);
        DynamicEQOverlayInput dyn;
        dyn.bands = bands;
        // Preamp and offset are copied from the curve layer's input so that both layers work from
        // the same values.
        dyn.preamp = curves.preamp;
        dyn.quickEQOffset = curves.quickEQOffset;
        dyn.scheme = scheme;
        dyn.themeMode = mode;
        overlay->setInput(dyn);
        overlay->attach(&feed);

        interaction.hoveredBandID.set(bands[0].id);
        host.add(new SelectedBandHighlightCanvas(interaction))
            ->setInput({bands, bands[2].id, std::nullopt, 48000, 32, 12, 10, 22});
        auto* hover = host.add(new HoverCrosshairAndPillView(crosshair));
        std::vector<BiquadCoeffs> coeffs = precomputeActiveBiquadCoeffs(bands, 48000);
        hover->setInput({32, 12, 10, 22, palette, coeffs, std::nullopt, curves.preamp, 48000});
        crosshair.freq.set(2500.0);
        crosshair.point.set(GraphPoint{curves.geometry.padL + 500, 120});

        GraphTelemetryFrame frame;
        frame.spectrumBins = bins;
        frame.spectrumGeneration = 1;
        // One delta for each band, in order: the two nonzero ones belong to the bands given a
        // fifth argument, and their signs agree, -3.5 with -6 and 2.2 with 6.
        frame.dynamicBandDeltasDB = {0, -3.5f, 2.2f, 0};
        // commit calls the listeners before it returns, so a listening layer has the frame by the
        // time of the grab.
        feed.commit(frame);

        const QImage image = GrabProbe(host).image();
        EXPECT_TRUE(spectrum->isShapeShown());
        EXPECT_TRUE(overlay->isVisible());
        writeScreenshot(name, image);
        crosshair.clear();
    }
}
