/*
 * Checks how a drop of URLs and text turns into a file import, a text import, a refusal for size,
 * or nothing.
 */
#include "TavrixUI/Editor/Model/PresetDropDecision.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using D = PresetDropDecision;

namespace {
DroppedURL file(const char* path) { return {true, path}; }
} // namespace

// Once there is a URL, the text is not considered, and later URLs don't make up for an unsuitable
// first one. The extension is compared without regard to case, and a file without one is accepted.
TEST(PresetDropDecision, TheFirstURLDecidesAndOnlyImportableLocalFilesAreTaken) {
    struct Case {
        std::vector<DroppedURL> urls;
        std::optional<std::string> text;
        D expected;
    };
    // Text of exactly maxTextBytes passes and one byte more is too large. The size is checked
    // before the encoding: short invalid UTF-8 is ignored, but three million invalid bytes are
    // reported as too large.
    const Case cases[] = {
        {{file("/p/Headphones")}, std::nullopt, {D::ImportFile{"/p/Headphones"}}},
        {{file("/p/preset.CFG")}, std::nullopt, {D::ImportFile{"/p/preset.CFG"}}},
        {{file("/p/a.Json")}, std::nullopt, {D::ImportFile{"/p/a.Json"}}},
        {{file("/p/a.txt")}, std::nullopt, {D::ImportFile{"/p/a.txt"}}},
        {{file("/p/a.eq")}, std::nullopt, {D::ImportFile{"/p/a.eq"}}},
        {{file("/p/song.wav")}, std::nullopt, {D::Ignore{}}},
        {{file("/p/a.txt"), file("/p/b.txt")}, std::nullopt, {D::ImportFile{"/p/a.txt"}}},
        {{file("/p/a.wav"), file("/p/b.txt")}, std::nullopt, {D::Ignore{}}},
        {{file("/p/a.txt")}, std::string("Preamp: -3 dB"), {D::ImportFile{"/p/a.txt"}}},
        {{DroppedURL{false, {}}}, std::string("Preamp: -3 dB"), {D::Ignore{}}},
        {{}, std::string("Preamp: -3 dB"), {D::ImportText{"Preamp: -3 dB"}}},
        {{}, std::string(), {D::Ignore{}}},
        {{}, std::string("\xff\xfe bad"), {D::Ignore{}}},
        {{}, std::nullopt, {D::Ignore{}}},
        {{}, std::string(size_t(D::maxTextBytes), 'a'), {D::ImportText{std::string(size_t(D::maxTextBytes), 'a')}}},
        {{}, std::string(size_t(D::maxTextBytes) + 1, 'a'), {D::TextTooLarge{}}},
        {{}, std::string(3'000'000, '\xff'), {D::TextTooLarge{}}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(D::decide(cases[i].urls, cases[i].text) == cases[i].expected) << "case " << i;
}
