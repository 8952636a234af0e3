#include "TavrixShared/Support/Json.hpp"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace tavrix::json {

// A streamed document: the parsed tape, and the nodes its readers hand out, which stay put
// until the parse ends.
class StreamDocument {
public:
    StreamDocument() = default;
    StreamDocument(const StreamDocument&) = delete;
    StreamDocument& operator=(const StreamDocument&) = delete;
    ~StreamDocument();
    StreamNode* allocate(size_t count);

private:
    static constexpr size_t kChunkNodes = 1024;
    // Chunks of 1024 nodes, filled from front to back; only the last one still has room to give.
    std::vector<std::unique_ptr<StreamNode[]>> chunks_;
    // Arrays for requests of more than 1024 nodes, one each. They are freed with the document and
    // not kept as spares.
    std::vector<std::unique_ptr<StreamNode[]>> large_;
    // Starts as if a chunk were full, so that the first `allocate` fetches one.
    size_t used_ = kChunkNodes;
};

// One parsed value with what a codec needs to go deeper: `key` is a view into the parser's memory,
// and `document` is where an ObjectReader gets room for the members of a nested object.
struct StreamNode {
    simdjson::dom::element element;
    /// The key when the node is a member of an object.
    std::string_view key;
    StreamDocument* document = nullptr;
};

namespace {
// A thread's chunks from its last documents, so that one at frame rate allocates none.
constexpr size_t kSpareChunks = 8;
// Being thread-local, the list needs no lock.
thread_local std::vector<std::unique_ptr<StreamNode[]>> spareChunks;
} // namespace

StreamDocument::~StreamDocument() {
    // Chunks go back until the thread holds eight spares; the rest are freed with the vector.
    // Their nodes keep stale contents, so whoever allocates must write a node before reading it.
    while (!chunks_.empty() && spareChunks.size() < kSpareChunks) {
        spareChunks.push_back(std::move(chunks_.back()));
        chunks_.pop_back();
    }
}

StreamNode* StreamDocument::allocate(size_t count) {
    if (count > kChunkNodes) return large_.emplace_back(std::make_unique<StreamNode[]>(count)).get();
    // A run of nodes has to lie in one chunk, so a short remainder is given up: with 1000 used, a
    // request for 30 opens a new chunk.
    if (used_ + count > kChunkNodes) {
        if (spareChunks.empty()) {
            chunks_.push_back(std::make_unique<StreamNode[]>(kChunkNodes));
        } else {
            chunks_.push_back(std::move(spareChunks.back()));
            spareChunks.pop_back();
        }
        used_ = 0;
    }
    StreamNode* out = chunks_.back().get() + used_;
    used_ += count;
    return out;
}

