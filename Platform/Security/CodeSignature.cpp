/*
 * Signs a bundle's executable by writing its SHA-256 into a JSON manifest, and verifies code by
 * hashing it again and comparing. The checking entry points open the code first and hand its path
 * and descriptor to one shared routine, which derives the bundle from the path, reads the manifest
 * and hashes the descriptor. Signing uses the same placement and hash helpers, so both sides agree
 * on the entry name and the digest's form.
 */
#include "Platform/Security/CodeSignature.hpp"

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::security {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using Error = CodeSignatureError;

namespace {

constexpr int64_t kFormat = 1;
// 1 << 20 is 1,048,576 bytes; a manifest of exactly that size is still accepted.
constexpr off_t kMaxManifestBytes = 1 << 20;

// Owns a descriptor and closes it on every return path. Copying is deleted because a second owner
// would close the same number again, perhaps after it was reused. The negative result of a failed
// open may be held and is not closed.
struct Descriptor {
    int fd;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// The limit is tested after each chunk, so it also holds for a file that grows after its size was
// taken.
std::optional<std::string> readAll(int fd, off_t limit) {
    std::string bytes;
    std::array<char, 65536> buffer;
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n == 0) return bytes;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        bytes.append(buffer.data(), size_t(n));
        if (off_t(bytes.size()) > limit) return std::nullopt;
    }
}

// Rewinds first, so the digest covers the whole file wherever the offset stood; the offset is left
// at the end.
std::optional<std::string> sha256Hex(int fd) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    if (::lseek(fd, 0, SEEK_SET) != 0) return std::nullopt;
    std::array<unsigned char, 65536> buffer;
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (EVP_DigestUpdate(ctx.get(), buffer.data(), size_t(n)) != 1) return std::nullopt;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return std::nullopt;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xA7 becomes "a7", and the 32 bytes of a SHA-256 become 64
        // digits.
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0xF]);
    }
    return hex;
}

