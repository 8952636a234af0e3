#pragma once
// Strict JSON. Every stored or sent record goes through this layer and never through
// nlohmann's conversions, which are permissive where we are strict:
//  - a required key that is missing or null fails; an optional one missing or null is absent,
//    and absent optionals are not written;
//  - integers must be whole and in range (1.5, -1 into an unsigned, 2^32 into 32 bits fail);
//  - Bool only from true/false; a Float must fit a Float;
//  - NaN and infinities are unencodable: encoding fails instead of writing null, and so
//    does text that is not valid UTF-8;
//  - an enumeration with payloads is {"case":{...}} with `_0` for an unlabelled payload;
//  - a repeated key keeps its last value.
// Decoders throw json::DecodeError internally; callers use json::decode/parse, which return
// a Result. Encoders throw json::EncodeError; json::encode returns a Result.
//
// A codec is written once against `Value` and runs on two forms of a document. `encode` and
// `parse` (the channel's frames, the settings files) stream: text is written straight into one
// buffer and read from a parsed tape, with no tree of values. `encodeValue`, `decode` and
// `parseText` work on a tree, for code that edits documents. In the streamed form the position
// travels with the Path and the `Value` a codec is handed is a stand-in, so a codec must reach
// its value only through this layer (ObjectReader, ObjectWriter, readCase, the scalar codecs).

#include "TavrixShared/Support/JsonDeclarations.hpp"
#include "Platform/Result.hpp"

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

template <class T> T decodeValue(const Value& v, const Path& path = {}) { return Codec<T>::decode(v, path); }
template <class T> Value encodeValue(const T& t, const Path& path = {}) { return Codec<T>::encode(t, path); }

// The primitives both forms share; each reads the streamed node of `p` when it has one.
void expectArray(const Value& v, const Path& p);
void expectObject(const Value& v, const Path& p);
bool isNull(const Value& v, const Path& p);
/// The text of a string value, without a copy; it lives as long as the document does.
std::string_view stringText(const Value& v, const Path& p);
/// Fails encoding unless the text is well-formed UTF-8.
void expectUTF8(std::string_view text, const Path& p);
/// Calls `each(element, path)` for every element of an array, in order.
template <class F> void forEachElement(const Value& v, const Path& p, F&& each);
/// Calls `each(key, value, path)` for every key of an object, in order.
template <class F> void forEachMember(const Value& v, const Path& p, F&& each);
size_t elementCount(const Value& v, const Path& p);
namespace stream {
using EachElement = void (*)(void* context, const Value& v, const Path& p);
using EachMember = void (*)(void* context, std::string_view key, const Value& v, const Path& p);
void visitElements(const Value& v, const Path& p, void* context, EachElement each);
void visitMembers(const Value& v, const Path& p, void* context, EachMember each);
} // namespace stream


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

/// Reads the keys of one JSON object.
class ObjectReader {
public:
    ObjectReader(const Value& v, Path path);

    /// The value of a key that is present and not null, else none.
    const Value* find(std::string_view key) const { return field(key).value; }
    bool has(std::string_view key) const { return find(key) != nullptr; }

    template <class T> T required(std::string_view key) const {
        const Field f = field(key);
        if (!f.value) fail(path_.key(key), "No value associated with key \"" + std::string(key) + "\".");
        return Codec<T>::decode(*f.value, path_.key(key, f.node));
    }
    template <class T> std::optional<T> optional(std::string_view key) const {
        const Field f = field(key);
        if (!f.value) return std::nullopt;
        return Codec<T>::decode(*f.value, path_.key(key, f.node));
    }
    template <class T> T optionalOr(std::string_view key, T fallback) const {
        auto v = optional<T>(key);
        return v ? std::move(*v) : std::move(fallback);
    }
    const Path& path() const { return path_; }

private:
    friend CaseEntry readCase(const Value&, const Path&, std::span<const std::string_view>, bool);
    friend void stream::visitMembers(const Value&, const Path&, void*, stream::EachMember);
    struct Field {
        const Value* value;
        const StreamNode* node;
    };
    Field field(std::string_view key) const;

