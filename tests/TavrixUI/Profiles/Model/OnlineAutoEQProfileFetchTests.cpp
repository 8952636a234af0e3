/*
 * Checks how a catalog entry becomes a profile URL, and how the service turns that URL into a
 * checked text that is kept on disk. The fixture's scripted fetch stands in for the network, and
 * its request log shows whether a text came from the cache or from a download. Services are built
 * anew for each call, so what carries over from one call to the next is the scratch folder and the
 * scripted replies. The failure cases look at the cache file as well as the error, because a
 * refused body must leave nothing behind and a failed refresh must leave the old file alone.
 */
#include "TavrixShared/Services/SecureFileIO.hpp"
#include "TavrixUI/Profiles/Model/AutoEQIndexParser.hpp"
#include "TavrixUI/Profiles/Model/AutoEQProfileURL.hpp"
#include "TavrixUI/Profiles/Model/OnlineAutoEQService.hpp"

#include "OnlineAutoEQTestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace tavrix {
namespace {

namespace fs = std::filesystem;
// Ends in a slash, since the tests append relative paths to it directly.
const std::string base(autoEQResultsBaseURL);

AutoEQCatalogEntry entryAt(const std::string& relativePath, std::string model = "Model A", std::string source = "src") {
    return AutoEQCatalogEntry{AutoEQCatalogEntry::makeID(relativePath), std::move(model), std::move(source),
                              std::nullopt, guessAutoEQFormFactor(relativePath), relativePath};
}

// The last path piece appears twice in a URL, as the folder and as the start of the file name.
// Space, ?, #, % and & are encoded and ü becomes its two UTF-8 bytes, %C3%BC, while +, comma and
// parentheses stay. No URL results from a single piece, seven pieces, an empty piece, a lone dot,
// a backslash or a control character.
TEST(AutoEQProfileURL, EveryPathPieceIsPercentEncodedBelowTheBase) {
    const AutoEQURLAllowList list;
    struct Row {
        std::string relativePath;
        std::optional<std::string> url;
    };
    const Row rows[] = {
        {"src/over-ear/Model A", base + "src/over-ear/Model%20A/Model%20A%20ParametricEQ.txt"},
        {"src/in-ear/What?#100%", base + "src/in-ear/What%3F%23100%25/What%3F%23100%25%20ParametricEQ.txt"},
        {"src/in-ear/Müller", base + "src/in-ear/M%C3%BCller/M%C3%BCller%20ParametricEQ.txt"},
        {"crinacle/EARS + 711 over-ear/ZMF (2, mesh)",
         base + "crinacle/EARS%20+%20711%20over-ear/ZMF%20(2,%20mesh)/ZMF%20(2,%20mesh)%20ParametricEQ.txt"},
        {"lab/B & K/M", base + "lab/B%20%26%20K/M/M%20ParametricEQ.txt"},
        // The index accepts "A..B"; the allow-list refuses ".." anywhere.
        {"src/over-ear/A..B", std::nullopt},
        {"a/b/c/d/e/f/g", std::nullopt},
        {"src//Model", std::nullopt},
        {"src", std::nullopt},
        {"src/./M", std::nullopt},
        {"src/M\\x", std::nullopt},
        {"src/M\x01", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(AutoEQProfileURL::profileURL(entryAt(row.relativePath), list), row.url) << row.relativePath;
    // The byte 0xFF never occurs in UTF-8, so there is no encoding to give.
    EXPECT_EQ(AutoEQProfileURL::percentEncodePathComponent("\xff"), std::nullopt);
}

class OnlineAutoEQProfileFetch : public testing::Test {
protected:
    // Returns a new service on each call, so a cache hit in a later call must come from disk and
    // not from memory. All of them share the fixture's folder, replies and request log.
    OnlineAutoEQService service() const {
        return OnlineAutoEQService(test::equalizerTextCheck(), scratch_.path() / "Caches", fetch_.fetch());
    }
    // Binary mode keeps the bytes as they are for exact comparison. A missing file reads as an
    // empty string.
    std::string readFile(const fs::path& file) const {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    test::ScratchFolder scratch_;
    test::ScriptedFetch fetch_;
    const AutoEQCatalogEntry entry_ = entryAt("src/over-ear/Model A");
    const std::string url_ = base + "src/over-ear/Model%20A/Model%20A%20ParametricEQ.txt";
};

TEST_F(OnlineAutoEQProfileFetch, ADownloadedProfileIsCheckedCachedPrivatelyAndThenServedFromTheCache) {
    const std::string published = test::readFixture("Sony WH-1000XM4 ParametricEQ.txt");
    // Makes sure the fixture passes the text check by itself, so that a failure further down
    // points to the service.
    ASSERT_TRUE(test::equalizerTextCheck()(published));
    fetch_.answer(url_, published);

    const auto fetched = service().fetchProfile(entry_, false);
    ASSERT_TRUE(fetched) << fetched.error().localizedMessage(AppLanguage::en);
    // The display name joins model and source as "Model A (src)"; the last field says the text did
    // not come from the cache.
    EXPECT_EQ(*fetched, (AutoEQFetchedProfile{entry_, published, "Model A (src)", false}));
    ASSERT_EQ(fetch_.requests().size(), 1u);
    // The service passes its 65,536-byte limit on to the fetch, so a real fetcher can apply it
    // too.
    EXPECT_EQ(fetch_.requests()[0], (test::ScriptedFetch::Request{url_, 65'536}));

    const fs::path file = service().profileCacheURL(entry_);
    EXPECT_EQ(readFile(file), published) << "the text is kept exactly as downloaded";
    EXPECT_EQ(SecureFileIO::posixPermissions(file), 0600);
    EXPECT_EQ(SecureFileIO::posixPermissions(file.parent_path()), 0700);
    // The service itself created Caches here, as the fixture only makes the scratch folder above
    // it; so its mode is checked along with the inner folder's.
    EXPECT_EQ(SecureFileIO::posixPermissions(scratch_.path() / "Caches"), 0700);

    const auto again = service().fetchProfile(entry_, false);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->fromCache);
    EXPECT_EQ(again->text, published);
    EXPECT_EQ(fetch_.requests().size(), 1u) << "a cached text that parses needs no request";
}

TEST_F(OnlineAutoEQProfileFetch, TheCacheFileIsNamedByTheFullDigestOfThePath) {
    const std::string name = service().profileCacheURL(entry_).filename().string();
    // 64 hex digits of the digest plus the four characters of ".txt".
    ASSERT_EQ(name.size(), 64u + 4u);
    EXPECT_TRUE(name.ends_with(".txt"));
    // The first character that is not a lowercase hex digit is the dot at index 64, so the 64
    // before it all are.
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), 64u);
    EXPECT_TRUE(name.starts_with(entry_.id));
    EXPECT_EQ(service().profileCacheURL(entry_).parent_path(), scratch_.path() / "Caches" / "autoeq_profiles");
}

TEST_F(OnlineAutoEQProfileFetch, AForcedRefreshOrAnUnusableCacheDownloadsAndReplacesTheFile) {
    // Has a second filter that the cached sample lacks, so comparing the file with it shows that
    // the download replaced the old text.
    const std::string newer = std::string(test::sampleProfileText) + "Filter 2: ON PK Fc 1000 Hz Gain 1.0 dB Q 1.00\n";
    const fs::path file = service().profileCacheURL(entry_);
    fetch_.answer(url_, newer);
    struct Row {
        const char* label;
        std::optional<std::string> cached; ///< none: no file
        bool force;
    };
    // The first row's cached text is good, so the force flag alone must cause its download. The
    // other rows do not force, so the state of the file must cause theirs.
    const Row rows[] = {
        {"forced over a good cache", std::string(test::sampleProfileText), true},
        {"an empty file", std::string(), false},
        {"a text that no longer parses", std::string("Preamp: -3 dB\n"), false},
        {"text that is no UTF-8", std::string("Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1 \xff\n"), false},
        {"a file over the cap", std::string(65'537, 'x'), false},
    };
    for (const Row& row : rows) {
        fs::create_directories(file.parent_path());
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the service looks for it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << *row.cached;
        // The log grows across rows, so each row counts only the requests it added.
        const size_t before = fetch_.requests().size();
        const auto fetched = service().fetchProfile(entry_, row.force);
        ASSERT_TRUE(fetched) << row.label;
        EXPECT_FALSE(fetched->fromCache) << row.label;
        EXPECT_EQ(fetch_.requests().size() - before, 1u) << row.label;
        EXPECT_EQ(readFile(file), newer) << row.label;
    }

    // A download that fails after the cache was unusable reports its error; no fallback.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "Preamp: -3 dB\n";
    // Replaces the earlier good reply for the same URL.
    fetch_.answer(url_, makeErr(OnlineAutoEQError(OnlineAutoEQError::httpStatus{404})));
    const auto failed = service().fetchProfile(entry_, false);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), OnlineAutoEQError(OnlineAutoEQError::httpStatus{404}));
    EXPECT_EQ(readFile(file), "Preamp: -3 dB\n") << "the unusable file stays until a download replaces it";
}

TEST_F(OnlineAutoEQProfileFetch, BodiesThatAreNoEqualizerTextOrTooLargeAreRefusedAndNotCached) {
    // Blank lines up to the size, few enough for the import's line limit.
    auto paddedTo = [](size_t size) {
        // Starts from a text that parses, so only the size can decide the outcome.
        std::string text(test::sampleProfileText);
        while (text.size() < size) {
            // Adds lines of up to 64 bytes, the last one cut to fit. For 65,537 the 62-byte sample
            // leaves 65,475 bytes: 1,023 full lines and one of 3 bytes.
            const size_t n = std::min<size_t>(64, size - text.size());
            text += std::string(n - 1, ' ') + '\n';
        }
        return text;
    };
    struct Row {
        const char* label;
        Result<std::string, OnlineAutoEQError> reply;
        OnlineAutoEQError expected;
    };
    // The scripted fetch records the limit but does not apply it, so the oversized body reaches
    // the service, which must refuse it by itself. In the UTF-8 row, \xc3 opens a two-byte
    // character but \x28 cannot continue it.
    const Row rows[] = {
        {"no equalizer text", std::string("<html>Not here</html>"), OnlineAutoEQError::invalidProfileFormat{}},
        {"no UTF-8", std::string("Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1 \xc3\x28\n"),
         OnlineAutoEQError::invalidProfileFormat{}},
        {"one byte over the cap", paddedTo(65'537),
         OnlineAutoEQError::responseTooLarge{65'536}},
        {"offline", makeErr(OnlineAutoEQError(OnlineAutoEQError::networkUnavailable{"down"})),
         OnlineAutoEQError::networkUnavailable{"down"}},
    };
    for (const Row& row : rows) {
        fetch_.answer(url_, row.reply);
        const auto fetched = service().fetchProfile(entry_, false);
        ASSERT_FALSE(fetched) << row.label;
        EXPECT_EQ(fetched.error(), row.expected) << row.label;
        // Also keeps the rows independent: a file left by one row could be served to the next.
        EXPECT_FALSE(fs::exists(service().profileCacheURL(entry_))) << row.label;
    }
    const std::string exact = paddedTo(65'536);
    fetch_.answer(url_, exact);
    const auto atCap = service().fetchProfile(entry_, false);
    ASSERT_TRUE(atCap) << "a body of exactly the cap is a profile";
    EXPECT_EQ(readFile(service().profileCacheURL(entry_)), exact);
}

// The URL is built and checked before the fetch is called, so the log stays empty.
TEST_F(OnlineAutoEQProfileFetch, AnEntryWhosePathGivesNoAllowedURLIsRefusedWithoutARequest) {
    for (const char* path : {"src/over-ear/A..B", "a/b/c/d/e/f/g", "src//M"}) {
        const auto fetched = service().fetchProfile(entryAt(path), false);
        ASSERT_FALSE(fetched) << path;
        EXPECT_EQ(fetched.error(), OnlineAutoEQError(OnlineAutoEQError::disallowedURL{})) << path;
    }
    EXPECT_TRUE(fetch_.requests().empty());
}

TEST_F(OnlineAutoEQProfileFetch, ASymbolicLinkInPlaceOfTheCacheFileIsNotFollowed) {
    const fs::path elsewhere = scratch_.path() / "elsewhere.txt";
    // The link's target holds a good profile, so a service that followed the link would report a
    // cache hit instead of downloading.
    std::ofstream(elsewhere) << test::sampleProfileText;
    const fs::path file = service().profileCacheURL(entry_);
    fs::create_directories(file.parent_path());
    fs::create_symlink(elsewhere, file);
    const std::string published = test::readFixture("Sony WH-1000XM4 ParametricEQ.txt");
    fetch_.answer(url_, published);

    const auto fetched = service().fetchProfile(entry_, false);
    ASSERT_TRUE(fetched) << "a refused cache write does not fail the fetch";
    EXPECT_FALSE(fetched->fromCache) << "the linked file was not read";
    EXPECT_EQ(readFile(elsewhere), test::sampleProfileText) << "nothing was written through the link";
    // The link itself must survive too: the write neither follows it nor puts a regular file in
    // its place.
    EXPECT_TRUE(fs::is_symlink(file));
}

} // namespace
} // namespace tavrix
