#include "TavrixUI/Profiles/Model/AutoEQSearchIndex.hpp"

#include "TavrixShared/Support/Unicode.hpp"
#include "TavrixUI/Profiles/Model/AutoEQIndexParser.hpp"

#include "OnlineAutoEQTestSupport.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tavrix {
namespace {

AutoEQCatalogEntry entry(std::string model, std::string source, std::optional<std::string> rig = std::nullopt) {
    const std::string path = source + "/over-ear/" + model;
    return AutoEQCatalogEntry{AutoEQCatalogEntry::makeID(path), std::move(model), std::move(source), std::move(rig),
                              AutoEQFormFactor::overEar, path};
}

std::vector<std::string> models(const std::vector<AutoEQCatalogEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.modelName);
    return out;
}

std::optional<int> scoreOf(const AutoEQCatalogEntry& e, const std::string& query) {
    return AutoEQSearchIndex::score(AutoEQSearchIndex({e}).items().front(), query);
}

TEST(AutoEQSearchIndex, TheModelMatchDecidesTheBaseScoreAndTheSourceAndLengthAdjustIt) {
    const AutoEQCatalogEntry acme = entry("Acme Studio 50X", "rtings");
    struct Row {
        const char* query;
        std::optional<int> score;
    };
    const Row rows[] = {
        {"acme studio 50x", 1255}, // equal
        {"Acme-Studio", 875},      // prefix
        {"studio 50", 595},        // contained
        {"studio50x", 545},        // contained without blanks
        {"50x acme", 485},         // every word at a word start
        {"tudio acme", 365},       // "tudio" inside "studio"
        {"acme rtings", 215},      // "rtings" only in the source
        {"acme zzz", std::nullopt},
        {"ACMESTUDIO50X", 1255},   // compact equal
        {"st", 595},               // contained
    };
    for (const Row& row : rows) EXPECT_EQ(scoreOf(acme, row.query), row.score) << row.query;
}

TEST(AutoEQSearchIndex, AliasesReachModelsThatNeverSpellTheQueryWord) {
    // Base 430: "quietcomfort" starts a model word. Base 310: "airpods pro 2" is found but no
    // alternative starts a single model word.
    EXPECT_EQ(scoreOf(entry("Acme QuietComfort 45", "lab"), "qc"), 430 + 10 - 20);
    EXPECT_EQ(scoreOf(entry("Acme AirPods Pro 2", "lab"), "app2"), 310 + 10 - 18);
    EXPECT_EQ(scoreOf(entry("Audio-Technica ATH-M50x", "oratory1990"), "m50x"), 540 + 95 - 23);
    EXPECT_EQ(scoreOf(entry("Sony WH-1000XM4", "lab"), "xm4 sony"), 430 + 10 - 15);
    EXPECT_EQ(scoreOf(entry("Acme Buds", "lab"), "qc"), std::nullopt);
    const auto m50x = AutoEQSearchIndex::modelAliases("m50x");
    EXPECT_EQ(std::vector<std::string_view>(m50x.begin(), m50x.end()),
              (std::vector<std::string_view>{"m50x", "ath m50x", "athm50x"}));
    EXPECT_TRUE(AutoEQSearchIndex::modelAliases("QC").empty()) << "looked up exactly";
}

TEST(AutoEQSearchIndex, TheSourceAndRigTextIsSearchedAndLabelled) {
    const AutoEQCatalogEntry lab = entry("Model", "Lab", "Rig 4");
    EXPECT_EQ(lab.sourceLabel(), "Lab \u00B7 Rig 4");
    EXPECT_EQ(entry("Model", "Lab").sourceLabel(), "Lab");
    EXPECT_EQ(entry("Model", "Lab", "").sourceLabel(), "Lab");
    const AutoEQSearchIndex index({lab});
    EXPECT_EQ(index.items().front().normalizedSourceRig, "lab rig 4");
    EXPECT_EQ(scoreOf(lab, "model rig"), 160 + 10 - 5);
}

TEST(AutoEQSearchIndex, NormalizingJoinsRunsOfNonAlphanumericsIntoOneBlank) {
    EXPECT_EQ(AutoEQSearchIndex::normalize("Model-X (2nd Gen.)"), "model x 2nd gen");
    EXPECT_EQ(AutoEQSearchIndex::normalize("  --ÄÖ  Straße__ 2 "), "äö straße 2");
    EXPECT_EQ(AutoEQSearchIndex::normalize("!!!  ..."), "");
    EXPECT_EQ(AutoEQSearchIndex::compact("model x 2nd gen"), "modelx2ndgen");
    EXPECT_EQ(AutoEQSearchIndex::normalize("e\u0301 \u0663"), "e\u0301 \u0663") << "marks and digits of any script stay";
}

