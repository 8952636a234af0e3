#include "TavrixShared/Support/Json.hpp"

#include <algorithm>
#include <charconv>

namespace tavrix::json {

namespace {
std::string joined(const std::string& path, const std::string& message) {
    return path.empty() ? message : path + ": " + message;
}

const char* typeName(const Value& v) {
    switch (v.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return "a boolean";
    case Value::value_t::string: return "a string";
    case Value::value_t::array: return "an array";
    case Value::value_t::object: return "an object";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float: return "a number";
    default: return "an unsupported value";
    }
}

[[noreturn]] void mismatch(const Value& v, const Path& p, const char* expected) {
    fail(p, std::string("Expected to decode ") + expected + " but found " + typeName(v) + " instead.");
}

std::string numberText(const Value& v) { return v.dump(); }

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUTF8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (n - i < length || s[i + 1] < lo || s[i + 1] > hi) return false;
        for (size_t k = 2; k < length; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
        i += length;
    }
    return true;
}
} // namespace

DecodeError::DecodeError(std::string p, std::string m)
    : std::runtime_error(joined(p, m)), path(std::move(p)), message(std::move(m)) {}
std::string DecodeError::description() const { return joined(path, message); }

EncodeError::EncodeError(std::string p, std::string m)
    : std::runtime_error(joined(p, m)), path(std::move(p)), message(std::move(m)) {}
std::string EncodeError::description() const { return joined(path, message); }

Path Path::key(std::string_view k) const {
    Path p;
    p.text_ = text_.empty() ? std::string(k) : text_ + "." + std::string(k);
    return p;
}
Path Path::index(size_t i) const {
    Path p;
    p.text_ = text_ + "[" + std::to_string(i) + "]";
    return p;
}

void fail(const Path& path, std::string message) { throw DecodeError(path.text(), std::move(message)); }
void failEncode(const Path& path, std::string message) { throw EncodeError(path.text(), std::move(message)); }

void expectArray(const Value& v, const Path& p) {
    if (!v.is_array()) mismatch(v, p, "an array");
}
void expectObject(const Value& v, const Path& p) {
    if (!v.is_object()) mismatch(v, p, "an object");
}
EncodeError invalidUTF8Error(const Path& path) {
    return EncodeError(path.text(), "Unable to encode text that is not valid UTF-8.");
}
void expectUTF8(std::string_view text, const Path& p) {
    if (!isValidUTF8(text)) throw invalidUTF8Error(p);
}

ObjectReader::ObjectReader(const Value& v, Path path) : v_(v), path_(std::move(path)) { expectObject(v, path_); }

const Value* ObjectReader::find(std::string_view key) const {
    auto it = v_.find(key);
    if (it == v_.end() || it->is_null()) return nullptr;
    return &*it;
}

CaseEntry readCase(const Value& v, const Path& path, std::span<const std::string_view> caseNames, bool onlyKey) {
    expectObject(v, path);
    if (onlyKey && v.size() != 1) fail(path, std::string(kInvalidNumberOfKeys));
    CaseEntry found{{}, nullptr, {}};
    int count = 0;
    for (auto it = v.begin(); it != v.end(); ++it) {
        auto match = std::find(caseNames.begin(), caseNames.end(), std::string_view(it.key()));
        if (match == caseNames.end()) continue;
        ++count;
        found = CaseEntry{*match, &it.value(), path.key(it.key())};
    }
    if (count != 1) fail(path, std::string(kInvalidNumberOfKeys));
    expectObject(*found.payload, found.path);
    return found;
}

Value writeCase(std::string_view name, Value payload) {
    Value out = Value::object();
    out[std::string(name)] = std::move(payload);
    return out;
}

namespace {
// nlohmann parses and copies nested values recursively, so a few hundred thousand brackets
// would overflow the stack. No document of ours comes near this depth.
bool nestsTooDeeply(std::string_view text) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNestingDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}
} // namespace

Result<Value, DecodeError> parseText(std::string_view text) {
    // The parser takes a NUL byte for the end of the input and would ignore what follows it;
    // JSON holds no NUL outside a string, and none unescaped inside one.
    if (text.find('\0') != std::string_view::npos || nestsTooDeeply(text))
        return makeErr(DecodeError("", "The given data was not valid JSON."));
    Value v = Value::parse(text, nullptr, /*allow_exceptions=*/false);
    if (v.is_discarded()) return makeErr(DecodeError("", "The given data was not valid JSON."));
    return v;
}

