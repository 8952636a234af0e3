/*
 * Checks how a Markdown index of profile links is turned into catalog entries. Most tests hand
 * text to parseIndex, directly or one line at a time through parseOne, and compare the decoded
 * path, model, source, rig and form factor that come back. The others cover skipped lines,
 * repeated paths, length and size limits, two fixture excerpts, and the helpers that derive an id
 * and a form factor from a path. The tests share no state, so they can run in any order.
 */
#include "TavrixUI/Profiles/Model/AutoEQIndexParser.hpp"

#include "OnlineAutoEQTestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tavrix {
namespace {

using AutoEQIndexParser::parseIndex;

// Gives nullopt when the line was skipped. More than one entry is recorded as a failure but the
// first is still returned, because gtest's ASSERT macros cannot be used in a function that returns
// a value.
std::optional<AutoEQCatalogEntry> parseOne(const std::string& line) {
    auto entries = parseIndex(line);
    if (entries.empty()) return std::nullopt;
    EXPECT_EQ(entries.size(), 1u) << line;
    return entries.front();
}

TEST(AutoEQIndexParser, TheThreeSampleLinesGiveModelSourceRigPathAndFormFactor) {
    const auto entries = parseIndex("- [Model A](./src/over-ear/Model%20A) by src\n"
                                    "- [Model B](./src/in-ear/Model%20B) by Some Lab on Rig X\n"
                                    "- [Model C](./src/earbud/Model%20C)\n");
    ASSERT_EQ(entries.size(), 3u);
    // The id is computed from the decoded path, "src/over-ear/Model A" and not the %20 form, so
    // each comparison below also pins which spelling is hashed.
    const auto entry = [](std::string model, std::string source, std::optional<std::string> rig, std::string path,
                          AutoEQFormFactor formFactor) {
        return AutoEQCatalogEntry{AutoEQCatalogEntry::makeID(path), std::move(model), std::move(source), std::move(rig),
                                  formFactor, path};
    };
    EXPECT_EQ(entries[0], entry("Model A", "src", std::nullopt, "src/over-ear/Model A", AutoEQFormFactor::overEar));
    EXPECT_EQ(entries[1], entry("Model B", "Some Lab", "Rig X", "src/in-ear/Model B", AutoEQFormFactor::inEar));
    // The third line has no " by ", so its source "src" comes from the first path component.
    EXPECT_EQ(entries[2], entry("Model C", "src", std::nullopt, "src/earbud/Model C", AutoEQFormFactor::earbud));
}

TEST(AutoEQIndexParser, SourceRigAndPathAreCutWhereTheLineRuleSays) {
    struct Row {
        const char* line;
        const char* model;
        const char* source;
        std::optional<std::string> rig;
        const char* path;
    };
    // The last two rows mark the allowed depth: six components and two both pass, while the skip
    // test below refuses seven and one.
    const Row rows[] = {
        // " on " twice: the split is at the first.
        {"- [M](./lab/over-ear/M) by Lab on Rig on Stand", "M", "Lab", "Rig on Stand", "lab/over-ear/M"},
        // A source part that cleans to nothing falls back to the first path component.
        {"- [M](./lab/over-ear/M) by \x01 on Rig", "M", "lab", "Rig", "lab/over-ear/M"},
        {"- [M](./lab/over-ear/M) by Lab on \x01", "M", "Lab", std::nullopt, "lab/over-ear/M"},
        // Trailing blanks go before the split, so " on" at the end is part of the source.
        {"- [M](./lab/over-ear/M) by Lab on  ", "M", "Lab on", std::nullopt, "lab/over-ear/M"},
        // Without source text a first component that cleans to nothing gives "AutoEQ".
        {"- [M](./%20%20/over-ear/M)", "M", "AutoEQ", std::nullopt, "  /over-ear/M"},
        // ") by " is searched from the end, so the folder's own parentheses stay in the path.
        {"- [M (2020)](./lab/over-ear/Model%20(2020)) by Lab", "M (2020)", "Lab", std::nullopt,
         "lab/over-ear/Model (2020)"},
        // A trailing ") by" loses its blank to the trim and is no source separator.
        {"- [M](./lab/over-ear/M) by", "M", "lab", std::nullopt, "lab/over-ear/M"},
        {"   \t- [Indented](./lab/in-ear/Indented) by Lab  ", "Indented", "Lab", std::nullopt, "lab/in-ear/Indented"},
        // An encoded slash decodes and adds a component.
        {"- [M](./lab/over-ear%2FM) by Lab", "M", "Lab", std::nullopt, "lab/over-ear/M"},
        // A broken escape keeps the raw text.
        {"- [M](./lab/over-ear/M%zz) by Lab", "M", "Lab", std::nullopt, "lab/over-ear/M%zz"},
        {"- [A\u200BB\u200B](./lab/over-ear/AB) by Lab", "AB", "Lab", std::nullopt, "lab/over-ear/AB"},
        {"- [  Spaced    Model  ](./lab/over-ear/S) by Lab", "Spaced Model", "Lab", std::nullopt, "lab/over-ear/S"},
        {"- [M](./a/b/c/d/e/f) by Lab", "M", "Lab", std::nullopt, "a/b/c/d/e/f"},
        {"- [M](./a/b)", "M", "a", std::nullopt, "a/b"},
    };
    for (const Row& row : rows) {
        const auto e = parseOne(row.line);
        // Has to be an ASSERT, since the lines below dereference e.
        ASSERT_TRUE(e) << row.line;
        EXPECT_EQ(e->modelName, row.model) << row.line;
        EXPECT_EQ(e->source, row.source) << row.line;
        EXPECT_EQ(e->rig, row.rig) << row.line;
        EXPECT_EQ(e->relativePath, row.path) << row.line;
    }
}

TEST(AutoEQIndexParser, LinesOfAnyOtherShapeOrWithAnUnsafePathAreSkipped) {
    // Paths are judged after decoding: %2e%2e is refused like a plain "..", and %5C, %0A and %7F
    // like the characters they stand for. A model that cleans to nothing drops the whole line,
    // whereas an empty source merely falls back.
    const char* lines[] = {
        "* [M](./lab/over-ear/M) by Lab",
        "-[M](./lab/over-ear/M) by Lab",
        "- [M](lab/over-ear/M) by Lab",
        "- [M](./lab/over-ear/M by Lab",
        "- [M]() by Lab",
        "- [M](./) by Lab",
        "- [M](./lab) by Lab",
        "- [M](./a/b/c/d/e/f/g) by Lab",
        "- [M](./lab//M) by Lab",
        "- [M](./lab/./M) by Lab",
        "- [M](./lab/../M) by Lab",
        "- [M](./lab/%2e%2e/M) by Lab",
        "- [M](./lab/over-ear/M%5C) by Lab",
        "- [M](./lab/over-ear/M\\x) by Lab",
        "- [M](./lab/over-ear/M%0A) by Lab",
        "- [M](./lab/over-ear/M%7F) by Lab",
        "- [M](./lab/over-ear/M?x) by Lab",
        "- [M](./lab/over-ear/M#x) by Lab",
        "- [M](./https://evil/over-ear/M) by Lab",
        "- [ \t ](./lab/over-ear/M) by Lab",
        "- [\u200B](./lab/over-ear/M) by Lab",
        "# Index",
        "",
        "This is a list of all equalization profiles.",
    };
    for (const char* line : lines) EXPECT_FALSE(parseOne(line)) << line;
}

TEST(AutoEQIndexParser, APathSeenBeforeIsSkippedEvenWhenItsFirstLineWasSkipped) {
    // The first line claims lab/over-ear/M although its blank model gets it skipped, so the second
    // line is a repeat. For N the first line wins, and %4E decodes to N, so duplicates are found
    // on the decoded path. One of five lines remains.
    const auto entries = parseIndex("- [  ](./lab/over-ear/M) by Lab\n"
                                    "- [M](./lab/over-ear/M) by Lab\n"
                                    "- [N](./lab/over-ear/N) by Lab\n"
                                    "- [N again](./lab/over-ear/N) by Other\n"
                                    "- [N encoded](./lab/over-ear/%4E) by Other\n");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].modelName, "N");
}