namespace {
using simdjson::dom::element_type;

std::string joined(const std::string& path, const std::string& message) {
    return path.empty() ? message : path + ": " + message;
}

// Stands in for the value a codec is handed while its document is streamed.
const Value& standIn() {
    // A discarded Value is no JSON value at all, so it cannot be confused with a null or an empty
    // object. Code that would store or write one can recognize it by `is_discarded()`.
    static const Value v(Value::value_t::discarded);
    return v;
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
const char* typeName(const simdjson::dom::element& e) {
    switch (e.type()) {
    case element_type::NULL_VALUE: return "null";
    case element_type::BOOL: return "a boolean";
    case element_type::STRING: return "a string";
    case element_type::ARRAY: return "an array";
    case element_type::OBJECT: return "an object";
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE: return "a number";
    }
    return "an unsupported value";
}

[[noreturn]] void mismatch(const char* found, const Path& p, const char* expected) {
    fail(p, std::string("Expected to decode ") + expected + " but found " + found + " instead.");
}
[[noreturn]] void mismatch(const Value& v, const Path& p, const char* expected) {
    if (const StreamNode* n = p.node()) mismatch(typeName(n->element), p, expected);
    mismatch(typeName(v), p, expected);
}

// The text the tree form writes for a double: nlohmann's shortest digits and layout.
void appendDouble(std::string& out, double d) {
    char buf[64];
    // Returns the end of the digits and writes no terminating NUL, so the text is taken by its
    // range.
    char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, end);
}

std::string numberText(const Value& v, const Path& p) {
    const StreamNode* n = p.node();
    // For error messages: a tree number prints itself, a streamed one is written from its parsed
    // value, not quoted from the source text.
    if (!n) return v.dump();
    std::string out;
    switch (n->element.type()) {
    case element_type::INT64: stream::writeInteger(out, n->element.get_int64().value_unsafe()); break;
    case element_type::UINT64: stream::writeUnsigned(out, n->element.get_uint64().value_unsafe()); break;
    default: appendDouble(out, n->element.get_double().value_unsafe()); break;
    }
    return out;
}

// The length of the well-formed UTF-8 sequence that starts a non-ASCII text, 0 when there is
// none: no overlong forms, no surrogates, nothing past U+10FFFF.
size_t utf8SequenceLength(const unsigned char* s, size_t n) {
    // The caller guarantees at least one byte. The first byte fixes the length, and `lo` and `hi`
    // bound the second byte, where the forbidden ranges show.
    const unsigned c = s[0];
    size_t length = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        // E0 followed by less than A0 would be an overlong form of a shorter sequence, and ED
        // followed by more than 9F a surrogate, U+D800 to U+DFFF.
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        // F0 followed by less than 90 would be overlong; F4 followed by more than 8F would pass
        // U+10FFFF.
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // The length test comes first, so that a sequence cut off at the end of the text is not read
    // past it.
    if (n < length || s[1] < lo || s[1] > hi) return 0;
    for (size_t k = 2; k < length; ++k)
        if (s[k] < 0x80 || s[k] > 0xBF) return 0;
    return length;
}

bool isValidUTF8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        const size_t length = utf8SequenceLength(s + i, n - i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// A writer's stand-in carries no text: its object is in the stream it was made for already.
[[noreturn]] void misplacedStream() {
    std::fputs("json: a streamed object was put into another document\n", stderr);
    std::abort();
}

// The tree form's numbers: 2^63 is the first double past int64's range.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;
} // namespace

// The base class is initialized first, so `joined` still sees both strings before they are moved
// into the members.
DecodeError::DecodeError(std::string p, std::string m)
    : std::runtime_error(joined(p, m)), path(std::move(p)), message(std::move(m)) {}
std::string DecodeError::description() const { return joined(path, message); }

EncodeError::EncodeError(std::string p, std::string m)
    : std::runtime_error(joined(p, m)), path(std::move(p)), message(std::move(m)) {}
std::string EncodeError::description() const { return joined(path, message); }

std::string Path::text() const {
    std::vector<const Path*> chain;
    // Paths are linked from child to parent, so the steps are gathered from the leaf up and
    // written in reverse, for example "presets[2].name". The root adds nothing, and an error at
    // the root has an empty path.
    for (const Path* p = this; p && p->kind_ != Kind::root; p = p->parent_) chain.push_back(p);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Path& p = **it;
        if (p.kind_ == Kind::key) {
            if (!out.empty()) out += '.';
            out += p.key_;
        } else {
            out += '[';
            out += std::to_string(p.index_);
            out += ']';
        }
    }
    return out;
}

// The path becomes text before the throw, because Path objects point at parents that may be gone
// once the stack unwinds.
void fail(const Path& path, std::string message) { throw DecodeError(path.text(), std::move(message)); }
void failEncode(const Path& path, std::string message) { throw EncodeError(path.text(), std::move(message)); }

void expectArray(const Value& v, const Path& p) {
    if (const StreamNode* n = p.node()) {
        if (!n->element.is_array()) mismatch(v, p, "an array");
    } else if (!v.is_array()) {
        mismatch(v, p, "an array");
    }
}
void expectObject(const Value& v, const Path& p) {
    if (const StreamNode* n = p.node()) {
        if (!n->element.is_object()) mismatch(v, p, "an object");
    } else if (!v.is_object()) {
        mismatch(v, p, "an object");
    }
}
bool isNull(const Value& v, const Path& p) {
    if (const StreamNode* n = p.node()) return n->element.is_null();
    return v.is_null();
}
EncodeError invalidUTF8Error(const Path& path) {
    return EncodeError(path.text(), "Unable to encode text that is not valid UTF-8.");
}
void expectUTF8(std::string_view text, const Path& p) {
    if (!isValidUTF8(text)) throw invalidUTF8Error(p);
}

size_t elementCount(const Value& v, const Path& p) {
    if (const StreamNode* n = p.node()) {
        simdjson::dom::array a;
        // A non-zero error code means that this is no array. The count is then 0 rather than a
        // failure, as in the tree form below.
        return n->element.get_array().get(a) ? 0 : a.size();
    }
    return v.is_array() ? v.size() : 0;
}

void stream::visitElements(const Value& v, const Path& p, void* context, EachElement each) {
    expectArray(v, p);
    if (const StreamNode* n = p.node()) {
        const simdjson::dom::array array = n->element.get_array().value_unsafe();
        size_t i = 0;
        for (const simdjson::dom::element e : array) {
            // The node lives on the stack for this one call, so `each` must not keep the path it
            // is given.
            const StreamNode node{e, {}, n->document};
            each(context, standIn(), p.index(i++, &node));
        }
        return;
    }
    for (size_t i = 0; i < v.size(); ++i) each(context, v[i], p.index(i));
}