TEST(AutoEQSearchIndex, ResultsRankByScoreThenSourceThenModelNameAndAreLimited) {
    const AutoEQSearchIndex index({
        entry("Beta 12", "lab"),
        entry("alpha 1", "lab"),
        entry("Gamma 1", "oratory1990"),
        entry("Alpha 1", "lab"), // equal to "alpha 1" in all three keys: keeps its index order
        entry("Delta 100", "lab"),
    });
    // All contain "1"; "Gamma 1" gains on its source, "Delta 100" loses two points on length.
    EXPECT_EQ(models(index.search("1", AutoEQSourceFilter::all, 25)),
              (std::vector<std::string>{"Gamma 1", "alpha 1", "Alpha 1", "Beta 12", "Delta 100"}));
    EXPECT_EQ(models(index.search("1", AutoEQSourceFilter::all, 2)), (std::vector<std::string>{"Gamma 1", "alpha 1"}));
    for (int limit : {0, -5, 1}) EXPECT_EQ(index.search("1", AutoEQSourceFilter::all, limit).size(), 1u) << limit;
    EXPECT_TRUE(index.search("zzz", AutoEQSourceFilter::all, 25).empty());
}

TEST(AutoEQSearchIndex, NothingTypedListsTheChipsEntriesByPriorityThenName) {
    const std::vector<AutoEQCatalogEntry> catalogue = {
        entry("Zeta", "Kr0mka"),        entry("beta", "Rtings"),       entry("Alpha", "Rtings"),
        entry("Eta", "oratory1990"), entry("Theta", "Super Review"), entry("Iota", "Super  Review"),
        entry("Kappa", "Headphone.com Legacy"), entry("Lambda", "vandrel"), entry("Mu", "crinacle"),
        entry("Nu", "Innerfidelity"),
    };
    const AutoEQSearchIndex index(catalogue);
    EXPECT_EQ(index.entries(), catalogue);
    EXPECT_EQ(models(index.search(" -- ", AutoEQSourceFilter::all, 250)),
              (std::vector<std::string>{"Eta", "Mu", "Alpha", "beta", "Nu", "Theta", "Kappa", "Lambda", "Iota", "Zeta"}));
    EXPECT_EQ(models(index.search("", AutoEQSourceFilter::rtings, 250)), (std::vector<std::string>{"Alpha", "beta"}));
    EXPECT_EQ(models(index.search("", AutoEQSourceFilter::superReview, 250)), (std::vector<std::string>{"Theta"}));
    // `other` keeps every source that is none of the five named chips.
    EXPECT_EQ(models(index.search("", AutoEQSourceFilter::other, 250)),
              (std::vector<std::string>{"Kappa", "Lambda", "Iota", "Zeta"}));
    EXPECT_EQ(models(index.search("a", AutoEQSourceFilter::pellucor, 250)), (std::vector<std::string>{"Eta"}));
    EXPECT_EQ(models(index.search("", AutoEQSourceFilter::all, 0)), (std::vector<std::string>{"Eta"}));
}

TEST(AutoEQSourceFilter, ChipsCompareTheLoweredSourceExactly) {
    struct Row {
        const char* source;
        AutoEQSourceFilter chip;
        int priority;
    };
    const Row rows[] = {
        {"oratory1990", AutoEQSourceFilter::pellucor, 95}, {"crinacle", AutoEQSourceFilter::ostrevin, 85},
        {"Crinacle", AutoEQSourceFilter::ostrevin, 85},
        {"Rtings", AutoEQSourceFilter::rtings, 70},             {"Innerfidelity", AutoEQSourceFilter::innerfidelity, 60},
        {"Super Review", AutoEQSourceFilter::superReview, 50},  {"Super  Review", AutoEQSourceFilter::other, 10},
        {"Headphone.com Legacy", AutoEQSourceFilter::other, 40}, {"vandrel", AutoEQSourceFilter::other, 35},
        {"HypetheSonics", AutoEQSourceFilter::other, 10},       {"rtings ", AutoEQSourceFilter::other, 10},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(autoEQSourceChip(row.source), row.chip) << row.source;
        EXPECT_EQ(entry("M", row.source).sourcePriority(), row.priority) << row.source;
        EXPECT_TRUE(matches(AutoEQSourceFilter::all, row.source));
        EXPECT_TRUE(matches(row.chip, row.source));
    }
    const auto chips = json::allCases<AutoEQSourceFilter>();
    std::vector<std::string> labels;
    for (AutoEQSourceFilter chip : chips) labels.push_back(chipLabel(chip, AppLanguage::en));
    EXPECT_EQ(labels.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(labels.begin() + 1, labels.end() - 1),
              (std::vector<std::string>{"oratory1990", "crinacle", "RTINGS", "InnerFidelity", "Super Review"}));
}