TEST(AutoEQIndexParser, LongNamesAreCutAndEveryLineTerminatorEndsALine) {
    const std::string model(130, 'm');
    const std::string source(80, 's');
    // Source and rig are cut to 64 characters each after the split at " on ". Cutting the joined
    // text first would lose the rig, because the source alone is 80 long.
    const auto e = parseOne("- [" + model + "](./lab/over-ear/M) by " + source + " on " + source);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->modelName, std::string(120, 'm'));
    EXPECT_EQ(e->source, std::string(64, 's'));
    EXPECT_EQ(e->rig, std::string(64, 's'));

    // Covers LF, CR, CRLF, U+2028, U+2029 and a last line ended by the end of the text.
    const auto entries = parseIndex("- [A](./l/a)\n- [B](./l/b)\r- [C](./l/c)\r\n- [D](./l/d)\u2028- [E](./l/e)\u2029- [F](./l/f)");
    std::vector<std::string> models;
    for (const auto& entry : entries) models.push_back(entry.modelName);
    EXPECT_EQ(models, (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
}

TEST(AutoEQIndexParser, AnEmptyOrOversizedTextYieldsNothing) {
    EXPECT_TRUE(parseIndex("").empty());
    std::string big = "- [M](./lab/over-ear/M) by Lab\n";
    // The text starts with a valid line, so its size is the sole reason for getting nothing. One
    // byte less is exactly the limit and reads; the padding is just a blank line.
    big.resize(AutoEQIndexParser::maxIndexBytes + 1, ' ');
    EXPECT_TRUE(parseIndex(big).empty());
    big.resize(AutoEQIndexParser::maxIndexBytes);
    EXPECT_EQ(parseIndex(big).size(), 1u);
}

TEST(AutoEQIndexParser, EveryProfileLineOfThePublishedIndexIsRead) {
    for (const char* name : {"INDEX.md.head", "INDEX.md.tail"}) {
        const std::string text = test::readFixture(name);
        // An empty text would give zero on both sides of the count below and pass without checking
        // anything.
        ASSERT_FALSE(text.empty()) << name;
        size_t listLines = 0;
        // Stepping one past each hit keeps find from returning the same one again. A list line at
        // the very start has no line break before it and is counted separately.
        for (size_t at = 0; (at = text.find("\n- [", at)) != std::string::npos; ++at) ++listLines;
        if (text.starts_with("- [")) ++listLines;
        const auto entries = parseIndex(text);
        // Equality means no list line was skipped, neither for its shape nor for a repeated path.
        EXPECT_EQ(entries.size(), listLines) << name;
        for (const auto& e : entries) {
            const auto components = AutoEQCatalogEntry::folderComponents(e.relativePath);
            ASSERT_TRUE(components) << e.relativePath;
            // Stricter than the parser, which takes two to six components: the published folders
            // are all three deep.
            EXPECT_EQ(components->size(), 3u) << e.relativePath;
            EXPECT_NE(e.formFactor, AutoEQFormFactor::other) << e.relativePath;
            // A percent sign left in the path would point to an escape that was not decoded.
            EXPECT_EQ(e.relativePath.find('%'), std::string::npos) << e.relativePath;
        }
    }
    const auto head = parseIndex(test::readFixture("INDEX.md.head"));
    // Both the model and its folder end in parentheses, so this entry exercises the search for the
    // link's closing one on real data.
    const auto aero = std::find_if(head.begin(), head.end(),
                                   [](const auto& e) { return e.modelName == "1MORE Aero (ANC Off)"; });
    ASSERT_NE(aero, head.end());
    EXPECT_EQ(aero->source, "HypetheSonics");
    EXPECT_EQ(aero->rig, "GRAS RA0045");
    EXPECT_EQ(aero->relativePath, "HypetheSonics/GRAS RA0045 in-ear/1MORE Aero (ANC Off)");
    EXPECT_EQ(aero->formFactor, AutoEQFormFactor::inEar);
    // Looked up by path this time, to show that an ampersand survives in both the path and the
    // rig.
    const auto kjaer = std::find_if(head.begin(), head.end(), [](const auto& e) {
        return e.relativePath == "HypetheSonics/Bruel & Kjaer 5128 in-ear/1MORE Quad Driver";
    });
    ASSERT_NE(kjaer, head.end());
    EXPECT_EQ(kjaer->rig, "Bruel & Kjaer 5128");
}

TEST(AutoEQCatalogEntry, TheIdIsTheStartOfThePathsSHA256AndTheFormFactorFollowsTheFirstMatchingWord) {
    // SHA-256("abc") begins ba7816bf8f01cfea.
    EXPECT_EQ(AutoEQCatalogEntry::makeID("abc"), "ba7816bf8f01cfea");
    EXPECT_EQ(AutoEQCatalogEntry::pathDigest("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // One path is escaped and the other has a plain space; model and source differ too, and none
    // of that may change the id.
    const auto first = parseOne("- [M](./lab/over-ear/Model%20A) by Lab");
    const auto second = parseOne("- [Other name](./lab/over-ear/Model A) by Another");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->id, second->id) << "one decoded path, one id, whichever download it came in";

    struct Row {
        const char* path;
        AutoEQFormFactor expected;
    };
    // Matching ignores case, and the in-ear words are tried before the others: "over-ear in-ear"
    // gives inEar although over-ear stands first in the text. An on-ear folder counts as overEar.
    const Row rows[] = {
        {"lab/In-Ear/M", AutoEQFormFactor::inEar},       {"lab/Premium IEMs/M", AutoEQFormFactor::inEar},
        {"lab/Siemens/M", AutoEQFormFactor::inEar}, // "iem" inside a word
        {"lab/over-ear in-ear/M", AutoEQFormFactor::inEar},
        {"lab/Earbuds/M", AutoEQFormFactor::earbud},     {"lab/GRAS over-ear/M", AutoEQFormFactor::overEar},
        {"lab/on-ear/M", AutoEQFormFactor::overEar},     {"lab/speakers/M", AutoEQFormFactor::other},
    };
    for (const Row& row : rows) EXPECT_EQ(guessAutoEQFormFactor(row.path), row.expected) << row.path;

    EXPECT_TRUE(containsControlCharacters("a\x1f"));
    EXPECT_TRUE(containsControlCharacters("a\x7f"));
    // In UTF-8 U+0085 is the two bytes C2 85, neither of which is below 0x20 or equal to 0x7F.
    EXPECT_FALSE(containsControlCharacters("a\u0085b")) << "C1 controls do not count";
}

} // namespace
} // namespace tavrix