    const Value& v_;
    Path path_;
    // Streamed: the keys once each, a repeated key at its first place with its last value.
    const StreamNode* entries_ = nullptr;
    size_t count_ = 0;
    mutable size_t next_ = 0;
};

namespace stream {
void beginKey(std::string& out, bool& first, std::string_view key);
void append(std::string& out, const Value& v);
void writeNumber(std::string& out, double d, const Path& p);
void writeNumber(std::string& out, float f, const Path& p);
void writeInteger(std::string& out, int64_t i);
void writeUnsigned(std::string& out, uint64_t u);
/// After a codec ran into `slot`: keeps what its writer streamed, or writes the Value it
/// returned instead.
void settle(StreamSlot& slot, const Value& returned);

template <class T> inline constexpr bool isOptional = false;
template <class T> inline constexpr bool isOptional<std::optional<T>> = true;
template <class T> inline constexpr bool isVector = false;
template <class T> inline constexpr bool isVector<std::vector<T>> = true;
template <class T> inline constexpr bool isStringMap = false;
template <class T> inline constexpr bool isStringMap<std::map<std::string, T>> = true;
template <class T>
concept Streams = requires(std::string& out, const T& t, const Path& p) { Codec<T>::write(out, t, p); };

/// Writes the text of one value at the end of `out`, exactly as the tree form would dump it.
template <class T> void write(std::string& out, const T& value, const Path& p) {
    if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        writeInteger(out, value);
    } else if constexpr (std::is_integral_v<T>) {
        writeUnsigned(out, value);
    } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
        writeNumber(out, value, p);
    } else if constexpr (std::is_same_v<T, std::string>) {
        writeString(out, value, p);
    } else if constexpr (isOptional<T>) {
        if (value)
            write(out, *value, p);
        else
            out += "null";
    } else if constexpr (isVector<T>) {
        out += '[';
        for (size_t i = 0; i < value.size(); ++i) {
            if (i > 0) out += ',';
            write(out, value[i], p.index(i));
        }
        out += ']';
    } else if constexpr (isStringMap<T>) {
        out += '{';
        bool first = true;
        for (const auto& [k, x] : value) {
            expectUTF8(k, p.key(k));
            beginKey(out, first, k);
            write(out, x, p.key(k));
        }
        out += '}';
    } else if constexpr (Streams<T>) {
        Codec<T>::write(out, value, p);
    } else {
        StreamSlot slot{&out, out.size()};
        const Value returned = Codec<T>::encode(value, p.into(&slot));
        settle(slot, returned);
    }
}
} // namespace stream

/// Builds one JSON object in key order. Made with the path a codec was handed, it streams
/// when that codec is being streamed.
class ObjectWriter {
public:
    explicit ObjectWriter(Path path = {});

    template <class T> ObjectWriter& set(std::string_view key, const T& value) {
        if (slot_) {
            stream::beginKey(*slot_->out, first_, key);
            stream::write(*slot_->out, value, path_.key(key));
        } else {
            v_[std::string(key)] = Codec<T>::encode(value, path_.key(key));
        }
        return *this;
    }
    /// Absent optionals are not written.
    template <class T> ObjectWriter& set(std::string_view key, const std::optional<T>& value) {
        if (value) set(key, *value);
        return *this;
    }
    ObjectWriter& setValue(std::string_view key, Value value);
    /// Writes the Value that `encode(path)` returns, streaming it when this writer streams.
    template <class F> ObjectWriter& setEncoded(std::string_view key, F&& encode) {
        if (slot_) {
            stream::beginKey(*slot_->out, first_, key);
            StreamSlot slot{slot_->out, slot_->out->size()};
            const Path child = path_.key(key);
            const Value returned = encode(child.into(&slot));
            stream::settle(slot, returned);
        } else {
            v_[std::string(key)] = encode(path_.key(key));
        }
        return *this;
    }
    const Path& path() const { return path_; }
    /// The object; when streamed, a stand-in, the text being in the stream already.
    Value take();

private:
    Path path_;
    StreamSlot* slot_ = nullptr;
    bool first_ = true;
    Value v_;
};

/// {"name": payload}, payload an object ({} for a case without payload).
Value writeCase(std::string_view name, Value payload = Value::object());