std::string dump(const Value& v) { return v.dump(-1, ' ', false, Value::error_handler_t::strict); }
std::string dumpPretty(const Value& v) { return v.dump(2, ' ', false, Value::error_handler_t::strict); }

bool Codec<bool>::decode(const Value& v, const Path& p) {
    if (!v.is_boolean()) mismatch(v, p, "a boolean");
    return v.get<bool>();
}

std::string Codec<std::string>::decode(const Value& v, const Path& p) {
    if (!v.is_string()) mismatch(v, p, "a string");
    return v.get<std::string>();
}
Value Codec<std::string>::encode(const std::string& s, const Path& p) {
    expectUTF8(s, p);
    return s;
}

double Codec<double>::decode(const Value& v, const Path& p) {
    if (!v.is_number()) mismatch(v, p, "a number");
    return v.get<double>();
}
namespace {
// Whole numbers are written without a fraction (1000, not 1000.0), as the other side writes
// and expects them; -0 keeps its sign. 2^63 is the first double past int64's range.
Value numberValue(double d) {
    if (d == std::trunc(d) && std::fabs(d) < 9223372036854775808.0 && !(d == 0 && std::signbit(d)))
        return static_cast<int64_t>(d);
    return d;
}
} // namespace

Value Codec<double>::encode(double d, const Path& p) {
    if (!std::isfinite(d)) failEncode(p, "Unable to encode a non-finite number.");
    return numberValue(d);
}

float Codec<float>::decode(const Value& v, const Path& p) {
    const double d = Codec<double>::decode(v, p);
    // Narrowing rounds to nearest: everything below the largest Float plus half its spacing
    // rounds to a finite Float, so the shortest text of the largest one (3.4028235e+38, just
    // above it) reads back.
    constexpr double firstPastFloat = 0x1.ffffffp+127;
    if (std::fabs(d) >= firstPastFloat)
        fail(p, "Parsed JSON number <" + numberText(v) + "> does not fit in Float.");
    return static_cast<float>(d);
}
Value Codec<float>::encode(float f, const Path& p) {
    if (!std::isfinite(f)) failEncode(p, "Unable to encode a non-finite number.");
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    return numberValue(d);
}

int64_t decodeInt64(const Value& v, const Path& p, int64_t lo, int64_t hi) {
    auto outOfRange = [&]() -> int64_t {
        fail(p, "Parsed JSON number <" + numberText(v) + "> does not fit.");
    };
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(hi)) return outOfRange();
        return static_cast<int64_t>(u);
    }
    if (v.is_number_integer()) {
        const int64_t i = v.get<int64_t>();
        if (i < lo || i > hi) return outOfRange();
        return i;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // 2^63 is the first double past int64's range. -2^63 is refused too: every integer text
        // a little below the minimum rounds to it, and the minimum's own text is an integer.
        if (!std::isfinite(d) || d != std::trunc(d) || d <= -9223372036854775808.0 || d >= 9223372036854775808.0)
            return outOfRange();
        const auto i = static_cast<int64_t>(d);
        if (i < lo || i > hi) return outOfRange();
        return i;
    }
    mismatch(v, p, "an integer");
}

uint64_t decodeUInt64(const Value& v, const Path& p, uint64_t hi) {
    auto outOfRange = [&]() -> uint64_t {
        fail(p, "Parsed JSON number <" + numberText(v) + "> does not fit.");
    };
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (u > hi) return outOfRange();
        return u;
    }
    if (v.is_number_integer()) {
        const int64_t i = v.get<int64_t>();
        if (i < 0 || static_cast<uint64_t>(i) > hi) return outOfRange();
        return static_cast<uint64_t>(i);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || d != std::trunc(d) || d < 0 || d >= 18446744073709551616.0) return outOfRange();
        const auto u = static_cast<uint64_t>(d);
        if (u > hi) return outOfRange();
        return u;
    }
    mismatch(v, p, "an integer");
}

} // namespace tavrix::json