void stream::visitMembers(const Value& v, const Path& p, void* context, EachMember each) {
    if (p.node()) {
        // Going through ObjectReader merges repeated keys, so a callback sees each key once, as it
        // does with a tree.
        const ObjectReader r(v, p);
        for (size_t i = 0; i < r.count_; ++i) {
            const StreamNode& node = r.entries_[i];
            each(context, node.key, standIn(), p.key(node.key, &node));
        }
        return;
    }
    expectObject(v, p);
    for (auto it = v.begin(); it != v.end(); ++it) each(context, it.key(), it.value(), p.key(it.key()));
}

namespace {
// Keys are short and mostly differ in length or first byte: compared without a call to memcmp.
[[gnu::always_inline]] inline bool sameKey(std::string_view a, std::string_view b) {
    const size_t n = a.size();
    if (n != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    if (n >= 8) {
        uint64_t u, w;
        for (size_t i = 0; i + 8 <= n; i += 8) {
            std::memcpy(&u, x + i, 8);
            std::memcpy(&w, y + i, 8);
            if (u != w) return false;
        }
        // The last eight bytes may overlap those already compared: for 11 bytes the loop checks 0
        // to 7 and this word 3 to 10. No single-byte loop is needed for the tail.
        std::memcpy(&u, x + n - 8, 8);
        std::memcpy(&w, y + n - 8, 8);
        return u == w;
    }
    if (n >= 4) {
        // Two overlapping words cover 4 to 7 bytes: for 5 bytes they are 0 to 3 and 1 to 4.
        uint32_t u, w, u2, w2;
        std::memcpy(&u, x, 4);
        std::memcpy(&w, y, 4);
        std::memcpy(&u2, x + n - 4, 4);
        std::memcpy(&w2, y + n - 4, 4);
        return u == w && u2 == w2;
    }
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return false;
    return true;
}
// One bit of 64 for a key; two keys with different bits differ.
uint64_t keyBit(std::string_view key) {
    const size_t n = key.size();
    const unsigned last = n > 0 ? static_cast<unsigned char>(key[n - 1]) : 0;
    // Built from the length and the last byte: "id" gives 2 * 7 + 100 = 114, and 114 & 63 is bit
    // 50. Equal bits prove nothing, since "host" and "test" share one, so a hit still needs a
    // comparison.
    return uint64_t(1) << ((n * 7 + last) & 63);
}
} // namespace

ObjectReader::ObjectReader(const Value& v, Path path) : v_(v), path_(std::move(path)) {
    expectObject(v, path_);
    const StreamNode* n = path_.node();
    // A tree object is looked up in `v_` directly and needs no entries.
    if (!n) return;
    const simdjson::dom::object object = n->element.get_object().value_unsafe();
    const size_t size = object.size();
    // Sized for all members, repeated ones included, so the entries fit even when no key repeats.
    // The memory belongs to the document and outlives this reader.
    StreamNode* entries = size > 0 ? n->document->allocate(size) : nullptr;
    size_t count = 0;
    // A repeated key keeps its first place and its last value, as the tree form does. Small
    // objects are searched; large ones get an index, so that hostile input stays linear.
    constexpr size_t kSearched = 32;
    std::unordered_map<std::string_view, size_t> index;
    // The bits of the keys so far. A key whose bit is still clear is certainly new and skips the
    // search.
    uint64_t seen = 0;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string_view key = it.key();
        size_t at = count;
        if (count < kSearched) {
            const uint64_t bit = keyBit(key);
            if (seen & bit) {
                for (size_t i = 0; i < count; ++i)
                    if (sameKey(entries[i].key, key)) {
                        at = i;
                        break;
                    }
            }
            seen |= bit;
        } else {
            // Filled once, when the first member arrives after 32 distinct keys. The entries found
            // by searching must go in too, or a later repeat of one of them would count as new.
            if (index.empty())
                for (size_t i = 0; i < count; ++i) index.emplace(entries[i].key, i);
            // This `it` hides the loop's iterator only inside this block; the assignment below
            // uses the loop's again.
            const auto [it, inserted] = index.emplace(key, count);
            if (!inserted) at = it->second;
        }
        // A repeat overwrites its earlier entry and leaves the count alone: {"a":1,"b":2,"a":3}
        // ends as a = 3, b = 2 with a count of 2.
        entries[at] = StreamNode{it.value(), key, n->document};
        if (at == count) ++count;
    }
    entries_ = entries;
    count_ = count;
}

