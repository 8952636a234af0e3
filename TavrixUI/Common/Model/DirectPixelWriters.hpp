#pragma once
// The live graph's pixels the UI writes straight into the window's image instead of through
// QPainter (the spectrum's fill and outline, the opaque rows of kept images), each matching this
// Qt's raster engine behind a probe. One switch per writer, all on: a benchmark turns one off to
// weigh what it saves. Each writer tells what it last did, for the diagnostics report; a probe's
// verdict is logged once.
// Main thread only.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

enum class DirectWriter {
    /// The spectrum's fill scan-converted into the window's image.
    spectrumFill,
    /// The spectrum's outline walked into the window's image.
    spectrumOutline,
    /// A kept image's opaque rows copied into the window's image, each from the first of the
    /// identical rows it belongs to: a canvas of a few distinct rows is read from a few rows kept
    /// in cache instead of from all over the image.
    opaqueRowCopy,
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
    bool opaqueRowCopy = true;

    static DirectPixelWriters& current();
    bool isOn(DirectWriter writer) const;

    /// Whether `writer` writes directly on this paint, noted as its last outcome: only while it is
    /// switched on, the painter has no clip of its own, it draws into a 32-bit image at whole
    /// pixels and the writer's probe (asked only then) matches the painter.
    static bool decide(DirectWriter writer, bool painterClips, bool wholePixelImage, bool (*drawsAsThePainter)());

    /// Keeps what `writer` did on its last paint.
    static void note(DirectWriter writer, DirectWriterOutcome outcome);
    static DirectWriterOutcome lastOutcome(DirectWriter writer);
    /// Logs a probe's verdict; the first call for a writer only.
    static void noteProbe(DirectWriter writer, bool drawsAsThePainter);
    /// The verdict of `writer`'s probe, which draws both ways and tells whether they match: run
    /// at the first call only, its verdict logged.
    static bool probed(DirectWriter writer, bool (*probe)());
    /// Where the verdicts go: the log unless set.
    static void setLog(std::function<void(std::string_view)> log);
    /// One line for the diagnostics report: each writer and what it last did.
    static std::string summary();

private:
    std::array<DirectWriterOutcome, 3> outcomes_{};
    std::array<bool, 3> probed_{};
    std::array<std::optional<bool>, 3> verdicts_{};
    std::function<void(std::string_view)> log_;
};

} // namespace tavrix
