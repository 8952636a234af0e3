#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/SecureFileIO.hpp"
#include "TavrixUI/Profiles/Model/AutoEQIndexCache.hpp"
#include "TavrixUI/Profiles/Model/AutoEQIndexParser.hpp"
#include "TavrixUI/Profiles/Model/OnlineAutoEQService.hpp"

#include "OnlineAutoEQTestSupport.hpp"
#include "ProfileFixtures.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace tavrix {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string indexText = "# Index\n"
                              "- [Model A](./src/over-ear/Model%20A) by src\n"
                              "- [Model B](./src/in-ear/Model%20B) by Some Lab on Rig X\n"
                              "- [Model C](./src/earbud/Model%20C)\n";

class OnlineAutoEQIndexLoad : public testing::Test {
protected:
    OnlineAutoEQService service() const {
        return OnlineAutoEQService(test::equalizerTextCheck(), cacheFolder(), fetch_.fetch());
    }
    fs::path cacheFolder() const { return scratch_.path() / "Library" / "Caches" / "Tavrix"; }
    fs::path cacheFile() const { return AutoEQIndexCache::fileURL(cacheFolder()); }
    std::string indexURL() const { return std::string(autoEQResultsBaseURL) + "INDEX.md"; }

    /// A cache of one entry, written as the given text.
    void writeCacheText(const std::string& text) const {
        fs::create_directories(cacheFolder());
        std::ofstream(cacheFile(), std::ios::binary) << text;
    }
    /// A cache of one entry ("Cached"), downloaded `age` before the fixed now.
    AutoEQIndexCacheEnvelope writeCache(std::chrono::system_clock::duration age) const {
        AutoEQIndexCacheEnvelope envelope;
        envelope.fetchedAt = test::fixedNow() - age;
        envelope.entries = AutoEQIndexParser::parseIndex("- [Cached](./lab/over-ear/Cached) by Lab");
        AutoEQIndexCache::write(envelope, cacheFolder());
        return envelope;
    }

    test::ScratchFolder scratch_;
    test::ScriptedFetch fetch_;
};

TEST_F(OnlineAutoEQIndexLoad, ADownloadIsParsedCachedPrivatelyAndReturnedAsFresh) {
    fetch_.answer(indexURL(), indexText);
    const auto loaded = service().loadIndex(false, test::fixedNow());
    ASSERT_TRUE(loaded) << loaded.error().localizedMessage(AppLanguage::en);
    EXPECT_EQ(loaded->entries, AutoEQIndexParser::parseIndex(indexText));
    EXPECT_EQ(loaded->fetchedAt, test::fixedNow());
    EXPECT_FALSE(loaded->fromCache);
    EXPECT_FALSE(loaded->isStaleFallback);
    ASSERT_EQ(fetch_.requests().size(), 1u);
    EXPECT_EQ(fetch_.requests()[0], (test::ScriptedFetch::Request{indexURL(), 2'621'440}));

    EXPECT_EQ(SecureFileIO::posixPermissions(cacheFile()), 0600);
    EXPECT_EQ(SecureFileIO::posixPermissions(cacheFolder()), 0700);
    const auto cached = AutoEQIndexCache::read(cacheFolder());
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->entries, loaded->entries);
    EXPECT_LT(std::chrono::abs(cached->fetchedAt - test::fixedNow()), 1ms);

    // The file counts seconds from 2001-01-01 00:00:00 UTC.
    std::ifstream in(cacheFile());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"fetchedAt\":794016000"), std::string::npos) << text;
    EXPECT_NE(text.find("\"schemaVersion\":1"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"rig\":null"), std::string::npos) << "an absent rig is left out";
}