// Whole documents.
/// Deeper documents are refused as invalid JSON.
inline constexpr int kMaxNestingDepth = 128;
std::string dump(const Value& v);
/// Two-space indentation, for files people may read.
std::string dumpPretty(const Value& v);
/// Compact text as `dumpPretty` writes it with the keys of every object in byte order; none
/// when it is not JSON.
std::optional<std::string> sortedPretty(std::string_view compact);
/// One value with white space around it and nothing else.
Result<Value, DecodeError> parseText(std::string_view text);
template <class T> Result<T, DecodeError> decode(const Value& v) {
    try {
        return Codec<T>::decode(v, Path{});
    } catch (const DecodeError& e) {
        return makeErr(e);
    }
}

/// How a streamed read of a whole document went.
enum class StreamOutcome { read, invalid, needsTree };
/// Parses `text` and calls `read(root, path)`; `needsTree` for a number the tape cannot hold
/// (an integer past 64 bits, a magnitude past double's), which only the tree form reads.
StreamOutcome readStreamed(std::string_view text, void* context,
                           void (*read)(void* context, const Value& root, const Path& path));

template <class T> Result<T, DecodeError> parse(std::string_view text) {
    std::optional<T> out;
    try {
        const auto outcome = readStreamed(text, &out, [](void* context, const Value& root, const Path& path) {
            static_cast<std::optional<T>*>(context)->emplace(Codec<T>::decode(root, path));
        });
        if (outcome == StreamOutcome::invalid) return makeErr(DecodeError("", "The given data was not valid JSON."));
        if (outcome == StreamOutcome::read) return std::move(*out);
    } catch (const DecodeError& e) {
        return makeErr(e);
    }
    auto v = parseText(text);
    if (!v) return makeErr(v.error());
    return decode<T>(*v);
}

/// The error of text that is not valid UTF-8 at the time of writing.
EncodeError invalidUTF8Error(const Path& path);
/// Compact JSON text. Fails on NaN, infinities and text that is not valid UTF-8.
template <class T> Result<std::string, EncodeError> encode(const T& t) {
    try {
        // Documents of one type are much alike in size: the last one's spares the regrowth.
        thread_local size_t lastSize = 0;
        std::string out;
        out.reserve(lastSize + lastSize / 8);
        stream::write(out, t, Path{});
        lastSize = out.size();
        return out;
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
        const std::string_view raw = stringText(v, p);
        if (auto e = fromRaw<E>(raw)) return *e;
        fail(p, "Cannot initialize enumeration from invalid raw value \"" + std::string(raw) + "\".");
    }
    static Value encode(E e, const Path&) { return std::string(toRaw(e)); }
    static void write(std::string& out, E e, const Path& p) { stream::writeString(out, toRaw(e), p); }
};

template <class T> struct Codec<std::optional<T>> {
    static std::optional<T> decode(const Value& v, const Path& p) {
        if (isNull(v, p)) return std::nullopt;
        return Codec<T>::decode(v, p);
    }
    static Value encode(const std::optional<T>& o, const Path& p) {
        return o ? Codec<T>::encode(*o, p) : Value(nullptr);
    }
};

template <class T> struct Codec<std::vector<T>> {
    static std::vector<T> decode(const Value& v, const Path& p) {
        std::vector<T> out;
        out.reserve(elementCount(v, p));
        forEachElement(v, p, [&out](const Value& e, const Path& ep) { out.push_back(Codec<T>::decode(e, ep)); });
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
        std::map<std::string, T> out;
        forEachMember(v, p, [&out](std::string_view k, const Value& x, const Path& xp) {
            out.emplace(std::string(k), Codec<T>::decode(x, xp));
        });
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

template <class F> void forEachElement(const Value& v, const Path& p, F&& each) {
    stream::visitElements(v, p, &each, [](void* context, const Value& e, const Path& ep) {
        (*static_cast<std::remove_reference_t<F>*>(context))(e, ep);
    });
}
template <class F> void forEachMember(const Value& v, const Path& p, F&& each) {
    stream::visitMembers(v, p, &each, [](void* context, std::string_view k, const Value& x, const Path& xp) {
        (*static_cast<std::remove_reference_t<F>*>(context))(k, x, xp);
    });
}

} // namespace tavrix::json