ObjectReader::Field ObjectReader::field(std::string_view key) const {
    if (!path_.node()) {
        auto it = v_.find(key);
        // A null member and a missing one give the same empty field, in both forms.
        if (it == v_.end() || it->is_null()) return {nullptr, nullptr};
        return {&*it, nullptr};
    }
    // Records read their keys in the order they were written: look where the last one was found.
    for (size_t k = 0, i = next_; k < count_; ++k, ++i) {
        // `next_` is at most `count_`, so a single subtraction wraps the index, and the loop
        // visits each entry once at most.
        if (i >= count_) i -= count_;
        if (!sameKey(entries_[i].key, key)) continue;
        // Remembered for a null member as well, so the next key in order is still found at the
        // first try. As a const call changes this state, one reader must not be shared between
        // threads.
        next_ = i + 1;
        if (entries_[i].element.is_null()) return {nullptr, nullptr};
        return {&standIn(), &entries_[i]};
    }
    return {nullptr, nullptr};
}

CaseEntry readCase(const Value& v, const Path& path, std::span<const std::string_view> caseNames, bool onlyKey) {
    expectObject(v, path);
    if (path.node()) {
        const ObjectReader r(v, path);
        // Counted after repeated keys are merged, so the same case name written twice is still one
        // key.
        if (onlyKey && r.count_ != 1) fail(path, std::string(kInvalidNumberOfKeys));
        CaseEntry found{{}, nullptr, {}};
        int count = 0;
        for (size_t i = 0; i < r.count_; ++i) {
            // This node lies in the document's memory, not in `r`, so the path returned with the
            // result stays valid after the reader is gone.
            const StreamNode& node = r.entries_[i];
            auto match = std::find(caseNames.begin(), caseNames.end(), node.key);
            // Reached with other keys only when `onlyKey` is false; they are ignored and do not
            // count.
            if (match == caseNames.end()) continue;
            ++count;
            found = CaseEntry{*match, &standIn(), path.key(node.key, &node)};
        }
        // No known case and two known cases fail alike, as neither selects one alternative.
        if (count != 1) fail(path, std::string(kInvalidNumberOfKeys));
        // Checked with the case's own path, so the message names the case whose payload is not an
        // object.
        expectObject(*found.payload, found.path);
        return found;
    }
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
    if (payload.is_discarded()) misplacedStream();
    Value out = Value::object();
    out[std::string(name)] = std::move(payload);
    return out;
}

ObjectWriter::ObjectWriter(Path path) : path_(std::move(path)) {
    StreamSlot* slot = path_.slot();
    // The first writer on a slot gets the buffer. A second one finds it claimed and builds a tree,
    // so two objects are never mixed in one text.
    if (slot && !slot->claimed) {
        slot->claimed = true;
        slot_ = slot;
        *slot_->out += '{';
    } else {
        v_ = Value::object();
    }
}

ObjectWriter& ObjectWriter::setValue(std::string_view key, Value value) {
    if (slot_) {
        stream::beginKey(*slot_->out, first_, key);
        stream::append(*slot_->out, value);
    } else {
        if (value.is_discarded()) misplacedStream();
        v_[std::string(key)] = std::move(value);
    }
    return *this;
}

Value ObjectWriter::take() {
    if (!slot_) return std::move(v_);
    *slot_->out += '}';
    slot_->finished = true;
    slot_ = nullptr;
    return standIn();
}

