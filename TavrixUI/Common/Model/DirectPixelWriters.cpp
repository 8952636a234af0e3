/*
 * Decides paint by paint whether a writer may bypass QPainter, and keeps the answers for the
 * report. The switches, last outcomes, probe verdicts and log target all sit in the one instance
 * behind current(), which the static functions share without a lock. A paint asks decide(), which
 * calls the probe function it is given and records the outcome through note(). Such a function can
 * rest on probed(), which keeps the verdict so that later paints don't draw the comparison again.
 */
#include "TavrixUI/Common/Model/DirectPixelWriters.hpp"

#include "TavrixShared/Services/SafeFileLogger.hpp"

#include <utility>

namespace tavrix {

namespace {

const char* nameOf(DirectWriter writer) {
    switch (writer) {
    case DirectWriter::spectrumFill: return "spectrum fill";
    case DirectWriter::spectrumOutline: return "spectrum outline";
    case DirectWriter::opaqueRowCopy: return "opaque row copy";
    }
    return "";
}

const char* textOf(DirectWriterOutcome outcome) {
    switch (outcome) {
    case DirectWriterOutcome::notDrawnYet: return "not drawn yet";
    case DirectWriterOutcome::direct: return "direct";
    case DirectWriterOutcome::switchedOff: return "painter (switched off)";
    case DirectWriterOutcome::probeDiffers: return "painter (its probe differs from this Qt's painter)";
    case DirectWriterOutcome::notWholePixelImage: return "painter (not a 32-bit image at whole pixels)";
    case DirectWriterOutcome::clipped: return "painter (the painter has a clip)";
    case DirectWriterOutcome::sharedImage: return "painter (the window's image is shared)";
    }
    return "";
}

} // namespace

DirectPixelWriters& DirectPixelWriters::current() {
    static DirectPixelWriters writers;
    return writers;
}

bool DirectPixelWriters::isOn(DirectWriter writer) const {
    switch (writer) {
    case DirectWriter::spectrumFill: return spectrumFill;
    case DirectWriter::spectrumOutline: return spectrumOutline;
    case DirectWriter::opaqueRowCopy: return opaqueRowCopy;
    }
    return false;
}

bool DirectPixelWriters::decide(DirectWriter writer, bool painterClips, bool wholePixelImage,
                                bool (*drawsAsThePainter)()) {
    using enum DirectWriterOutcome;
    // The first failing test names the outcome, so a writer that is switched off while the painter
    // clips reports the switch. The probe stands last because it may have to draw; a refused paint
    // never runs it. The sharedImage outcome is never chosen here and reaches the report only
    // through note().
    const DirectWriterOutcome outcome = !current().isOn(writer) ? switchedOff
                                        : painterClips          ? clipped
                                        : !wholePixelImage      ? notWholePixelImage
                                        : !drawsAsThePainter()  ? probeDiffers
                                                                : direct;
    note(writer, outcome);
    return outcome == direct;
}

void DirectPixelWriters::note(DirectWriter writer, DirectWriterOutcome outcome) {
    // The enumerator's value is the array index, so a fourth writer needs all three arrays
    // enlarged as well as new cases in the switches and in summary().
    current().outcomes_[size_t(writer)] = outcome;
}

DirectWriterOutcome DirectPixelWriters::lastOutcome(DirectWriter writer) { return current().outcomes_[size_t(writer)]; }

void DirectPixelWriters::noteProbe(DirectWriter writer, bool drawsAsThePainter) {
    // This flag is separate from the cached verdict, so a direct call to noteProbe() also uses up
    // the writer's single log line.
    bool& probed = current().probed_[size_t(writer)];
    if (probed) return;
    probed = true;
    const std::string line =
        std::string("Graph: the ") + nameOf(writer) +
        (drawsAsThePainter ? " is written directly: its probe matches this Qt's painter"
                           : " goes through the painter: its probe differs from this Qt's painter");
    if (const auto& log = current().log_)
        log(line);
    else
        logMsg(line);
}

bool DirectPixelWriters::probed(DirectWriter writer, bool (*probe)()) {
    std::optional<bool>& verdict = current().verdicts_[size_t(writer)];
    if (!verdict) {
        verdict = probe();
        noteProbe(writer, *verdict);
    }
    return *verdict;
}

// Set this before the first probe: a verdict already logged isn't sent again to the new target. An
// empty function restores the normal log.
void DirectPixelWriters::setLog(std::function<void(std::string_view)> log) { current().log_ = std::move(log); }

std::string DirectPixelWriters::summary() {
    std::string text;
    for (const DirectWriter writer :
         {DirectWriter::spectrumFill, DirectWriter::spectrumOutline, DirectWriter::opaqueRowCopy}) {
        if (!text.empty()) text += "; ";
        text += std::string(nameOf(writer)) + ": " + textOf(lastOutcome(writer));
    }
    return text;
}

} // namespace tavrix
