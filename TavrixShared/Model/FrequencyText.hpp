#pragma once
// Display texts of frequencies and musical notes. The C locale always: a full stop as the
// decimal separator whatever the process locale.

#include <string>

namespace tavrix {

/// "999 Hz" below 1 kHz (rounded, halves away from zero, so 999.6 gives "1000 Hz");
/// "2 kHz" within 0.05 kHz of a whole number, else "1.5 kHz". A non-finite frequency gives "—".
std::string formatFrequency(double freq);

/// The nearest equal-tempered note with its octave, "A4" for 440 Hz; frequencies are taken
/// at no less than 16 Hz ("C0"), and 22 kHz, above or NaN give "F10".
std::string musicalNoteName(double freq);

} // namespace tavrix