namespace {
// Printable ASCII other than the quote and the backslash: written as it is. Eight bytes are
// checked at a time; a byte is flagged when it is below 0x20, at or past 0x80, or one of the two.
bool hasSpecialByte(uint64_t w) {
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    // Past the ASCII check every byte is below 0x80, so a subtraction borrows only from a byte
    // smaller than the constant, which is flagged itself.
    if (w & highs) return true;
    // A byte below 0x20 borrows and gets its high bit set: 0x1F becomes 0xFF, while 'A', 0x41,
    // becomes 0x21 and stays clear.
    const uint64_t control = w - ones * 0x20;
    // XOR turns the byte sought into zero, and subtracting one from zero sets the high bit. Any
    // other byte is from 0x01 to 0x7F after the XOR and keeps it clear.
    const uint64_t quote = (w ^ (ones * '"')) - ones;
    const uint64_t backslash = (w ^ (ones * '\\')) - ones;
    return ((control | quote | backslash) & highs) != 0;
}
uint64_t load8(const char* s) {
    uint64_t w;
    std::memcpy(&w, s, 8);
    return w;
}
uint32_t load4(const char* s) {
    uint32_t w;
    std::memcpy(&w, s, 4);
    return w;
}
// Copies a text in whole words, as a call to memcpy costs more than these few bytes.
char* copyShort(char* d, std::string_view text) {
    const char* s = text.data();
    const size_t n = text.size();
    if (n >= 8) {
        for (size_t i = 0; i + 8 <= n; i += 8) std::memcpy(d + i, s + i, 8);
        // The last word may overlap the ones before it: 11 bytes are copied as 0 to 7 and 3 to 10.
        // `d` must have room for the whole text, which `appendQuoted` makes sure of.
        std::memcpy(d + n - 8, s + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(d, s, 4);
        std::memcpy(d + n - 4, s + n - 4, 4);
    } else if (n > 0) {
        // These three writes cover 1 to 3 bytes without a branch: the middle index n / 2 is 0, 1
        // and 1 for the three lengths, and repeated writes store the same byte.
        d[0] = s[0];
        d[n / 2] = s[n / 2];
        d[n - 1] = s[n - 1];
    }
    return d + n;
}
bool isPlain(std::string_view text) {
    const char* s = text.data();
    const size_t n = text.size();
    // Short texts are read as overlapping words, the spare bytes spaces.
    if (n < 4) {
        if (n == 0) return true;
        const auto byte = [s](size_t i) { return uint64_t(static_cast<unsigned char>(s[i])); };
        // Bytes 3 to 7 are filled with 0x20, because zeros would be flagged as control characters.
        return !hasSpecialByte(byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16 | 0x2020202020000000ull);
    }
    // For 4 to 7 bytes the two halves overlap, so some bytes are checked twice and none is left
    // out.
    if (n < 8) return !hasSpecialByte(load4(s) | uint64_t(load4(s + n - 4)) << 32);
    for (size_t i = 0; i + 8 <= n; i += 8)
        if (hasSpecialByte(load8(s + i))) return false;
    return !hasSpecialByte(load8(s + n - 8));
}
// A frame holds thousands of short texts: each goes out in one append of a piece built on the
// stack, the buffer having grown ahead.
void appendQuoted(std::string& out, std::string_view before, std::string_view text, std::string_view after) {
    char piece[64];
    // The 2 stands for the quotes. The sum decides whether the piece fits the 64 bytes on the
    // stack, so it must count everything that is copied below.
    const size_t n = before.size() + text.size() + 2 + after.size();
    if (n > sizeof piece) {
        out.reserve(out.size() + n);
        out += before;
        out += '"';
        out += text;
        out += '"';
        out += after;
        return;
    }
    char* d = piece;
    d = copyShort(d, before);
    *d++ = '"';
    d = copyShort(d, text);
    *d++ = '"';
    copyShort(d, after);
    out.append(piece, n);
}
} // namespace

void stream::beginKey(std::string& out, bool& first, std::string_view key) {
    const std::string_view comma = first ? std::string_view() : std::string_view(",");
    first = false;
    // A plain key needs no escaping and goes out with its comma and colon in one append; any other
    // takes the slow way through `writeString`.
    if (isPlain(key)) {
        appendQuoted(out, comma, key, ":");
        return;
    }
    out += comma;
    writeString(out, key, Path{});
    out += ':';
}

void stream::append(std::string& out, const Value& v) {
    if (v.is_discarded()) misplacedStream();
    // `dump` is strict, so a tree string that is not valid UTF-8 makes nlohmann throw its own
    // exception here, not an EncodeError.
    out += dump(v);
}

void stream::settle(StreamSlot& slot, const Value& returned) {
    if (slot.finished && returned.is_discarded()) return;
    slot.out->resize(slot.start);
    append(*slot.out, returned);
}

// As the tree form escapes: the quote, the backslash and the control characters, with the
// short forms where JSON has them; everything else as it is. One pass also checks the UTF-8.
void stream::writeString(std::string& out, std::string_view text, const Path& p) {
    if (isPlain(text)) {
        appendQuoted(out, {}, text, {});
        return;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    out += '"';
    // Start of the stretch not yet copied. Ordinary characters only move `i`; the stretch is
    // appended when an escape interrupts it, and once more at the end.
    size_t run = 0;
    for (size_t i = 0; i < n;) {
        const unsigned c = s[i];
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const size_t length = utf8SequenceLength(s + i, n - i);
            // By now `out` holds the opening quote and perhaps part of the text, so after this
            // exception the buffer is no complete JSON.
            if (length == 0) throw invalidUTF8Error(p);
            i += length;
            continue;
        }
        out.append(text.data() + run, i - run);
        // Steps over the character that is about to be escaped, so the next stretch starts behind
        // it.
        run = ++i;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default: {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        }
        }
    }
    out.append(text.data() + run, n - run);
    out += '"';
}

void stream::writeInteger(std::string& out, int64_t i) {
    // An int64 takes at most 20 characters with its sign, so `to_chars` cannot run out of room.
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, i).ptr);
}
void stream::writeUnsigned(std::string& out, uint64_t u) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, u).ptr);
}

