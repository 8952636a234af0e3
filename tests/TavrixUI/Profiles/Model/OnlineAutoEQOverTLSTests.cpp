// The online service on the real fetcher, against a TLS server on 127.0.0.1 that plays the
// results folder; only these tests trust its throwaway certificate.
#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/CurlHTTPSFetcher.hpp"
#include "TavrixShared/Services/LocalTLSServer.hpp"
#include "TavrixUI/Profiles/Model/OnlineAutoEQService.hpp"

#include "OnlineAutoEQTestSupport.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace tavrix {
namespace {

using test::answer;

// Holds one throwaway certificate for the whole suite. GoogleTest builds a new fixture object for
// each test, so the certificate sits in a static member that the suite hooks create and drop. A
// test hands it to its server and, where the connection is meant to succeed, to the fetcher as
// well.
class OnlineAutoEQOverTLS : public testing::Test {
protected:
    static void SetUpTestSuite() { certificate_ = std::make_unique<test::ThrowawayCertificate>(); }
    static void TearDownTestSuite() { certificate_.reset(); }
    // A fatal failure in SetUp keeps the test body from running, so no test starts a server
    // without a certificate.
    void SetUp() override { ASSERT_TRUE(certificate_->made()) << "the openssl command could not make a certificate"; }

    static inline std::unique_ptr<test::ThrowawayCertificate> certificate_;
};

// Only the path varies: it yields the id and, percent-encoded, the profile's URL. The other fields
// are fixed because these tests never look at them.
AutoEQCatalogEntry entryAt(const std::string& relativePath) {
    return AutoEQCatalogEntry{AutoEQCatalogEntry::makeID(relativePath), "Model", "src", std::nullopt,
                              AutoEQFormFactor::overEar, relativePath};
}

// Loads the index, then asks for a profile with the entry it gave, so the URL built between the
// two steps is tested too. Hand-made entries follow for a redirect below the base, one that leaves
// it, and a body over the limit.
TEST_F(OnlineAutoEQOverTLS, IndexAndProfilesLoadThroughTheRealFetcherWithinTheFolderOnly) {
    const std::string published = test::readFixture("Sony WH-1000XM4 ParametricEQ.txt");
    const std::string profilePath = "/repo/results/src/over-ear/Model%20A/Model%20A%20ParametricEQ.txt";
    // The handler captures both strings by reference; they are declared before the server and so
    // outlive it.
    test::LocalTLSServer server(certificate_->cert(), certificate_->key(), [&](const std::string& path) {
        if (path == "/repo/results/INDEX.md")
            return answer("200 OK", "# Index\n- [Model A](./src/over-ear/Model%20A) by src\n");
        if (path == profilePath) return answer("200 OK", published);
        // Resolved against the Moved folder, the relative target is exactly profilePath.
        if (path == "/repo/results/src/over-ear/Moved/Moved%20ParametricEQ.txt")
            return answer("302 Found", "", true, "Location: ../Model%20A/Model%20A%20ParametricEQ.txt\r\n");
        // The target is on the same host but outside /repo/results/. The last return would answer
        // it with a good profile, so following it would show up below as a success.
        if (path == "/repo/results/src/over-ear/Away/Away%20ParametricEQ.txt")
            return answer("302 Found", "", true, "Location: /elsewhere/Away%20ParametricEQ.txt\r\n");
        // The sample text is 62 bytes, so with 65,536 newlines after it the body is 62 bytes over
        // the limit.
        if (path == "/repo/results/src/over-ear/Big/Big%20ParametricEQ.txt")
            return answer("200 OK", std::string(test::sampleProfileText) + std::string(65'536, '\n'), false);
        return answer("200 OK", published); // anything outside the folder would be taken
    });
    ASSERT_TRUE(server.ready());
    const std::string base = server.url("/repo/results/");
    test::ScratchFolder scratch;
    // The base serves twice: the service builds its addresses from it and the allow-list confines
    // the fetcher to it. If the two differed, the service's own requests could be refused.
    const OnlineAutoEQService service(
        test::equalizerTextCheck(), scratch.path(),
        makeDefaultAutoEQFetch(std::make_shared<CurlHTTPSFetcher>(certificate_->cert()), AutoEQURLAllowList(base)),
        base);

    const auto index = service.loadIndex(false, test::fixedNow());
    ASSERT_TRUE(index) << index.error().localizedMessage(AppLanguage::en);
    ASSERT_EQ(index->entries.size(), 1u);
    // The link ./src/over-ear/Model%20A loses its leading ./ and its %20 becomes a space;
    // fetchProfile encodes the space again for the URL.
    EXPECT_EQ(index->entries[0].relativePath, "src/over-ear/Model A");

    const auto profile = service.fetchProfile(index->entries[0], false);
    ASSERT_TRUE(profile) << profile.error().localizedMessage(AppLanguage::en);
    EXPECT_EQ(profile->text, published);
    EXPECT_FALSE(profile->fromCache);

    const auto moved = service.fetchProfile(entryAt("src/over-ear/Moved"), false);
    ASSERT_TRUE(moved) << "a redirect inside the folder is followed";
    EXPECT_EQ(moved->text, published);

    const auto away = service.fetchProfile(entryAt("src/over-ear/Away"), false);
    ASSERT_FALSE(away);
    // A redirect that is not followed surfaces as its own status, not as a disallowed URL.
    EXPECT_EQ(away.error(), OnlineAutoEQError(OnlineAutoEQError::httpStatus{302}));

    const auto big = service.fetchProfile(entryAt("src/over-ear/Big"), false);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error(), OnlineAutoEQError(OnlineAutoEQError::responseTooLarge{65'536}));

    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    for (const std::string& head : requests) {
        EXPECT_TRUE(head.starts_with("GET /repo/results/")) << head;
        EXPECT_NE(head.find("\r\nAccept: text/plain; charset=utf-8\r\n"), std::string::npos) << head;
        EXPECT_NE(head.find("\r\nUser-Agent: Tavrix/" + AppIdentity::version() + "\r\n"), std::string::npos) << head;
    }
    EXPECT_EQ(requests.size(), 6u) << "index, profile, the redirect and its target, the refused redirect, the big body";
}

// Calls the fetch function directly, without the service and its cache, to tell apart an HTTP
// status, an address outside the base and a failed TLS handshake.
TEST_F(OnlineAutoEQOverTLS, ANetworkFailureOrAnErrorStatusComesBackTyped) {
    test::LocalTLSServer server(certificate_->cert(), certificate_->key(),
                                [](const std::string&) { return answer("404 Not Found", "none"); });
    ASSERT_TRUE(server.ready());
    const std::string base = server.url("/repo/results/");
    const auto fetch = makeDefaultAutoEQFetch(std::make_shared<CurlHTTPSFetcher>(certificate_->cert()),
                                              AutoEQURLAllowList(base));
    const auto missing = fetch(base + "INDEX.md", 1024);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), OnlineAutoEQError(OnlineAutoEQError::httpStatus{404}));

    // Same host and port, but a sibling of /repo/results/: the allow-list goes by path as well as
    // by host.
    const auto refused = fetch(server.url("/repo/other/INDEX.md"), 1024);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), OnlineAutoEQError(OnlineAutoEQError::disallowedURL{}));

    // The system's authorities do not know the throwaway certificate: a transport failure.
    const auto untrusted = makeDefaultAutoEQFetch(std::make_shared<CurlHTTPSFetcher>(), AutoEQURLAllowList(base));
    const auto failed = untrusted(base + "INDEX.md", 1024);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().is<OnlineAutoEQError::networkUnavailable>());
    // The one request is the 404. The untrusted connection adds none, since its handshake fails
    // before a request is sent.
    EXPECT_EQ(server.requests().size(), 1u) << "the refused URL was never requested";
}

} // namespace
} // namespace tavrix
