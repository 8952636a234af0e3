/*
 * Turns three tone trims into one spec: the trims are sanitized, tested against the dead zone,
 * then each is designed as its own filter at a fixed frequency and Q. The flags and filters read
 * the same sanitized trims, so they agree.
 */
#include "Tavrix/DSP/SlotToneSpec.hpp"

#include "Tavrix/DSP/FixedBandDesign.hpp"
#include "TavrixShared/Model/ToneTrim.hpp"

#include <cmath>

namespace tavrix {

SlotToneSpec makeSlotToneSpec(double bassDB, double midDB, double trebleDB, double sampleRate) {
    constexpr double deadZoneDB = 0.05;
    const AppToneTrim trim = AppToneTrim{bassDB, midDB, trebleDB}.sanitized();
    const auto audible = [](double db) { return std::fabs(db) > deadZoneDB; };
    // Returning the shared constant keeps specs with nothing to do equal under operator==.
    if (!audible(trim.bassDB) && !audible(trim.midDB) && !audible(trim.trebleDB)) return SlotToneSpec::neutral;

    SlotToneSpec spec;
    spec.active = true;
    // Signed comparison: bass -6, mid 0, treble +3 sets hasBoost through treble alone, while bass
    // -6 by itself leaves it false.
    spec.hasBoost = trim.bassDB > deadZoneDB || trim.midDB > deadZoneDB || trim.trebleDB > deadZoneDB;
    spec.low = makeFixedBandSVFCoeffs("AppLow", FilterType::lowshelf, AppToneTrim::lowFreqHz, AppToneTrim::lowQ,
                                      trim.bassDB, audible(trim.bassDB), sampleRate);
    spec.mid = makeFixedBandSVFCoeffs("AppMid", FilterType::peaking, AppToneTrim::midFreqHz, AppToneTrim::midQ,
                                      trim.midDB, audible(trim.midDB), sampleRate);
    spec.high = makeFixedBandSVFCoeffs("AppHigh", FilterType::highshelf, AppToneTrim::highFreqHz,
                                       AppToneTrim::highQ, trim.trebleDB, audible(trim.trebleDB), sampleRate);
    return spec;
}

} // namespace tavrix
