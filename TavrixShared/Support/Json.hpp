#pragma once
// Strict JSON on top of nlohmann-json. Every stored or sent record goes through this layer
// and never through nlohmann's conversions, which are permissive where we are strict:
//  - a required key that is missing or null fails; an optional one missing or null is absent,
//    and absent optionals are not written;
//  - integers must be whole and in range (1.5, -1 into an unsigned, 2^32 into 32 bits fail);
//  - Bool only from true/false; a Float must fit a Float;
//  - NaN and infinities are unencodable: encoding fails instead of writing null, and so
//    does text that is not valid UTF-8;
//  - an enumeration with payloads is {"case":{...}} with `_0` for an unlabelled payload.
// Decoders throw json::DecodeError internally; callers use json::decode/parse, which return
// a Result. Encoders throw json::EncodeError; json::encode returns a Result.

#include "TavrixShared/Support/Result.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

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

/// Where in a document a value sits, for error messages.
class Path {
public:
    Path() = default;
    Path key(std::string_view k) const;
    Path index(size_t i) const;
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

[[noreturn]] void fail(const Path& path, std::string message);
[[noreturn]] void failEncode(const Path& path, std::string message);

/// Codec<T> decodes a T from a value and encodes it. Specialize it for records:
///   template <> struct Codec<EQBand> { static EQBand decode(const Value&, const Path&);
///                                      static Value encode(const EQBand&, const Path&); };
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

template <class T> T decodeValue(const Value& v, const Path& path = {}) { return Codec<T>::decode(v, path); }
template <class T> Value encodeValue(const T& t, const Path& path = {}) { return Codec<T>::encode(t, path); }

/// Reads the keys of one JSON object.
class ObjectReader {
public:
    ObjectReader(const Value& v, Path path);

    /// The value of a key that is present and not null, else none.
    const Value* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }

    template <class T> T required(std::string_view key) const {
        const Value* v = find(key);
        if (!v) fail(path_.key(key), "No value associated with key \"" + std::string(key) + "\".");
        return Codec<T>::decode(*v, path_.key(key));
    }
    template <class T> std::optional<T> optional(std::string_view key) const {
        const Value* v = find(key);
        if (!v) return std::nullopt;
        return Codec<T>::decode(*v, path_.key(key));
    }
    template <class T> T optionalOr(std::string_view key, T fallback) const {
        auto v = optional<T>(key);
        return v ? std::move(*v) : std::move(fallback);
    }
    const Value& object() const { return v_; }
    const Path& path() const { return path_; }

private:
    const Value& v_;
    Path path_;
};

/// Builds one JSON object in key order.
class ObjectWriter {
public:
    explicit ObjectWriter(Path path = {}) : path_(std::move(path)), v_(Value::object()) {}

    template <class T> ObjectWriter& set(std::string_view key, const T& value) {
        v_[std::string(key)] = Codec<T>::encode(value, path_.key(key));
        return *this;
    }
    /// Absent optionals are not written.
    template <class T> ObjectWriter& set(std::string_view key, const std::optional<T>& value) {
        if (value) set(key, *value);
        return *this;
    }
    ObjectWriter& setValue(std::string_view key, Value value) {
        v_[std::string(key)] = std::move(value);
        return *this;
    }
    const Path& path() const { return path_; }
    Value take() { return std::move(v_); }

private:
    Path path_;
    Value v_;
};

/// The case key of a one-key enumeration: exactly one key of the object must name a case
/// (other keys are ignored); its value must be an object.
struct CaseEntry {
    std::string_view name;
    const Value* payload;
    Path path;
};
/// With `onlyKey`, the object may hold no key besides the case key.
CaseEntry readCase(const Value& v, const Path& path, std::span<const std::string_view> caseNames,
                   bool onlyKey = false);
/// {"name": payload}, payload an object ({} for a case without payload).
Value writeCase(std::string_view name, Value payload = Value::object());