namespace {
// Whole numbers are written without a fraction (1000, not 1000.0), as the other side writes
// and expects them; -0 keeps its sign.
bool isWholeInteger(double d) {
    // The strict bound keeps the cast to int64 within range and turns away infinities; NaN already
    // fails the first comparison. -2^63 is refused as well and is written as a floating-point
    // number.
    return d == std::trunc(d) && std::fabs(d) < kTwoTo63 && !(d == 0 && std::signbit(d));
}
Value numberValue(double d) {
    if (isWholeInteger(d)) return static_cast<int64_t>(d);
    return d;
}
// The double nearest to the shortest text that reads back as `f`.
double shortestDouble(float f) {
    char buf[32];
    // Widening 0.1f directly would give 0.10000000149011612. Its shortest text is "0.1", and
    // reading that as a double gives 0.1, which is what ends up in the file.
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    return d;
}
} // namespace

void stream::writeNumber(std::string& out, double d, const Path& p) {
    // JSON has no notation for NaN or infinity, so the path is reported instead of writing text no
    // parser accepts.
    if (!std::isfinite(d)) failEncode(p, "Unable to encode a non-finite number.");
    if (isWholeInteger(d))
        writeInteger(out, static_cast<int64_t>(d));
    else
        appendDouble(out, d);
}
void stream::writeNumber(std::string& out, float f, const Path& p) {
    if (!std::isfinite(f)) failEncode(p, "Unable to encode a non-finite number.");
    writeNumber(out, shortestDouble(f), p);
}

namespace {
// nlohmann parses and copies nested values recursively, so a few hundred thousand brackets
// would overflow the stack. No document of ours comes near this depth.
bool nestsTooDeeply(std::string_view text) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets inside strings are not counted.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNestingDepth) return true;
        } else if (c == ']' || c == '}') {
            // Stray closing brackets can take the depth below zero; such text is not refused here
            // but by the parser afterwards.
            --depth;
        }
    }
    return false;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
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

StreamOutcome readStreamed(std::string_view text, void* context,
                           void (*read)(void* context, const Value& root, const Path& path)) {
    // The tree form skips a byte order mark; so does this one.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    // One parser per thread keeps its buffers between documents, up to a size: its buffers are
    // several times the document, and one large document must not pin them for good. A parse
    // inside a parse (a codec reading an embedded document) gets its own too.
    constexpr size_t kRetainedDocumentBytes = 256 * 1024;
    thread_local simdjson::dom::parser shared;
    thread_local bool sharedInUse = false;
    std::optional<simdjson::dom::parser> own;
    simdjson::dom::parser* parser = &shared;
    // `own` holds the separate parser and frees its buffers on return.
    if (sharedInUse || text.size() > kRetainedDocumentBytes) parser = &own.emplace();
    struct Use {
        bool* flag;
        // A destructor, because `read` may throw a DecodeError; a flag left set would deny this
        // thread the shared parser from then on.
        ~Use() {
            if (flag) *flag = false;
        }
    } use{parser == &shared ? &sharedInUse : nullptr};
    if (use.flag) sharedInUse = true;

    // True for a new parser, whose depth limit is not ours yet, and for a text larger than its
    // buffers. Taking the larger size below keeps a depth change from shrinking them.
    if (parser->max_depth() != size_t(kMaxNestingDepth) || parser->capacity() < text.size()) {
        if (parser->allocate(std::max(text.size(), parser->capacity()), kMaxNestingDepth))
            return StreamOutcome::invalid;
    }
    simdjson::dom::element root;
    if (const auto error = parser->parse(text.data(), text.size()).get(root)) {
        // Kept apart from invalid text because the tree form reads some of these numbers: 2^64,
        // 18446744073709551616, fits no 64-bit integer and is refused here, while nlohmann takes
        // it as a double.
        if (error == simdjson::NUMBER_ERROR || error == simdjson::NUMBER_OUT_OF_RANGE)
            return StreamOutcome::needsTree;
        return StreamOutcome::invalid;
    }
    // Declared after `use`, so the nodes are gone before the parser is free again. Text views
    // handed to `read` point into that parser, so whatever is to outlast this call has to be
    // copied.
    StreamDocument document;
    const StreamNode node{root, {}, &document};
    read(context, standIn(), Path{}.at(&node));
    return StreamOutcome::read;
}

