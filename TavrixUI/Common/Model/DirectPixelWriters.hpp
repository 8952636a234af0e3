#pragma once
// The live graph's pixels the UI writes straight into the window's image instead of through
// QPainter (the spectrum's fill and outline), each matching this Qt's raster engine behind a
// probe. One switch per writer, all on: a benchmark turns one off to weigh what it saves. Each
// writer tells what it last did, for the diagnostics report; a probe's verdict is logged once.
// Main thread only.

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace tavrix {

enum class DirectWriter {
    /// The spectrum's fill scan-converted into the window's image.
    spectrumFill,
    /// The spectrum's outline walked into the window's image.
    spectrumOutline,
};

enum class DirectWriterOutcome {
    notDrawnYet,
    direct,
    switchedOff,
    /// The probe drew otherwise than this Qt's painter.
    probeDiffers,
    /// The painter draws into something other than a 32-bit image it shifts by whole pixels at
    /// full opacity (a device pixel ratio other than 1, another engine).
    notWholePixelImage,
    /// The painter had a clip of its own.
    clipped,
    /// The image the painter draws into shares its pixels with another.
    sharedImage,
};

struct DirectPixelWriters {
    bool spectrumFill = true;
    bool spectrumOutline = true;

    static DirectPixelWriters& current();
    bool isOn(DirectWriter writer) const;

    /// Keeps what `writer` did on its last paint.
    static void note(DirectWriter writer, DirectWriterOutcome outcome);
    static DirectWriterOutcome lastOutcome(DirectWriter writer);
    /// Logs a probe's verdict; the first call for a writer only.
    static void noteProbe(DirectWriter writer, bool drawsAsThePainter);
    /// Where the verdicts go: the log unless set.
    static void setLog(std::function<void(std::string_view)> log);
    /// One line for the diagnostics report: each writer and what it last did.
    static std::string summary();

private:
    std::array<DirectWriterOutcome, 2> outcomes_{};
    std::array<bool, 2> probed_{};
    std::function<void(std::string_view)> log_;
};

} // namespace tavrix
