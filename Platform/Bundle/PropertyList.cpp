/*
 * Turns plist XML into a flat map of typed entries, with expat driving the parse.
 * readPropertyList() loads the file and passes it to parsePropertyList(), where expat calls
 * handlers that forward to one Reader through the user-data pointer. Reader checks the nesting in
 * start(), gathers characters in text and stores entries in end(). A fault stops the parser, and
 * the caller then gets an error and no partial list.
 */
#include "Platform/Bundle/PropertyList.hpp"

#include <expat.h>

#include <charconv>
#include <fstream>
#include <memory>
#include <vector>

namespace tavrix {

// The pointer leads into entries, so it must not outlive the list or a change to that entry.
const std::string* PropertyList::string(std::string_view key) const {
    auto it = entries.find(key);
    return it == entries.end() ? nullptr : std::get_if<std::string>(&it->second);
}

std::optional<bool> PropertyList::boolean(std::string_view key) const {
    auto it = entries.find(key);
    if (it == entries.end()) return std::nullopt;
    if (auto b = std::get_if<bool>(&it->second)) return *b;
    return std::nullopt;
}

std::optional<int64_t> PropertyList::integer(std::string_view key) const {
    auto it = entries.find(key);
    if (it == entries.end()) return std::nullopt;
    if (auto i = std::get_if<int64_t>(&it->second)) return *i;
    return std::nullopt;
}

namespace {

// Elements seen from the document root: plist > dict > (key, value)*. `depth` counts open
// elements; values nested deeper than the top dictionary are skipped whole.
struct Reader {
    XML_Parser parser = nullptr;
    PropertyList list;
    std::optional<PropertyListError> error;
    std::vector<std::string> open;
    std::string text;
    std::optional<std::string> pendingKey;
    bool sawDict = false;

    void stop(PropertyListError e) {
        // The first error is the one reported. XML_FALSE makes the stop final, so XML_Parse
        // returns a failure status.
        if (!error) error = e;
        XML_StopParser(parser, XML_FALSE);
    }

    void start(std::string_view name) {
        // Drops the white space between elements and whatever end() left behind, so each value
        // starts empty.
        text.clear();
        const size_t depth = open.size();
        if (depth == 0 && name != "plist") return stop(PropertyListError::malformed), void();
        if (depth == 1) {
            if (name != "dict" || sawDict) return stop(PropertyListError::malformed), void();
            sawDict = true;
        }
        // This check and the next make keys and values alternate: a value needs a pending key, and
        // a second key may not follow an unused one.
        if (depth == 2 && name != "key" && !pendingKey) return stop(PropertyListError::malformed), void();
        if (depth == 2 && name == "key" && pendingKey) return stop(PropertyListError::malformed), void();
        open.emplace_back(name);
    }

    void end() {
        const std::string name = std::move(open.back());
        open.pop_back();
        if (open.size() != 2) return; // only the top dictionary's children carry entries
        if (name == "key") {
            pendingKey = std::move(text);
            return;
        }
        // start() accepts a value only with a key pending, so there is one to take here. A type
        // without a branch below, such as an array, uses up its key and stores nothing.
        std::string key = std::move(*pendingKey);
        pendingKey.reset();
        if (name == "string")
            list.entries.insert_or_assign(std::move(key), std::move(text));
        else if (name == "true")
            list.entries.insert_or_assign(std::move(key), true);
        else if (name == "false")
            list.entries.insert_or_assign(std::move(key), false);
        else if (name == "integer") {
            int64_t v = 0;
            const std::string_view t = text;
            // from_chars refuses a leading plus, so "+42" is read from offset 1 and gives 42.
            // Comparing r.ptr with the end refuses "42x", where reading stops after two
            // characters.
            const size_t skip = !t.empty() && t[0] == '+' ? 1 : 0;
            auto r = std::from_chars(t.data() + skip, t.data() + t.size(), v);
            if (t.size() == skip || r.ec != std::errc{} || r.ptr != t.data() + t.size())
                return stop(PropertyListError::malformed);
            list.entries.insert_or_assign(std::move(key), v);
        } else if (name == "real") {
            double v = 0;
            auto r = std::from_chars(text.data(), text.data() + text.size(), v);
            if (text.empty() || r.ec != std::errc{} || r.ptr != text.data() + text.size())
                return stop(PropertyListError::malformed);
            list.entries.insert_or_assign(std::move(key), v);
        }
        text.clear();
    }
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char**) {
    static_cast<Reader*>(data)->start(name);
}
void XMLCALL onEnd(void* data, const XML_Char*) {
    static_cast<Reader*>(data)->end();
}
void XMLCALL onText(void* data, const XML_Char* s, int length) {
    // Expat may deliver one run of text in several pieces, so they are appended.
    static_cast<Reader*>(data)->text.append(s, static_cast<size_t>(length));
}
void XMLCALL onEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                          const XML_Char*, const XML_Char*, const XML_Char*) {
    // Internal entities count too, so the parse ends at the declaration, before a reference could
    // be expanded.
    static_cast<Reader*>(data)->stop(PropertyListError::entityDeclared);
}

} // namespace

Result<PropertyList, PropertyListError> parsePropertyList(std::string_view xml) {
    if (xml.size() > kMaxPropertyListBytes) return makeErr(PropertyListError::tooLarge);
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                        XML_ParserFree);
    if (!parser) return makeErr(PropertyListError::malformed);
    Reader reader;
    reader.parser = parser.get();
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onText);
    XML_SetEntityDeclHandler(parser.get(), onEntityDecl);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    // The size check above keeps the length within an int. XML_TRUE marks this as the last piece,
    // so a document that breaks off is an error.
    const auto status = XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE);
    // Tested before the status, because a stopped parse also has a failed status and would be
    // reported as merely malformed.
    if (reader.error) return makeErr(*reader.error);
    // A key still pending means the last one had no value; an empty plist element fails on
    // sawDict.
    if (status != XML_STATUS_OK || !reader.sawDict || reader.pendingKey)
        return makeErr(PropertyListError::malformed);
    return std::move(reader.list);
}

Result<PropertyList, PropertyListError> readPropertyList(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return makeErr(PropertyListError::unreadable);
    std::string xml;
    char chunk[8192];
    // The last, short read fails yet still delivers bytes, which gcount() lets in. Testing the
    // size per chunk keeps xml from growing more than one chunk past the limit.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        xml.append(chunk, static_cast<size_t>(in.gcount()));
        if (xml.size() > kMaxPropertyListBytes) return makeErr(PropertyListError::tooLarge);
    }
    if (in.bad()) return makeErr(PropertyListError::unreadable);
    return parsePropertyList(xml);
}

} // namespace tavrix