// Digests are compared as text and sha256Hex writes lower case, so upper-case digits are refused
// as malformed here.
bool isSHA256Hex(const std::string& s) {
    return s.size() == 64 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

struct BundlePlace {
    fs::path contents;
    std::string executableEntry; // "MacOS/<name>"
};

// Works on the text of the path without resolving links. "/opt/X.app/Contents/MacOS/./X" gives the
// contents directory "/opt/X.app/Contents" and the entry "MacOS/X".
std::optional<BundlePlace> placeInBundle(const fs::path& executable) {
    const fs::path p = fs::absolute(executable).lexically_normal();
    const fs::path macos = p.parent_path();
    const fs::path contents = macos.parent_path();
    if (!p.has_filename() || macos.filename() != "MacOS" || contents.filename() != "Contents") return std::nullopt;
    return BundlePlace{contents, "MacOS/" + p.filename().string()};
}

fs::path manifestFile(const BundlePlace& place) { return place.contents / "_CodeSignature" / "manifest.json"; }

// An absent or null key gives none and leaves ok alone; a value that is not a string clears it.
// The caller shares one flag over several calls, so after one bad field the later ones give none
// as well and a single test at the end is enough.
std::optional<std::string> optionalText(const Json& manifest, const char* key, bool& ok) {
    auto it = manifest.find(key);
    if (it == manifest.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) ok = false;
    return ok ? std::optional<std::string>(it->get<std::string>()) : std::nullopt;
}

Result<SigningInformation, Error> readManifest(const BundlePlace& place) {
    // O_NOFOLLOW refuses a symbolic link in the manifest's place, and O_NONBLOCK keeps the open
    // from waiting on a FIFO, which the regular-file test then rejects.
    Descriptor fd(::open(manifestFile(place).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // Only a missing manifest counts as unsigned; other failures to open it count as malformed.
    if (fd.fd < 0) return makeErr(errno == ENOENT ? Error::notSigned : Error::malformedSignature);
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxManifestBytes)
        return makeErr(Error::malformedSignature);
    auto text = readAll(fd.fd, kMaxManifestBytes);
    if (!text) return makeErr(Error::malformedSignature);
    // With exceptions turned off by the false argument, text that is not JSON comes back as a
    // discarded value.
    const Json manifest = Json::parse(*text, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object()) return makeErr(Error::malformedSignature);

    bool ok = true;
    auto format = manifest.find("format");
    // The type is tested before get, so a quoted "1" or 1.0 is refused instead of converted or
    // thrown on.
    ok = format != manifest.end() && format->is_number_integer() && format->get<int64_t>() == kFormat;
    auto identifier = optionalText(manifest, "identifier", ok);
    auto team = optionalText(manifest, "teamIdentifier", ok);
    auto executable = optionalText(manifest, "executable", ok);
    auto hash = optionalText(manifest, "executableSHA256", ok);
    auto entitlements = manifest.find("entitlements");
    const bool hasEntitlements = entitlements != manifest.end() && !entitlements->is_null();
    if (!ok || !identifier || identifier->empty() || !executable || !hash || !isSHA256Hex(*hash) ||
        (hasEntitlements && !entitlements->is_object()))
        return makeErr(Error::malformedSignature);
    // A well-formed manifest for another executable says nothing about this one, hence notSigned
    // and not malformedSignature.
    if (*executable != place.executableEntry) return makeErr(Error::notSigned);

    SigningInformation info{*identifier, team, *hash, std::nullopt};
    if (hasEntitlements) info.entitlements = *entitlements;
    return info;
}

// `path` says where the code lives (for its bundle), `fd` holds the bytes that run.
Result<SigningInformation, Error> check(const fs::path& path, int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return makeErr(Error::codeNotFound);
    // No links left means the file was deleted or replaced while open, so its former path can no
    // longer vouch for these bytes. This must precede the placement step, because the kernel
    // appends " (deleted)" to the path of such a file.
    if (st.st_nlink == 0) return makeErr(Error::executableAltered);
    auto place = placeInBundle(path);
    if (!place) return makeErr(Error::notInBundle);
    auto info = readManifest(*place);
    if (!info) return info;
    // Hashing reads the whole executable, so it waits until the cheaper checks have passed.
    auto hash = sha256Hex(fd);
    if (!hash) return makeErr(Error::codeNotFound);
    if (*hash != info->unique) return makeErr(Error::executableAltered);
    return info;
}

} // namespace

std::string_view description(CodeSignatureError error) {
    switch (error) {
    case Error::codeNotFound:
        return "code not found";
    case Error::notInBundle:
        return "code is not inside an application bundle";
    case Error::notSigned:
        return "code is not signed";
    case Error::malformedSignature:
        return "code signature is malformed";
    case Error::executableAltered:
        return "code was altered after signing";
    }
    // Reached only by a value outside the enumerators. Leaving out a default label lets compilers
    // warn when a new enumerator has no case.
    return "code signature is invalid";
}

Result<SigningInformation, Error> checkStaticCode(const fs::path& executable) {
    // Symbolic links are followed here, unlike for the manifest, while the bundle is still derived
    // from the path as given.
    Descriptor fd(::open(executable.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.fd < 0) return makeErr(Error::codeNotFound);
    return check(executable, fd.fd);
}

Result<SigningInformation, Error> checkGuest(pid_t pid) {
    if (pid <= 0) return makeErr(Error::codeNotFound);
    // This link opens the image the process runs, even when its path now names a different file.
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    Descriptor fd(::open(exe.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.fd < 0) return makeErr(Error::codeNotFound);
    // The path of the file this descriptor holds, so bundle and bytes cannot come from two files.
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd.fd);
    ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    if (n <= 0 || size_t(n) >= sizeof target) return makeErr(Error::codeNotFound);
    return check(fs::path(std::string(target, size_t(n))), fd.fd);
}

Result<SigningInformation, Error> checkSelf() { return checkGuest(::getpid()); }

Result<SigningInformation, Error> signBundleExecutable(const fs::path& executable, const SigningRequest& request) {
    auto place = placeInBundle(executable);
    if (!place) return makeErr(Error::notInBundle);
    Descriptor fd(::open(executable.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return makeErr(Error::codeNotFound);
    auto hash = sha256Hex(fd.fd);
    if (!hash) return makeErr(Error::codeNotFound);
    if (request.identifier.empty() || (request.entitlements && !request.entitlements->is_object()))
        return makeErr(Error::malformedSignature);

    // The ordered JSON type keeps keys in the order of insertion, so equal requests for equal
    // bytes give identical text.
    Json manifest = Json::object();
    manifest["format"] = kFormat;
    manifest["identifier"] = request.identifier;
    if (request.teamIdentifier) manifest["teamIdentifier"] = *request.teamIdentifier;
    manifest["executable"] = place->executableEntry;
    manifest["executableSHA256"] = *hash;
    if (request.entitlements) manifest["entitlements"] = *request.entitlements;
    std::string text;
    try {
        text = manifest.dump(2) + "\n";
    } catch (const Json::exception&) { // texts that are not UTF-8
        return makeErr(Error::malformedSignature);
    }

    const fs::path file = manifestFile(*place);
    // A temporary file in the same directory keeps the rename within one file system, so a reader
    // opens either the former manifest or the complete new one.
    const fs::path temp = file.string() + ".tmp";
    std::error_code ec;
    // ec is not examined; a directory that could not be made shows up as the failing open below.
    fs::create_directories(file.parent_path(), ec);
    Descriptor out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    // The chain stops at the first failure, and a short write counts as one. fsync precedes rename
    // so that the contents reach the disk before the final name refers to them.
    bool written = out.fd >= 0 && ::write(out.fd, text.data(), text.size()) == ssize_t(text.size()) &&
                   ::fsync(out.fd) == 0 && ::rename(temp.c_str(), file.c_str()) == 0;
    if (!written) {
        ::unlink(temp.c_str());
        return makeErr(Error::notSigned);
    }
    return SigningInformation{request.identifier, request.teamIdentifier, *hash, request.entitlements};
}

} // namespace tavrix::security