TEST_F(OnlineAutoEQIndexLoad, ACacheYoungerThanSevenDaysIsServedWithoutARequest) {
    struct Row {
        std::chrono::system_clock::duration age;
        bool servedFromCache;
    };
    const Row rows[] = {
        {0s, true},
        {6 * 24h + 23h, true},
        {604'799s, true},
        {604'800s, false},
        {30 * 24h, false},
        {-1s, false}, // dated in the future
    };
    fetch_.answer(indexURL(), indexText);
    for (const Row& row : rows) {
        const auto envelope = writeCache(row.age);
        const size_t before = fetch_.requests().size();
        const auto loaded = service().loadIndex(false, test::fixedNow());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->fromCache, row.servedFromCache) << row.age.count();
        EXPECT_EQ(fetch_.requests().size() - before, row.servedFromCache ? 0u : 1u) << row.age.count();
        if (row.servedFromCache) {
            EXPECT_EQ(loaded->entries, envelope.entries);
            EXPECT_LT(std::chrono::abs(loaded->fetchedAt - envelope.fetchedAt), 1ms);
            EXPECT_FALSE(loaded->isStaleFallback);
        } else {
            EXPECT_EQ(loaded->entries.size(), 3u) << "the download replaced the cache";
        }
    }
}

TEST_F(OnlineAutoEQIndexLoad, OfflineAnOldCacheIsTheFallbackUnlessARefreshIsForced) {
    const auto envelope = writeCache(30 * 24h);
    const auto fallback = service().loadIndex(false, test::fixedNow());
    ASSERT_TRUE(fallback);
    EXPECT_TRUE(fallback->fromCache);
    EXPECT_TRUE(fallback->isStaleFallback);
    EXPECT_EQ(fallback->entries, envelope.entries);

    // A fresh cache is not read past either when forced.
    writeCache(1h);
    const auto forced = service().loadIndex(true, test::fixedNow());
    ASSERT_FALSE(forced);
    EXPECT_EQ(forced.error(), OnlineAutoEQError(OnlineAutoEQError::networkUnavailable{"offline"}));
    EXPECT_EQ(fetch_.requests().size(), 2u);

    fs::remove(cacheFile());
    const auto none = service().loadIndex(false, test::fixedNow());
    ASSERT_FALSE(none);
    EXPECT_TRUE(none.error().is<OnlineAutoEQError::networkUnavailable>());

    for (const OnlineAutoEQError& e : {OnlineAutoEQError(OnlineAutoEQError::httpStatus{404}),
                                       OnlineAutoEQError(OnlineAutoEQError::responseTooLarge{2'621'440})}) {
        fetch_.answer(indexURL(), makeErr(e));
        const auto failed = service().loadIndex(true, test::fixedNow());
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), e) << "the fetch's error comes back unchanged";
    }
}

TEST_F(OnlineAutoEQIndexLoad, ADownloadThatIsNoUTF8OrHoldsNoEntryIsAnEmptyIndexDespiteACache) {
    const auto envelope = writeCache(30 * 24h);
    for (const std::string& body : {std::string("- [M](./lab/over-ear/M) by Lab \xff\xfe"),
                                    std::string("# Index\nNothing listed here.\n"), std::string()}) {
        fetch_.answer(indexURL(), body);
        const auto loaded = service().loadIndex(false, test::fixedNow());
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error(), OnlineAutoEQError(OnlineAutoEQError::emptyIndex{}));
    }
    const auto kept = AutoEQIndexCache::read(cacheFolder());
    ASSERT_TRUE(kept) << "a failed download leaves the cache as it was";
    EXPECT_EQ(kept->entries, envelope.entries);
}