namespace {
void writeSortedPretty(std::string& out, const simdjson::dom::element& e, size_t depth) {
    const auto newline = [&out](size_t indent) {
        out += '\n';
        // Two spaces for each level.
        out.append(2 * indent, ' ');
    };
    switch (e.type()) {
    case element_type::OBJECT: {
        std::vector<simdjson::dom::key_value_pair> members;
        const simdjson::dom::object object = e.get_object().value_unsafe();
        for (const auto field : object) members.push_back(field);
        if (members.empty()) {
            out += "{}";
            return;
        }
        // Keys are ordered by their bytes, so "B" comes before "a". The sort is stable: repeated
        // keys are all written, in the order they had.
        std::stable_sort(members.begin(), members.end(),
                         [](const auto& a, const auto& b) { return a.key < b.key; });
        out += '{';
        for (size_t i = 0; i < members.size(); ++i) {
            if (i > 0) out += ',';
            newline(depth + 1);
            stream::writeString(out, members[i].key, Path{});
            out += ": ";
            // Recursion goes no deeper than kMaxNestingDepth, as the parser was given that limit
            // and refuses deeper text.
            writeSortedPretty(out, members[i].value, depth + 1);
        }
        newline(depth);
        out += '}';
        return;
    }
    case element_type::ARRAY: {
        const simdjson::dom::array array = e.get_array().value_unsafe();
        if (array.size() == 0) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const simdjson::dom::element x : array) {
            if (!first) out += ',';
            first = false;
            newline(depth + 1);
            writeSortedPretty(out, x, depth + 1);
        }
        newline(depth);
        out += ']';
        return;
    }
    case element_type::STRING: stream::writeString(out, e.get_string().value_unsafe(), Path{}); return;
    case element_type::INT64: stream::writeInteger(out, e.get_int64().value_unsafe()); return;
    case element_type::UINT64: stream::writeUnsigned(out, e.get_uint64().value_unsafe()); return;
    // A double keeps its floating layout here, without the change to whole integers that
    // `writeNumber` makes: 1.0 in the input stays 1.0.
    case element_type::DOUBLE: appendDouble(out, e.get_double().value_unsafe()); return;
    case element_type::BOOL: out += e.get_bool().value_unsafe() ? "true" : "false"; return;
    case element_type::NULL_VALUE: out += "null"; return;
    }
}
} // namespace

std::optional<std::string> sortedPretty(std::string_view compact) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // Text that does not parse, or a failed allocation, gives none. The parser is a local one, so
    // this can run while the thread's shared parser is in use.
    if (parser.allocate(compact.size(), kMaxNestingDepth) || parser.parse(compact.data(), compact.size()).get(root)) return std::nullopt;
    std::string out;
    out.reserve(compact.size() * 2);
    writeSortedPretty(out, root, 0);
    return out;
}

// No indent puts everything on one line. The strict handler throws on invalid UTF-8 instead of
// replacing it.
std::string dump(const Value& v) { return v.dump(-1, ' ', false, Value::error_handler_t::strict); }
std::string dumpPretty(const Value& v) { return v.dump(2, ' ', false, Value::error_handler_t::strict); }

bool Codec<bool>::decode(const Value& v, const Path& p) {
    if (const StreamNode* n = p.node()) {
        bool b = false;
        // No conversion takes place: 0, 1 and "true" are refused as booleans.
        if (n->element.get_bool().get(b) != simdjson::SUCCESS) mismatch(v, p, "a boolean");
        return b;
    }
    if (!v.is_boolean()) mismatch(v, p, "a boolean");
    return v.get<bool>();
}

std::string_view stringText(const Value& v, const Path& p) {
    if (const StreamNode* n = p.node()) {
        std::string_view text;
        if (n->element.get_string().get(text) != simdjson::SUCCESS) mismatch(v, p, "a string");
        // The view points into the parser's buffer, and below into the string held by `v`. It
        // lasts only as long as they do, so the string codec copies it at once.
        return text;
    }
    if (!v.is_string()) mismatch(v, p, "a string");
    return v.get_ref<const std::string&>();
}

std::string Codec<std::string>::decode(const Value& v, const Path& p) { return std::string(stringText(v, p)); }
Value Codec<std::string>::encode(const std::string& s, const Path& p) {
    // Tested here, where the path is known; when the tree is dumped later, the failure could not
    // say which member it was.
    expectUTF8(s, p);
    return s;
}

double Codec<double>::decode(const Value& v, const Path& p) {
    if (const StreamNode* n = p.node()) {
        double d = 0;
        // Integers are accepted too and converted, so those past 2^53 may be rounded.
        if (n->element.get_double().get(d) != simdjson::SUCCESS) mismatch(v, p, "a number");
        return d;
    }
    if (!v.is_number()) mismatch(v, p, "a number");
    return v.get<double>();
}

Value Codec<double>::encode(double d, const Path& p) {
    if (!std::isfinite(d)) failEncode(p, "Unable to encode a non-finite number.");
    return numberValue(d);
}

float Codec<float>::decode(const Value& v, const Path& p) {
    // Type errors are reported by the double codec; only the range is left to check here.
    const double d = Codec<double>::decode(v, p);
    // Narrowing rounds to nearest: everything below the largest Float plus half its spacing
    // rounds to a finite Float, so the shortest text of the largest one (3.4028235e+38, just
    // above it) reads back.
    constexpr double firstPastFloat = 0x1.ffffffp+127;
    if (std::fabs(d) >= firstPastFloat)
        fail(p, "Parsed JSON number <" + numberText(v, p) + "> does not fit in Float.");
    return static_cast<float>(d);
}
Value Codec<float>::encode(float f, const Path& p) {
    if (!std::isfinite(f)) failEncode(p, "Unable to encode a non-finite number.");
    // Goes through the shortest text, so 0.1f is stored as 0.1 and not with the digits of its
    // widened value.
    return numberValue(shortestDouble(f));
}

