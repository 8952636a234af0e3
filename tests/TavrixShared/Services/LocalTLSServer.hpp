/*
 * Serves canned responses over TLS, one connection at a time. ThrowawayCertificate writes the PEM
 * files, LocalTLSServer loads them, takes a port the kernel picks and runs serve() on its own
 * thread, and the free function answer() builds response text that a responder can return. The
 * certificate files must exist before the server is built; made() and ready() tell whether each
 * step worked. The thread and the test share the connection count, which is atomic, and the
 * recorded requests, which a mutex guards.
 */
#pragma once
// A TLS server on 127.0.0.1 for the tests of the real fetcher and of what runs on it: a
// throwaway certificate made when a test suite starts, trusted only by those tests, and a
// server thread that answers each request with the text a responder gives for its path.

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
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tavrix::test {

class LocalTLSServer {
public:
    using Responder = std::function<std::string(const std::string& path)>;

    // Reports a failed setup through ready() and then starts no thread. A maxTLSVersion of 0 keeps
    // the library's protocol range; another value allows TLS 1.0 up to that version.
    LocalTLSServer(const std::filesystem::path& cert, const std::filesystem::path& key, Responder respond, int maxTLSVersion = 0)
        : respond_(std::move(respond)) {
        ctx_ = SSL_CTX_new(TLS_server_method());
        if (maxTLSVersion) {
            // Old protocol versions need the lowest security level to be offered at all.
            SSL_CTX_set_security_level(ctx_, 0);
            SSL_CTX_set_cipher_list(ctx_, "DEFAULT:@SECLEVEL=0");
            SSL_CTX_set_min_proto_version(ctx_, TLS1_VERSION);
            SSL_CTX_set_max_proto_version(ctx_, maxTLSVersion);
        }
        // The certificate goes first because OpenSSL checks a key against the certificate already
        // loaded and refuses a mismatch.
        ready_ = SSL_CTX_use_certificate_file(ctx_, cert.c_str(), SSL_FILETYPE_PEM) == 1 &&
                 SSL_CTX_use_PrivateKey_file(ctx_, key.c_str(), SSL_FILETYPE_PEM) == 1;
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Port 0 in the zeroed address lets the kernel choose a free port, which getsockname reads
        // back for url(). Clients can connect once listen succeeds, even before the thread reaches
        // accept4.
        ready_ = ready_ && listener_ >= 0 &&
                 bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(listener_, 8) == 0 &&
                 getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        port_ = ntohs(address.sin_port);
        if (ready_) thread_ = std::thread([this] { serve(); });
    }

    ~LocalTLSServer() {
        // The order matters: the flag ends the loop, shutdown wakes a blocked accept4, and the
        // descriptor is closed after the join so that its number cannot be reused while the thread
        // still holds it.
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
            // Counted before the handshake, so a client that rejects the certificate shows up here
            // but not in requests().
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
            // Recorded before the responder runs, so a client that has its response finds its
            // request in requests().
            std::lock_guard guard(lock_);
            requests_.push_back(head);
        }
        // For "GET /a HTTP/1.1" the first space is at 3, so the path starts at 4 and ends before
        // the space at 6, giving "/a".
        const size_t pathStart = head.find(' ') + 1;
        const std::string response = respond_(head.substr(pathStart, head.find(' ', pathStart) - pathStart));
        for (size_t sent = 0; sent < response.size();) {
            const int n = SSL_write(ssl, response.data() + sent, int(response.size() - sent));
            if (n <= 0) return;
            sent += size_t(n);
        }
        // The closing alert tells the client that a body without a declared length ended here and
        // was not cut off.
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

// A status of "200 OK" and a body of "hi" give the status line, Connection: close, Content-Length:
// 2, a blank line and "hi". Each extra header must bring its own line end.
inline std::string answer(std::string_view status, std::string_view body, bool declareLength = true,
                   std::string_view extraHeaders = "") {
    std::string out = "HTTP/1.1 " + std::string(status) + "\r\nConnection: close\r\n" + std::string(extraHeaders);
    if (declareLength) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return out + "\r\n" + std::string(body);
}

/// A self-signed certificate for 127.0.0.1 and its key in a folder of the process's own.
class ThrowawayCertificate {
public:
    ThrowawayCertificate() {
        // Clients that honour these variables would send loopback requests to a proxy. They are
        // removed for the whole process and not put back.
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
        folder_ = std::filesystem::temp_directory_path() / ("tavrix-tls-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1"
            " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
            key().string() + "' -out '" + cert().string() + "' >/dev/null 2>&1";
        made_ = std::system(command.c_str()) == 0;
    }
    ~ThrowawayCertificate() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    ThrowawayCertificate(const ThrowawayCertificate&) = delete;
    ThrowawayCertificate& operator=(const ThrowawayCertificate&) = delete;

    bool made() const { return made_; }
    std::filesystem::path cert() const { return folder_ / "cert.pem"; }
    std::filesystem::path key() const { return folder_ / "key.pem"; }

private:
    std::filesystem::path folder_;
    bool made_ = false;
};

} // namespace tavrix::test