TEST_F(OnlineAutoEQIndexLoad, AnUnusableCacheFileIsIgnoredAndOverwrittenByTheNextDownload) {
    const std::string entry =
        R"({"id":"0123456789abcdef","modelName":"M","source":"Lab","formFactor":"over-ear","relativePath":"lab/over-ear/M"})";
    const std::string fresh = std::to_string(794016000 - 60);
    const std::string unusable[] = {
        R"({"schemaVersion":2,"fetchedAt":)" + fresh + R"(,"entries":[)" + entry + "]}",
        R"({"schemaVersion":1,"fetchedAt":)" + fresh + R"(,"entries":[]})",
        R"({"schemaVersion":1,"fetchedAt":)" + fresh + R"(,"entries":[)" +
            std::string(entry).replace(entry.find("over-ear\","), 8, "headband") + "]}",
        R"({"schemaVersion":1,"fetchedAt":1e300,"entries":[)" + entry + "]}",
        R"({"schemaVersion":1,"entries":[)" + entry + "]}",
        "not json",
    };
    // The same document with schema 1 and a known form factor is a fresh cache: the rows above
    // fail for their one difference only.
    writeCacheText(R"({"entries":[)" + entry + R"(],"fetchedAt":)" + fresh + R"(,"schemaVersion":1})");
    ASSERT_TRUE(AutoEQIndexCache::read(cacheFolder()));

    fetch_.answer(indexURL(), indexText);
    for (const std::string& text : unusable) {
        writeCacheText(text);
        EXPECT_FALSE(AutoEQIndexCache::read(cacheFolder())) << text;
        const auto loaded = service().loadIndex(false, test::fixedNow());
        ASSERT_TRUE(loaded) << text;
        EXPECT_FALSE(loaded->fromCache) << text;
        const auto rewritten = AutoEQIndexCache::read(cacheFolder());
        ASSERT_TRUE(rewritten) << text;
        EXPECT_EQ(rewritten->entries.size(), 3u);
    }
}

TEST_F(OnlineAutoEQIndexLoad, ACacheNamingEveryFieldIsReadAndWrittenBackByteForByte) {
    const std::string original = test::readProfileFixture("autoeq-index-cache.json");
    ASSERT_FALSE(original.empty());
    writeCacheText(original);
    const auto cached = AutoEQIndexCache::read(cacheFolder());
    ASSERT_TRUE(cached);
    // 2026-01-01 00:00:00 UTC.
    EXPECT_EQ(cached->fetchedAt, std::chrono::system_clock::time_point(std::chrono::seconds(1'767'225'600)));
    ASSERT_EQ(cached->entries.size(), 2u);
    EXPECT_EQ(cached->entries[0].rig, "Rig X");
    EXPECT_EQ(cached->entries[0].formFactor, AutoEQFormFactor::inEar);
    EXPECT_EQ(cached->entries[1].rig, std::nullopt);

    // A field read or written under another key, or not at all, leaves the file changed.
    const fs::path elsewhere = scratch_.path() / "rewritten";
    AutoEQIndexCache::write(*cached, elsewhere);
    std::ifstream in(AutoEQIndexCache::fileURL(elsewhere), std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, original);
}

TEST_F(OnlineAutoEQIndexLoad, ASymbolicLinkInPlaceOfTheCacheFileIsNeitherReadNorWrittenThrough) {
    const fs::path elsewhere = scratch_.path() / "elsewhere.json";
    {
        AutoEQIndexCacheEnvelope envelope;
        envelope.fetchedAt = test::fixedNow();
        envelope.entries = AutoEQIndexParser::parseIndex("- [Linked](./lab/over-ear/Linked) by Lab");
        AutoEQIndexCache::write(envelope, scratch_.path() / "other");
        fs::rename(AutoEQIndexCache::fileURL(scratch_.path() / "other"), elsewhere);
    }
    fs::create_directories(cacheFolder());
    fs::create_symlink(elsewhere, cacheFile());
    const auto before = fs::file_size(elsewhere);

    fetch_.answer(indexURL(), indexText);
    const auto loaded = service().loadIndex(false, test::fixedNow());
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->fromCache) << "the linked file was not read";
    EXPECT_TRUE(fs::is_symlink(cacheFile())) << "the link was not replaced";
    EXPECT_EQ(fs::file_size(elsewhere), before) << "nothing was written through the link";
}

TEST_F(OnlineAutoEQIndexLoad, TheDefaultCacheFolderIsTheUsersCachesFolder) {
    const OnlineAutoEQService defaults(test::equalizerTextCheck(), std::nullopt, fetch_.fetch());
    EXPECT_EQ(defaults.cacheDirectoryURL(), AppIdentity::cachesDirectory());
    EXPECT_EQ(defaults.indexURL(), indexURL());
}

} // namespace
} // namespace tavrix
