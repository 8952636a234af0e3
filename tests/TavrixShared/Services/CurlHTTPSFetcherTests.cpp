// The real fetcher against a TLS server on 127.0.0.1 whose throwaway certificate is made when
// the tests start; only these tests trust it.
#include "TavrixShared/Services/CurlHTTPSFetcher.hpp"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace tavrix {
namespace {

namespace fs = std::filesystem;
using Kind = HTTPSFetchError::Kind;

class LocalTLSServer {
public:
    using Responder = std::function<std::string(const std::string& path)>;

    LocalTLSServer(const fs::path& cert, const fs::path& key, Responder respond, int maxTLSVersion = 0)
        : respond_(std::move(respond)) {
        ctx_ = SSL_CTX_new(TLS_server_method());
        if (maxTLSVersion) {
            // Old protocol versions need the lowest security level to be offered at all.
            SSL_CTX_set_security_level(ctx_, 0);
            SSL_CTX_set_cipher_list(ctx_, "DEFAULT:@SECLEVEL=0");
            SSL_CTX_set_min_proto_version(ctx_, TLS1_VERSION);
            SSL_CTX_set_max_proto_version(ctx_, maxTLSVersion);
        }
        ready_ = SSL_CTX_use_certificate_file(ctx_, cert.c_str(), SSL_FILETYPE_PEM) == 1 &&
                 SSL_CTX_use_PrivateKey_file(ctx_, key.c_str(), SSL_FILETYPE_PEM) == 1;
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ready_ = ready_ && listener_ >= 0 &&
                 bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(listener_, 8) == 0 &&
                 getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        port_ = ntohs(address.sin_port);
        if (ready_) thread_ = std::thread([this] { serve(); });
    }

    ~LocalTLSServer() {
        stopping_ = true;
        if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) close(listener_);
        SSL_CTX_free(ctx_);
    }

    bool ready() const { return ready_; }
    std::string url(const std::string& path, const std::string& scheme = "https") const {
        return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
    }
    int connections() const { return connections_; }
    std::vector<std::string> requests() const {
        std::lock_guard guard(lock_);
        return requests_;
    }

private:
    void serve() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE); // a client that hangs up mid-body must not end the test
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        while (!stopping_) {
            const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) break;
            ++connections_;
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) == 1) answer(ssl);
            SSL_free(ssl);
            close(fd);
        }
    }

    void answer(SSL* ssl) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0) return;
            head.append(buffer, size_t(n));
        }
        {
            std::lock_guard guard(lock_);
            requests_.push_back(head);
        }
        const size_t pathStart = head.find(' ') + 1;
        const std::string response = respond_(head.substr(pathStart, head.find(' ', pathStart) - pathStart));
        for (size_t sent = 0; sent < response.size();) {
            const int n = SSL_write(ssl, response.data() + sent, int(response.size() - sent));
            if (n <= 0) return;
            sent += size_t(n);
        }
        SSL_shutdown(ssl);
    }

    Responder respond_;
    SSL_CTX* ctx_ = nullptr;
    int listener_ = -1;
    uint16_t port_ = 0;
    bool ready_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex lock_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

std::string answer(std::string_view status, std::string_view body, bool declareLength = true,
                   std::string_view extraHeaders = "") {
    std::string out = "HTTP/1.1 " + std::string(status) + "\r\nConnection: close\r\n" + std::string(extraHeaders);
    if (declareLength) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return out + "\r\n" + std::string(body);
}

class CurlHTTPSFetcherTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
        folder_ = fs::temp_directory_path() / ("tavrix-tls-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1"
            " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
            (folder_ / "key.pem").string() + "' -out '" + (folder_ / "cert.pem").string() + "' >/dev/null 2>&1";
        made_ = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    void SetUp() override { ASSERT_TRUE(made_) << "the openssl command could not make a certificate"; }

    static fs::path cert() { return folder_ / "cert.pem"; }
    static fs::path key() { return folder_ / "key.pem"; }
    static HTTPSRequest request(std::string url) {
        return {std::move(url), {{"Accept", "text/xml"}, {"User-Agent", "Tavrix/1.0"}}, 131072};
    }

    static inline fs::path folder_;
    static inline bool made_ = false;
};

