/*
 * Maps each profile category to a symbol name, with the listening symbol as the fallback for a
 * value outside the named cases.
 */
#include "TavrixUI/Common/Model/ReferenceProfileSymbol.hpp"

namespace tavrix {

std::string categorySymbol(ReferenceProfileCategory category) {
    switch (category) {
    case ReferenceProfileCategory::macbook: return "laptopcomputer";
    case ReferenceProfileCategory::display: return "display";
    case ReferenceProfileCategory::appleAudio: return "airpodspro";
    case ReferenceProfileCategory::listening: return "waveform.circle.fill";
    }
    return "waveform.circle.fill";
}

} // namespace tavrix
