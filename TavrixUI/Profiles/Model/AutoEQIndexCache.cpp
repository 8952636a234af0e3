#include "TavrixUI/Profiles/Model/AutoEQIndexCache.hpp"

#include "TavrixShared/Services/BoundedRead.hpp"
#include "TavrixShared/Services/SecureFileIO.hpp"
#include "TavrixShared/Support/Json.hpp"

#include <cmath>

namespace tavrix {

namespace {

using Clock = std::chrono::system_clock;

double secondsSinceReferenceDate(Clock::time_point t) {
    const std::chrono::duration<double> sinceEpoch = t.time_since_epoch();
    return sinceEpoch.count() - double(AutoEQIndexCache::referenceDateOffset.count());
}

Clock::time_point dateFromReferenceSeconds(double seconds, const json::Path& p) {
    const double sinceEpoch = seconds + double(AutoEQIndexCache::referenceDateOffset.count());
    // The clock counts nanoseconds in 64 bits: about 292 years either side of 1970.
    constexpr double limit = 9.0e9;
    if (!std::isfinite(sinceEpoch) || std::fabs(sinceEpoch) > limit) json::fail(p, "The date is out of range.");
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(sinceEpoch)));
}

} // namespace

AutoEQIndexCacheEnvelope json::Codec<AutoEQIndexCacheEnvelope>::decode(const Value& v, const Path& p) {
    ObjectReader r(v, p);
    AutoEQIndexCacheEnvelope e;
    e.schemaVersion = r.required<int64_t>("schemaVersion");
    e.fetchedAt = dateFromReferenceSeconds(r.required<double>("fetchedAt"), p.key("fetchedAt"));
    e.entries = r.required<std::vector<AutoEQCatalogEntry>>("entries");
    return e;
}

json::Value json::Codec<AutoEQIndexCacheEnvelope>::encode(const AutoEQIndexCacheEnvelope& e, const Path& p) {
    ObjectWriter w(p);
    w.set("schemaVersion", e.schemaVersion).set("fetchedAt", secondsSinceReferenceDate(e.fetchedAt));
    w.set("entries", e.entries);
    return w.take();
}

namespace AutoEQIndexCache {

std::filesystem::path fileURL(const std::filesystem::path& cacheDirectory) { return cacheDirectory / fileName; }

std::optional<AutoEQIndexCacheEnvelope> read(const std::filesystem::path& cacheDirectory) {
    const auto data = InputSanitizer::readBoundedDataFile(fileURL(cacheDirectory), maxFileBytes);
    if (!data) return std::nullopt;
    auto envelope = json::parse<AutoEQIndexCacheEnvelope>(*data);
    if (!envelope || envelope->schemaVersion != AutoEQIndexCacheEnvelope::currentSchemaVersion ||
        envelope->entries.empty())
        return std::nullopt;
    return std::move(*envelope);
}

void write(const AutoEQIndexCacheEnvelope& envelope, const std::filesystem::path& cacheDirectory) {
    const auto text = json::encode(envelope);
    if (text) (void)SecureFileIO::writePrivate(*text, fileURL(cacheDirectory), true);
}

} // namespace AutoEQIndexCache

} // namespace tavrix
