/*
 * Converts pre-lock element states between the nested map used in memory and a flat JSON document
 * on disk. Saving turns the map into one row per device and element, then encodes and writes it;
 * loading reads a bounded amount of text, parses the rows and regroups them by device. One field
 * list per type serves both directions, which keeps reading and writing in step.
 */
#include "Tavrix/Devices/MicLockSavedStates.hpp"

#include "TavrixShared/Services/AppIdentity.hpp"
#include "TavrixShared/Services/BoundedRead.hpp"
#include "TavrixShared/Services/SecureFileIO.hpp"
#include "TavrixShared/Support/JsonFields.hpp"

#include <chrono>
#include <system_error>
#include <vector>

namespace tavrix {

namespace fs = std::filesystem;

namespace {

// Far more than any machine's inputs times 65 elements need.
constexpr int64_t kMaxFileBytes = 4 * 1024 * 1024;

struct Entry {
    std::string deviceUID;
    std::uint32_t element = 0;
    SavedElementState state;
};

struct Document {
    std::vector<Entry> entries;
};


// The quoted names are the keys on disk, so renaming one changes the format of files already
// written.
constexpr auto entryFields = [](auto& e, auto&& f) {
    f("deviceUID", e.deviceUID);
    f("element", e.element);
    f("state", e.state);
};

constexpr auto documentFields = [](auto& d, auto&& f) { f("entries", d.entries); };

} // namespace

template <> struct json::Codec<Entry> {
    static Entry decode(const Value& v, const Path& p) { return decodeFields<Entry>(v, p, entryFields); }
    static Value encode(const Entry& e, const Path& p) { return encodeFields(e, p, entryFields); }
};

template <> struct json::Codec<Document> {
    static Document decode(const Value& v, const Path& p) { return decodeFields<Document>(v, p, documentFields); }
    static Value encode(const Document& d, const Path& p) { return encodeFields(d, p, documentFields); }
};

MicLockSavedStates::MicLockSavedStates(fs::path file) : file_(std::move(file)) {}

fs::path MicLockSavedStates::defaultFile(const fs::path& home) {
    return AppIdentity::appSupportDirectory(home) / "MicLockSavedStates.json";
}

Result<SavedDeviceStates, std::string> MicLockSavedStates::load() const {
    std::error_code ec;
    // Tests the path itself without following a link: a dangling link is not "not found" and goes
    // on to the read.
    if (fs::symlink_status(file_, ec).type() == fs::file_type::not_found) return SavedDeviceStates{};
    auto text = InputSanitizer::readBoundedTextFile(file_, kMaxFileBytes);
    if (!text) return makeErr(std::string("unreadable file"));
    auto document = json::parse<Document>(*text);
    if (!document) {
        (void)SecureFileIO::quarantineCorruptJSONFile(file_, *text, std::chrono::system_clock::now());
        return makeErr(document.error().description());
    }
    SavedDeviceStates states;
    // Rows of one device gather under its UID. If a device and element occur twice, emplace keeps
    // the first row.
    for (auto& e : document->entries) states[e.deviceUID].emplace(e.element, e.state);
    return states;
}

Status<std::string> MicLockSavedStates::save(const SavedDeviceStates& states) const {
    if (states.empty()) {
        std::error_code ec;
        // Removing a file that is already absent sets no error, so saving an empty set twice
        // succeeds both times.
        fs::remove(file_, ec);
        if (ec) return makeErr(ec.message());
        return Ok{};
    }
    Document document;
    // A device with two saved elements yields two rows; one with an empty element map yields none
    // and is absent after the next load.
    for (const auto& [uid, elements] : states)
        for (const auto& [element, state] : elements) document.entries.push_back({uid, element, state});
    auto text = json::encode(document);
    if (!text) return makeErr(text.error().description());
    auto written = SecureFileIO::writePrivate(*text, file_, true);
    if (!written) return makeErr(written.error().errorDescription());
    return Ok{};
}

} // namespace tavrix
