#pragma once
// The names a model header needs to declare its codecs and the raw cases of its enumerations,
// without the JSON library itself: a document is only named here. The files that read or write
// documents include Json.hpp, which holds the codecs' machinery.

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tavrix::json {

using Value = nlohmann::ordered_json;

/// A decoding failure: `path` names the key that failed ("bands[2].gain"), `message` says why.
struct DecodeError : std::runtime_error {
    DecodeError(std::string path, std::string message);
    std::string path;
    std::string message;
    /// "message" alone at the top level, else "path: message".
    std::string description() const;
};

struct EncodeError : std::runtime_error {
    EncodeError(std::string path, std::string message);
    std::string path;
    std::string message;
    std::string description() const;
};

/// The description of a one-key enumeration with none or several case keys.
inline constexpr std::string_view kInvalidNumberOfKeys = "Invalid number of keys found, expected one.";

/// A value of a streamed document; lives as long as the parse that made it.
struct StreamNode;
/// Where the text of a value being streamed goes.
struct StreamSlot {
    std::string* out;
    size_t start;
    /// An ObjectWriter writes the value here.
    bool claimed = false;
    /// ... and has closed it.
    bool finished = false;
};

/// Where in a document a value sits, for error messages. A path refers to the path it was
/// made from, so keep that one (and the key's text) alive while it is used.
class Path {
public:
    Path() = default;
    Path key(std::string_view k) const { return Path(this, k, 0, Kind::key, nullptr); }
    Path index(size_t i) const { return Path(this, {}, i, Kind::index, nullptr); }
    /// `key(k).at(node)`, made in one piece: a path is made for every value read.
    Path key(std::string_view k, const StreamNode* node) const { return Path(this, k, 0, Kind::key, node); }
    Path index(size_t i, const StreamNode* node) const { return Path(this, {}, i, Kind::index, node); }
    std::string text() const;

    /// The same place, read from a streamed document.
    Path at(const StreamNode* node) const {
        Path p = *this;
        p.node_ = node;
        p.slot_ = nullptr;
        return p;
    }
    /// The same place, written into a stream.
    Path into(StreamSlot* slot) const {
        Path p = *this;
        p.slot_ = slot;
        p.node_ = nullptr;
        return p;
    }
    const StreamNode* node() const { return node_; }
    StreamSlot* slot() const { return slot_; }

private:
    enum class Kind : uint8_t { root, key, index };
    Path(const Path* parent, std::string_view k, size_t i, Kind kind, const StreamNode* node)
        : parent_(parent), key_(k), index_(i), kind_(kind), node_(node) {}
    const Path* parent_ = nullptr;
    std::string_view key_;
    size_t index_ = 0;
    Kind kind_ = Kind::root;
    const StreamNode* node_ = nullptr;
    StreamSlot* slot_ = nullptr;
};

[[noreturn]] void fail(const Path& path, std::string message);
[[noreturn]] void failEncode(const Path& path, std::string message);

/// Codec<T> decodes a T from a value and encodes it. Specialize it for records:
///   template <> struct Codec<EQBand> { static EQBand decode(const Value&, const Path&);
///                                      static Value encode(const EQBand&, const Path&); };
/// A codec of a value written as one text may add
///   static void write(std::string& out, const T&, const Path&);
/// which streams it without building a Value. A record's codec is its one field list
/// (JsonFields.hpp), which both directions follow.
template <class T, class = void> struct Codec;

/// Enumerations stored by raw text: specialize EnumCases with the case table.
///   template <> struct EnumCases<FilterType> { static constexpr std::array cases = {
///       std::pair{FilterType::lowshelf, std::string_view("Lowshelf")}, ...}; };
template <class E> struct EnumCases;

template <class E>
concept RawEnum = std::is_enum_v<E> && requires { EnumCases<E>::cases; };

template <RawEnum E> constexpr std::string_view toRaw(E e) {
    for (const auto& [c, raw] : EnumCases<E>::cases)
        if (c == e) return raw;
    return {};
}
template <RawEnum E> constexpr std::optional<E> fromRaw(std::string_view raw) {
    for (const auto& [c, r] : EnumCases<E>::cases)
        if (r == raw) return c;
    return std::nullopt;
}
template <RawEnum E> constexpr auto allCases() {
    std::array<E, EnumCases<E>::cases.size()> out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = EnumCases<E>::cases[i].first;
    return out;
}

namespace stream {
/// Writes a JSON string; fails encoding unless the text is well-formed UTF-8.
void writeString(std::string& out, std::string_view text, const Path& p);
} // namespace stream

} // namespace tavrix::json
