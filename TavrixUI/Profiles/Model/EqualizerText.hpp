#pragma once
// Reading equalizer text as it is published and shared: the EqualizerAPO parametric form
// ("Preamp:" and "Filter N: ON PK Fc … Hz Gain … dB Q …" lines, header comments) and the
// GraphicEQ lines it may carry. Pure functions over text: any thread. The import that turns a
// reading into a proposed preset is AutoEQParser.hpp.

#include "TavrixShared/Model/EQBand.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::AutoEQParser {

/// A value token as a number: every "," becomes "." and every "Hz" and "dB" (any letter case)
/// goes; what is left must be a whole decimal number (sign, digits, fraction, exponent), and
/// finite. "1,5" and "1000Hz" read; "0x10", "inf", "nan", "1e400" and "1..5" do not.
std::optional<double> readNumber(std::string_view token);

/// Every occurrence of an ASCII needle removed, in any letter case.
void removeIgnoringCase(std::string& text, std::string_view needle);

/// The text without white space and line breaks at both ends.
std::string_view trimmedText(std::string_view text);

/// The text's pieces between runs of white space and line breaks.
std::vector<std::string_view> whitespaceTokens(std::string_view text);

/// The Q of a bandwidth in octaves: √(2^bw) ÷ (2^bw − 1), the divisor kept above 10⁻⁶.
double qFromOctaves(double octaves);

/// What the lines of a parametric or GraphicEQ text hold.
struct EqualizerTextReading {
    /// Every filter line that gave a band, in file order, named by type and number ("Peak 3").
    std::vector<EQBand> bands;
    /// The last "Preamp:" line that gave a value, rounded by `roundPreamp`.
    std::optional<double> preamp;
    /// From the first header comment that names the preset ("# … Parametric EQ Preset: Warm
    /// Room", "# Name: …"); letter case as written.
    std::optional<std::string> headerName;
    /// The "GraphicEQ:" lines' points joined with "; ", empty when there were none.
    std::string graphicEQPoints;
};

/// Reads already trimmed, bounded text line by line; lines that cannot be read are skipped.
EqualizerTextReading readEqualizerText(std::string_view text);

/// Not finite: 0; else limited to -24 … +12 dB and rounded to 0.1 dB.
double roundPreamp(double value);

} // namespace tavrix::AutoEQParser