TEST(AutoEQSearchIndex, ThePublishedIndexIsFoundByWhatPeopleType) {
    auto entries = AutoEQIndexParser::parseIndex(test::readFixture("INDEX.md.head"));
    const auto tail = AutoEQIndexParser::parseIndex(test::readFixture("INDEX.md.tail"));
    entries.insert(entries.end(), tail.begin(), tail.end());
    const AutoEQSearchIndex index(entries);
    const auto quad = index.search("1more quad", AutoEQSourceFilter::all, 25);
    ASSERT_EQ(quad.size(), 4u);
    for (const auto& e : quad) EXPECT_NE(unicodeLowercased(e.modelName).find("quad"), std::string::npos) << e.modelName;
    const auto verite = index.search("verite closed", AutoEQSourceFilter::all, 25);
    ASSERT_FALSE(verite.empty());
    EXPECT_EQ(verite.front().modelName, "ZMF Verite Closed");
    size_t measuredOnGRAS = 0;
    for (const auto& e : entries) measuredOnGRAS += e.rig && e.rig->starts_with("GRAS");
    ASSERT_GT(measuredOnGRAS, 0u);
    EXPECT_EQ(index.search("gras", AutoEQSourceFilter::all, 250).size(), measuredOnGRAS)
        << "a rig word finds the entries measured on it";
}

std::vector<AutoEQCatalogEntry> publishedIndex() {
    auto entries = AutoEQIndexParser::parseIndex(test::readFixture("INDEX.md.head"));
    const auto tail = AutoEQIndexParser::parseIndex(test::readFixture("INDEX.md.tail"));
    entries.insert(entries.end(), tail.begin(), tail.end());
    return entries;
}

std::vector<std::string> sources(const std::vector<AutoEQCatalogEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.source);
    return out;
}

TEST(AutoEQSourceFilter, EachChipListsItsSourcesEntriesOfThePublishedIndex) {
    const AutoEQSearchIndex index(publishedIndex());
    struct Row {
        AutoEQSourceFilter chip;
        size_t count;
        std::set<std::string> sources;
    };
    // Counted by hand over the fixture's lines.
    const Row rows[] = {
        {AutoEQSourceFilter::all, 87, {"oratory1990", "crinacle", "Rtings", "Innerfidelity", "HypetheSonics",
                                       "Kuulokenurkka", "kr0mka", "Regan Cipher"}},
        {AutoEQSourceFilter::pellucor, 6, {"oratory1990"}},
        {AutoEQSourceFilter::ostrevin, 20, {"crinacle"}},
        {AutoEQSourceFilter::rtings, 4, {"Rtings"}},
        {AutoEQSourceFilter::innerfidelity, 9, {"Innerfidelity"}},
        {AutoEQSourceFilter::superReview, 0, {}},
        {AutoEQSourceFilter::other, 48, {"HypetheSonics", "Kuulokenurkka", "kr0mka", "Regan Cipher"}},
    };
    for (const Row& row : rows) {
        const auto listed = sources(index.search("", row.chip, 250));
        EXPECT_EQ(listed.size(), row.count) << json::toRaw(row.chip);
        EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), row.sources) << json::toRaw(row.chip);
    }
    EXPECT_EQ(models(index.search("", AutoEQSourceFilter::pellucor, 250)),
              (std::vector<std::string>{"1MORE Quad Driver", "1MORE Single Driver", "1MORE Triple Driver LTNG",
                                        "1MORE Triple Driver Over Ear", "ZMF Eikon (Protein earpads)", "ZMF Verite"}));
}

TEST(AutoEQSearchIndex, AModelMeasuredBySeveralSourcesListsTheMostTrustedFirst) {
    const AutoEQSearchIndex index(publishedIndex());
    EXPECT_EQ(sources(index.search("1MORE Quad Driver", AutoEQSourceFilter::all, 25)),
              (std::vector<std::string>{"oratory1990", "crinacle", "Rtings", "HypetheSonics"}));
    EXPECT_EQ(sources(index.search("1more mk801", AutoEQSourceFilter::all, 25)),
              (std::vector<std::string>{"crinacle", "Innerfidelity"}));
    EXPECT_EQ(sources(index.search("1MORE Triple Driver", AutoEQSourceFilter::all, 4)),
              (std::vector<std::string>{"crinacle", "Rtings", "Innerfidelity", "HypetheSonics"}));
    // Nothing typed: the catalogue opens on the most trusted source's models.
    EXPECT_EQ(index.search("", AutoEQSourceFilter::all, 1).front().source, "oratory1990");
}

} // namespace
} // namespace tavrix
