/*
 * Splits the index text into lines and turns each line that fits the list format into a catalogue
 * entry. parseIndex owns the set of seen paths and passes it to parseIndexLine for every line, so
 * of several lines with one path only the first can give an entry. A line that does not fit yields
 * nothing and does not stop the run.
 */
#include "TavrixUI/Profiles/Model/AutoEQIndexParser.hpp"

#include "TavrixShared/Model/InputSanitizer.hpp"
#include "TavrixShared/Policies/URLCommandPolicy.hpp"

namespace tavrix::AutoEQIndexParser {

namespace {

std::string_view trimmedBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string withoutZeroWidthSpaces(std::string_view s) {
    static constexpr std::string_view zeroWidthSpace = "\u200B";
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        // Near the end substr returns a shorter piece, which cannot match, so no separate bounds
        // check is needed.
        if (s.substr(i, zeroWidthSpace.size()) == zeroWidthSpace) {
            i += zeroWidthSpace.size();
        } else {
            out += s[i++];
        }
    }
    return out;
}

/// The length of the line terminator at `i`, 0 when there is none.
size_t terminatorLength(std::string_view text, size_t i) {
    const char c = text[i];
    if (c == '\n') return 1;
    if (c == '\r') return (i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    // U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR: E2 80 A8 / A9.
    if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9'))
        return 3;
    return 0;
}

} // namespace

// For "- [Model A](./Lab/over-ear/Model%20A) by Lab on Rig 4" the model is "Model A", the path
// "Lab/over-ear/Model A", the source "Lab" and the rig "Rig 4".
std::optional<AutoEQCatalogEntry> parseIndexLine(std::string_view rawLine, std::unordered_set<std::string>& seenPaths) {
    const std::string_view line = trimmedBlanks(rawLine);
    if (!line.starts_with("- [")) return std::nullopt;
    const size_t modelEnd = line.find("](./", 3);
    if (modelEnd == std::string_view::npos) return std::nullopt;
    const std::string_view model = line.substr(3, modelEnd - 3);
    const size_t linkStart = modelEnd + 4;

    // From the end, so a folder name with parentheses of its own is read whole.
    std::string_view rawPath;
    std::string_view sourceText;
    const size_t by = line.rfind(") by ");
    if (by != std::string_view::npos && by >= linkStart) {
        rawPath = line.substr(linkStart, by - linkStart);
        sourceText = trimmedBlanks(line.substr(by + 5));
    } else {
        const size_t close = line.rfind(')');
        if (close == std::string_view::npos || close < linkStart) return std::nullopt;
        rawPath = line.substr(linkStart, close - linkStart);
    }
    // These characters are refused only in their raw form; a folder name may still carry "?" or
    // "#" percent-encoded.
    if (rawPath.empty() || rawPath.find_first_of("?#\\") != std::string_view::npos ||
        rawPath.find("://") != std::string_view::npos)
        return std::nullopt;

    std::string relativePath = percentDecoded(rawPath);
    // The rules are applied to the decoded path, so an encoded ".." or backslash is caught too,
    // and an encoded slash separates components like a plain one.
    const auto components = AutoEQCatalogEntry::folderComponents(relativePath);
    if (!components) return std::nullopt;
    const std::string firstComponent(components->front());
    if (!seenPaths.insert(relativePath).second) return std::nullopt;

    std::string modelName = InputSanitizer::sanitizePresetName(withoutZeroWidthSpaces(model), "",
                                                               AutoEQCatalogEntry::maxModelNameLength);
    if (modelName.empty()) return std::nullopt;

    constexpr size_t sourceLength = AutoEQCatalogEntry::maxSourceLength;
    AutoEQCatalogEntry entry;
    // The first " on " splits, so "Lab on Rig on Stand" gives source "Lab" and rig "Rig on Stand".
    // A source that sanitizes to nothing takes the path's first folder, while such a rig is left
    // out.
    if (const size_t on = sourceText.find(" on "); on != std::string_view::npos) {
        entry.source = InputSanitizer::sanitizePresetName(sourceText.substr(0, on), firstComponent, sourceLength);
        std::string rig = InputSanitizer::sanitizePresetName(sourceText.substr(on + 4), "", sourceLength);
        if (!rig.empty()) entry.rig = std::move(rig);
    } else if (!sourceText.empty()) {
        entry.source = InputSanitizer::sanitizePresetName(sourceText, firstComponent, sourceLength);
    } else {
        entry.source = InputSanitizer::sanitizePresetName(firstComponent, "AutoEQ", sourceLength);
    }
    entry.id = AutoEQCatalogEntry::makeID(relativePath);
    entry.formFactor = guessAutoEQFormFactor(relativePath);
    entry.modelName = std::move(modelName);
    // Moved last: the id and form factor are computed from relativePath, and the views in
    // components refer to it.
    entry.relativePath = std::move(relativePath);
    return entry;
}

std::vector<AutoEQCatalogEntry> parseIndex(std::string_view text) {
    std::vector<AutoEQCatalogEntry> entries;
    if (text.empty() || text.size() > maxIndexBytes) return entries;
    entries.reserve(reservedEntries);
    std::unordered_set<std::string> seenPaths;
    seenPaths.reserve(reservedEntries);
    size_t start = 0;
    // The position just past the text counts as a line end, so a last line without a terminator is
    // read too. With "a\nb", "a" is taken at 1 and "b" at 3, where the text ends.
    for (size_t i = 0; i <= text.size();) {
        const size_t terminator = i < text.size() ? terminatorLength(text, i) : 1;
        if (terminator == 0) {
            ++i;
            continue;
        }
        if (auto entry = parseIndexLine(text.substr(start, i - start), seenPaths)) entries.push_back(std::move(*entry));
        i += terminator;
        start = i;
    }
    return entries;
}

} // namespace tavrix::AutoEQIndexParser