// Whole documents.
/// Deeper documents are refused as invalid JSON.
inline constexpr int kMaxNestingDepth = 128;
std::string dump(const Value& v);
/// Two-space indentation, for files people may read.
std::string dumpPretty(const Value& v);
/// One value with white space around it and nothing else.
Result<Value, DecodeError> parseText(std::string_view text);
template <class T> Result<T, DecodeError> decode(const Value& v) {
    try {
        return Codec<T>::decode(v, Path{});
    } catch (const DecodeError& e) {
        return makeErr(e);
    }
}
template <class T> Result<T, DecodeError> parse(std::string_view text) {
    auto v = parseText(text);
    if (!v) return makeErr(v.error());
    return decode<T>(*v);
}
/// The error of text that is not valid UTF-8 at the time of writing.
EncodeError invalidUTF8Error(const Path& path);
/// Compact JSON text. Fails on NaN, infinities and text that is not valid UTF-8.
template <class T> Result<std::string, EncodeError> encode(const T& t) {
    try {
        return dump(Codec<T>::encode(t, Path{}));
    } catch (const EncodeError& e) {
        return makeErr(e);
    } catch (const nlohmann::json::exception&) {
        // A value put in as a tree is only checked when it is written out.
        return makeErr(invalidUTF8Error(Path{}));
    }
}
template <class T> Result<std::string, EncodeError> encodePretty(const T& t) {
    try {
        return dumpPretty(Codec<T>::encode(t, Path{}));
    } catch (const EncodeError& e) {
        return makeErr(e);
    } catch (const nlohmann::json::exception&) {
        return makeErr(invalidUTF8Error(Path{}));
    }
}

// Scalars.
template <> struct Codec<bool> {
    static bool decode(const Value& v, const Path& p);
    static Value encode(bool b, const Path&) { return b; }
};
template <> struct Codec<std::string> {
    static std::string decode(const Value& v, const Path& p);
    static Value encode(const std::string& s, const Path& p);
};
template <> struct Codec<double> {
    static double decode(const Value& v, const Path& p);
    static Value encode(double d, const Path& p);
};
template <> struct Codec<float> {
    static float decode(const Value& v, const Path& p);
    /// Written as the shortest text that reads back as this Float (0.1f as 0.1).
    static Value encode(float f, const Path& p);
};

int64_t decodeInt64(const Value& v, const Path& p, int64_t lo, int64_t hi);
uint64_t decodeUInt64(const Value& v, const Path& p, uint64_t hi);

template <class I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static I decode(const Value& v, const Path& p) {
        if constexpr (std::is_signed_v<I>)
            return static_cast<I>(decodeInt64(v, p, std::numeric_limits<I>::min(), std::numeric_limits<I>::max()));
        else
            return static_cast<I>(decodeUInt64(v, p, std::numeric_limits<I>::max()));
    }
    static Value encode(I i, const Path&) { return i; }
};

template <RawEnum E> struct Codec<E> {
    static E decode(const Value& v, const Path& p) {
        const std::string raw = Codec<std::string>::decode(v, p);
        if (auto e = fromRaw<E>(raw)) return *e;
        fail(p, "Cannot initialize enumeration from invalid raw value \"" + raw + "\".");
    }
    static Value encode(E e, const Path&) { return std::string(toRaw(e)); }
};

template <class T> struct Codec<std::optional<T>> {
    static std::optional<T> decode(const Value& v, const Path& p) {
        if (v.is_null()) return std::nullopt;
        return Codec<T>::decode(v, p);
    }
    static Value encode(const std::optional<T>& o, const Path& p) {
        return o ? Codec<T>::encode(*o, p) : Value(nullptr);
    }
};

void expectArray(const Value& v, const Path& p);
void expectObject(const Value& v, const Path& p);
/// Fails encoding unless the text is well-formed UTF-8.
void expectUTF8(std::string_view text, const Path& p);

template <class T> struct Codec<std::vector<T>> {
    static std::vector<T> decode(const Value& v, const Path& p) {
        expectArray(v, p);
        std::vector<T> out;
        out.reserve(v.size());
        for (size_t i = 0; i < v.size(); ++i) out.push_back(Codec<T>::decode(v[i], p.index(i)));
        return out;
    }
    static Value encode(const std::vector<T>& xs, const Path& p) {
        Value out = Value::array();
        for (size_t i = 0; i < xs.size(); ++i) out.push_back(Codec<T>::encode(xs[i], p.index(i)));
        return out;
    }
};

/// A dictionary with text keys is a JSON object.
template <class T> struct Codec<std::map<std::string, T>> {
    static std::map<std::string, T> decode(const Value& v, const Path& p) {
        expectObject(v, p);
        std::map<std::string, T> out;
        for (auto it = v.begin(); it != v.end(); ++it)
            out.emplace(it.key(), Codec<T>::decode(it.value(), p.key(it.key())));
        return out;
    }
    static Value encode(const std::map<std::string, T>& m, const Path& p) {
        Value out = Value::object();
        for (const auto& [k, x] : m) {
            expectUTF8(k, p.key(k));
            out[k] = Codec<T>::encode(x, p.key(k));
        }
        return out;
    }
};

} // namespace tavrix::json