TEST_F(CurlHTTPSFetcherTest, AcceptsOnlySuccessfulAnswersWithinTheCapAndFollowsNoRedirect) {
    const std::string exact(131072, 'x');
    const std::string over(131073, 'x');
    LocalTLSServer server(cert(), key(), [&](const std::string& path) {
        if (path == "/ok") return answer("200 OK", "<rss/>");
        if (path == "/exact") return answer("200 OK", exact, false);
        if (path == "/over") return answer("200 OK", over, false);
        // Declares one byte too many but sends ten: only the declared length can refuse it.
        if (path == "/declared") return answer("200 OK", "0123456789", false, "Content-Length: 131073\r\n");
        if (path == "/moved") return answer("301 Moved Permanently", "", true, "Location: /ok\r\n");
        return answer("404 Not Found", "none");
    });
    ASSERT_TRUE(server.ready());
    CurlHTTPSFetcher fetcher(cert());

    struct Row {
        const char* path;
        std::optional<size_t> bodySize; ///< none: the fetch must fail with `kind`
        Kind kind = Kind::transport;
    };
    const Row rows[] = {
        {"/ok", 6},
        {"/exact", 131072},
        {"/over", std::nullopt, Kind::tooLarge},
        {"/declared", std::nullopt, Kind::tooLarge},
        {"/moved", std::nullopt, Kind::unacceptableResponse},
        {"/missing", std::nullopt, Kind::unacceptableResponse},
    };
    for (const Row& row : rows) {
        const auto result = fetcher.fetch(request(server.url(row.path)));
        if (row.bodySize) {
            ASSERT_TRUE(result) << row.path << ": " << result.error().detail;
            EXPECT_EQ(result->size(), *row.bodySize) << row.path;
        } else {
            ASSERT_FALSE(result) << row.path;
            EXPECT_EQ(result.error().kind, row.kind) << row.path << ": " << result.error().detail;
        }
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), std::size(rows)) << "the redirect must not be followed";
    EXPECT_TRUE(requests[0].starts_with("GET /ok HTTP/1.1\r\n"));
    EXPECT_NE(requests[0].find("\r\nAccept: text/xml\r\n"), std::string::npos);
    EXPECT_NE(requests[0].find("\r\nUser-Agent: Tavrix/1.0\r\n"), std::string::npos);
    EXPECT_NE(requests[0].find("\r\nCache-Control: no-cache\r\n"), std::string::npos);
    EXPECT_EQ(requests[0].find("Cookie"), std::string::npos);
}

TEST_F(CurlHTTPSFetcherTest, RefusesOldTLSUntrustedCertificatesAndPlainHTTP) {
    const auto ok = [](const std::string&) { return answer("200 OK", "<rss/>"); };
    {
        LocalTLSServer oldTLS(cert(), key(), ok, TLS1_1_VERSION);
        ASSERT_TRUE(oldTLS.ready());
        const auto result = CurlHTTPSFetcher(cert()).fetch(request(oldTLS.url("/feed")));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, Kind::transport);
        EXPECT_TRUE(oldTLS.requests().empty());
    }
    LocalTLSServer server(cert(), key(), ok);
    ASSERT_TRUE(server.ready());
    const auto untrusted = CurlHTTPSFetcher().fetch(request(server.url("/feed")));
    ASSERT_FALSE(untrusted) << "a certificate no authority signed must fail verification";
    EXPECT_EQ(untrusted.error().kind, Kind::transport);

    const auto plain = CurlHTTPSFetcher(cert()).fetch(request(server.url("/feed", "http")));
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error().kind, Kind::transport);
    EXPECT_EQ(server.connections(), 1) << "only the untrusted attempt may have connected";
    EXPECT_TRUE(server.requests().empty());

    const auto trusted = CurlHTTPSFetcher(cert()).fetch(request(server.url("/feed")));
    ASSERT_TRUE(trusted) << trusted.error().detail;
    EXPECT_EQ(*trusted, "<rss/>");
}

} // namespace
} // namespace tavrix
