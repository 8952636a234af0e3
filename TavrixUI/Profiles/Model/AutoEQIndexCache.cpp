/*
 * Stores the catalogue envelope as one JSON file and reads it back. Both directions go through
 * envelopeFields, which passes the download time through ReferenceDate so that the file holds
 * seconds instead of clock ticks. read then checks the version and that there are entries. It does
 * not judge age: an old envelope is returned like a fresh one, with fetchedAt for the caller to
 * compare.
 */
#include "TavrixUI/Profiles/Model/AutoEQIndexCache.hpp"

#include "TavrixShared/Services/BoundedRead.hpp"
#include "TavrixShared/Services/SecureFileIO.hpp"
#include "TavrixShared/Support/JsonFields.hpp"

#include <cmath>
#include <type_traits>

namespace tavrix {

namespace {

using Clock = std::chrono::system_clock;

// One day after the reference date the Unix time is 978393600, which gives 86400; earlier dates
// come out negative.
double secondsSinceReferenceDate(Clock::time_point t) {
    const std::chrono::duration<double> sinceEpoch = t.time_since_epoch();
    return sinceEpoch.count() - double(AutoEQIndexCache::referenceDateOffset.count());
}

Clock::time_point dateFromReferenceSeconds(double seconds, const json::Path& p) {
    const double sinceEpoch = seconds + double(AutoEQIndexCache::referenceDateOffset.count());
    // The clock counts nanoseconds in 64 bits: about 292 years either side of 1970.
    constexpr double limit = 9.0e9;
    // The check has to come before the cast, because converting a double that does not fit the
    // clock's integer is undefined. NaN needs isfinite, since it compares false with the limit.
    if (!std::isfinite(sinceEpoch) || std::fabs(sinceEpoch) > limit) json::fail(p, "The date is out of range.");
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(sinceEpoch)));
}

// A date as the file holds it: seconds since the reference date.
struct ReferenceDate {
    Clock::time_point at;
};

} // namespace

template <> struct json::Codec<ReferenceDate> {
    static ReferenceDate decode(const Value& v, const Path& p) {
        return {dateFromReferenceSeconds(Codec<double>::decode(v, p), p)};
    }
    static Value encode(const ReferenceDate& d, const Path& p) {
        return Codec<double>::encode(secondsSinceReferenceDate(d.at), p);
    }
    // Writes the number straight into the output text; it has to give the same value as encode.
    static void write(std::string& out, const ReferenceDate& d, const Path& p) {
        stream::write(out, secondsSinceReferenceDate(d.at), p);
    }
};

namespace {
constexpr auto envelopeFields = [](auto& e, auto&& f) {
    f("schemaVersion", e.schemaVersion);
    ReferenceDate fetchedAt{e.fetchedAt};
    f("fetchedAt", fetchedAt);
    // When decoding, f has just filled the local copy, which is stored back here. When encoding,
    // the envelope is const and this statement is not compiled.
    if constexpr (!std::is_const_v<std::remove_reference_t<decltype(e)>>) e.fetchedAt = fetchedAt.at;
    f("entries", e.entries);
};
} // namespace

AutoEQIndexCacheEnvelope json::Codec<AutoEQIndexCacheEnvelope>::decode(const Value& v, const Path& p) {
    return decodeFields<AutoEQIndexCacheEnvelope>(v, p, envelopeFields);
}

json::Value json::Codec<AutoEQIndexCacheEnvelope>::encode(const AutoEQIndexCacheEnvelope& e, const Path& p) {
    return encodeFields(e, p, envelopeFields);
}

namespace AutoEQIndexCache {

std::filesystem::path fileURL(const std::filesystem::path& cacheDirectory) { return cacheDirectory / fileName; }

std::optional<AutoEQIndexCacheEnvelope> read(const std::filesystem::path& cacheDirectory) {
    const auto data = InputSanitizer::readBoundedDataFile(fileURL(cacheDirectory), maxFileBytes);
    if (!data) return std::nullopt;
    auto envelope = json::parse<AutoEQIndexCacheEnvelope>(*data);
    // Another schema version is refused rather than converted, so raising currentSchemaVersion
    // makes existing files count as no cache.
    if (!envelope || envelope->schemaVersion != AutoEQIndexCacheEnvelope::currentSchemaVersion ||
        envelope->entries.empty())
        return std::nullopt;
    return std::move(*envelope);
}

void write(const AutoEQIndexCacheEnvelope& envelope, const std::filesystem::path& cacheDirectory) {
    const auto text = json::encode(envelope);
    // If encoding fails, nothing is written and an existing file stays as it was.
    if (text) (void)SecureFileIO::writePrivate(*text, fileURL(cacheDirectory), true);
}

} // namespace AutoEQIndexCache

} // namespace tavrix