namespace {
// A number of either form as the tree form holds it.
struct Number {
    // Tells which one of `i`, `u` and `d` holds the value; `none` means the JSON value was no
    // number.
    enum class Kind { integer, unsignedInteger, floating, none } kind = Kind::none;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
};
Number numberAt(const Value& v, const Path& p) {
    Number n;
    if (const StreamNode* s = p.node()) {
        switch (s->element.type()) {
        case element_type::INT64:
            n.kind = Number::Kind::integer;
            n.i = s->element.get_int64().value_unsafe();
            break;
        case element_type::UINT64:
            n.kind = Number::Kind::unsignedInteger;
            n.u = s->element.get_uint64().value_unsafe();
            break;
        case element_type::DOUBLE:
            n.kind = Number::Kind::floating;
            n.d = s->element.get_double().value_unsafe();
            break;
        default: break;
        }
    } else if (v.is_number_unsigned()) {
        // Asked before the integer test, because nlohmann's `is_number_integer` is true for
        // unsigned numbers as well. A parsed 5 arrives here, while simdjson reports it as INT64;
        // the decoders below treat both kinds alike.
        n.kind = Number::Kind::unsignedInteger;
        n.u = v.get<uint64_t>();
    } else if (v.is_number_integer()) {
        n.kind = Number::Kind::integer;
        n.i = v.get<int64_t>();
    } else if (v.is_number_float()) {
        n.kind = Number::Kind::floating;
        n.d = v.get<double>();
    }
    return n;
}
} // namespace

int64_t decodeInt64(const Value& v, const Path& p, int64_t lo, int64_t hi) {
    auto outOfRange = [&]() -> int64_t {
        fail(p, "Parsed JSON number <" + numberText(v, p) + "> does not fit.");
    };
    const Number n = numberAt(v, p);
    switch (n.kind) {
    case Number::Kind::unsignedInteger:
        // Compared as unsigned, so a value past int64's range cannot turn negative first. Only the
        // upper bound is tested, which relies on `hi` not being negative and `lo` not being above
        // zero.
        if (n.u > static_cast<uint64_t>(hi)) return outOfRange();
        return static_cast<int64_t>(n.u);
    case Number::Kind::integer:
        if (n.i < lo || n.i > hi) return outOfRange();
        return n.i;
    case Number::Kind::floating: {
        // -2^63 is refused too: every integer text a little below the minimum rounds to it,
        // and the minimum's own text is an integer.
        const double d = n.d;
        // Whole values in floating notation are accepted, so 5.0 and 1e3 give 5 and 1000, while
        // 5.5 is refused. The range is tested before the cast, since converting a double outside
        // int64 is undefined behaviour.
        if (!std::isfinite(d) || d != std::trunc(d) || d <= -kTwoTo63 || d >= kTwoTo63) return outOfRange();
        const auto i = static_cast<int64_t>(d);
        if (i < lo || i > hi) return outOfRange();
        return i;
    }
    case Number::Kind::none: break;
    }
    // Reached only for a value that is no number. `mismatch` does not return, so no result is
    // needed here.
    mismatch(v, p, "an integer");
}

uint64_t decodeUInt64(const Value& v, const Path& p, uint64_t hi) {
    auto outOfRange = [&]() -> uint64_t {
        fail(p, "Parsed JSON number <" + numberText(v, p) + "> does not fit.");
    };
    const Number n = numberAt(v, p);
    switch (n.kind) {
    case Number::Kind::unsignedInteger:
        if (n.u > hi) return outOfRange();
        return n.u;
    case Number::Kind::integer:
        // The sign is tested before the cast, which would turn -1 into 18446744073709551615.
        if (n.i < 0 || static_cast<uint64_t>(n.i) > hi) return outOfRange();
        return static_cast<uint64_t>(n.i);
    case Number::Kind::floating: {
        const double d = n.d;
        // As for signed integers, the test precedes the cast. -0.0 is not below zero and decodes
        // as 0, while 1e20 is past 2^64 and is refused.
        if (!std::isfinite(d) || d != std::trunc(d) || d < 0 || d >= kTwoTo64) return outOfRange();
        const auto u = static_cast<uint64_t>(d);
        if (u > hi) return outOfRange();
        return u;
    }
    case Number::Kind::none: break;
    }
    mismatch(v, p, "an integer");
}

} // namespace tavrix::json
