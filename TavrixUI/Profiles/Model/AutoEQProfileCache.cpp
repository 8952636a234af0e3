/*
 * Keeps one text file per catalogue entry. Reading and writing derive the same path from the
 * entry's relative path, so a stored text is found again, and both apply the same byte limit.
 */
#include "TavrixUI/Profiles/Model/AutoEQProfileCache.hpp"

#include "TavrixShared/Services/BoundedRead.hpp"
#include "TavrixShared/Services/SecureFileIO.hpp"

namespace tavrix::AutoEQProfileCache {

std::filesystem::path fileURL(const std::filesystem::path& cacheDirectory, const AutoEQCatalogEntry& entry) {
    return cacheDirectory / folderName / (AutoEQCatalogEntry::pathDigest(entry.relativePath) + ".txt");
}

std::optional<std::string> read(const std::filesystem::path& cacheDirectory, const AutoEQCatalogEntry& entry) {
    auto text = InputSanitizer::readBoundedTextFile(fileURL(cacheDirectory, entry), maxProfileBytes);
    // An empty file counts as a miss, so an empty text that was stored reads back as none.
    if (!text || text->empty()) return std::nullopt;
    return std::move(*text);
}

void write(std::string_view text, const std::filesystem::path& cacheDirectory, const AutoEQCatalogEntry& entry) {
    if (text.size() > size_t(maxProfileBytes)) return;
    (void)SecureFileIO::ensurePrivateDirectory(cacheDirectory);
    (void)SecureFileIO::writePrivate(text, fileURL(cacheDirectory, entry), true);
}

} // namespace tavrix::AutoEQProfileCache
