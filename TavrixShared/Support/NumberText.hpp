#pragma once
// Numbers as text for logs, reports and fixed formats, always in the C locale: the UI toolkit
// sets the process locale at start, and "48.0 kHz" must never become "48,0 kHz". Nothing here
// reads the process locale.

#include <cstdint>
#include <string>

namespace tavrix {

/// As "%.<decimals>f" would write it in the C locale: full stop, no grouping.
std::string fixedText(double value, int decimals);

/// Plain decimal, a minus sign for negative values, no grouping.
std::string integerText(int64_t value);

/// The shortest text that reads back as the same Double, written the way log lines show a
/// Double: always with a fraction or exponent ("48000.0", "0.1", "1e-05", "1e+17"),
/// "nan", "inf" and "-inf" for the non-finite values.
std::string shortestText(double value);

} // namespace tavrix
