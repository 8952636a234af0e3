/*
 * Parses quoted key and text pairs in one forward pass over the input. load() reads the file in
 * chunks and passes the bytes to parse(), which runs a Parser over them. The Parser's methods
 * share the position, the line count and one message: a helper that meets a fault returns false or
 * none, and run() turns that into the error. The partly filled table is then dropped.
 */
#include "Platform/Bundle/StringTable.hpp"

#include <fstream>
#include <optional>

namespace tavrix {

namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    Status<StringTableError> run(std::map<std::string, std::string, std::less<>>& out,
                                 std::vector<std::string>& conflicts) {
        while (true) {
            // Blanks are skipped before the end test, so trailing comments are accepted and an
            // empty input gives an empty table.
            if (!skipBlanks()) return failure();
            if (i_ >= s_.size()) return Ok{};
            auto key = quoted();
            if (!key) return failure();
            if (!skipBlanks() || !expect('=') || !skipBlanks()) return failure();
            auto text = quoted();
            if (!text) return failure();
            if (!skipBlanks() || !expect(';')) return failure();
            auto [it, added] = out.try_emplace(*key, *text);
            // A repeat with the same text is no conflict. Each change of text adds the key again:
            // the texts 1, 2, 1 list it twice and leave 1.
            if (!added && it->second != *text) {
                conflicts.push_back(*key);
                it->second = std::move(*text);
            }
        }
    }

private:
    Status<StringTableError> failure() { return makeErr(StringTableError{line_, message_}); }

    // Returns false so that a bool helper can record the message and fail in one statement; those
    // returning an optional add ", std::nullopt".
    bool fail(std::string message) {
        message_ = std::move(message);
        return false;
    }

    bool skipBlanks() {
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '\n')
                ++line_, ++i_;
            else if (c == ' ' || c == '\t' || c == '\r')
                ++i_;
            else if (s_.substr(i_, 2) == "/*") {
                const size_t end = s_.find("*/", i_ + 2);
                if (end == std::string_view::npos) return fail("unterminated comment");
                for (size_t k = i_; k < end; ++k)
                    line_ += s_[k] == '\n';
                i_ = end + 2;
            } else if (s_.substr(i_, 2) == "//") {
                while (i_ < s_.size() && s_[i_] != '\n')
                    ++i_;
            } else
                break;
        }
        return true;
    }

    bool expect(char c) {
        if (i_ < s_.size() && s_[i_] == c) return ++i_, true;
        return fail(std::string("expected '") + c + "'");
    }

    // The code point is split into six-bit groups behind a lead byte: U+20AC gives E2 82 AC.
    // quoted() has already joined or refused surrogates, so none arrive here.
    static void appendUTF8(std::string& out, char32_t c) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // Takes exactly four digits of either case, so "00e9" gives 0xE9. It sets no message; quoted()
    // does that.
    std::optional<char32_t> hex4() {
        if (i_ + 4 > s_.size()) return std::nullopt;
        char32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[i_++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<char32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<char32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<char32_t>(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return v;
    }

    std::optional<std::string> quoted() {
        if (!expect('"')) return std::nullopt;
        std::string out;
        while (true) {
            if (i_ >= s_.size()) return fail("unterminated text"), std::nullopt;
            const char c = s_[i_++];
            if (c == '"') return out;
            // line_ has not counted this break yet, so the error names the line the text stands
            // on.
            if (c == '\n') return fail("line break inside a text"), std::nullopt;
            if (c != '\\') {
                // Bytes are copied unchanged. In UTF-8 no byte of a multi-byte character equals a
                // quote or a backslash, so scanning byte by byte is enough.
                out += c;
                continue;
            }
            if (i_ >= s_.size()) return fail("unterminated text"), std::nullopt;
            const char e = s_[i_++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '0':
                // Only the one digit is taken: \012 gives a null character followed by "12".
                out += '\0';
                break;
            case 'u':
            case 'U': {
                auto unit = hex4();
                if (!unit) return fail("bad \\u escape"), std::nullopt;
                char32_t scalar = *unit;
                if (scalar >= 0xD800 && scalar <= 0xDBFF) {
                    if (s_.substr(i_, 2) != "\\u" && s_.substr(i_, 2) != "\\U")
                        return fail("lone surrogate"), std::nullopt;
                    i_ += 2;
                    auto low = hex4();
                    if (!low || *low < 0xDC00 || *low > 0xDFFF) return fail("lone surrogate"), std::nullopt;
                    scalar = 0x10000 + ((scalar - 0xD800) << 10) + (*low - 0xDC00);
                } else if (scalar >= 0xDC00 && scalar <= 0xDFFF) {
                    return fail("lone surrogate"), std::nullopt;
                }
                appendUTF8(out, scalar);
                break;
            }
            default:
                return fail(std::string("unknown escape \\") + e), std::nullopt;
            }
        }
    }

    std::string_view s_;
    size_t i_ = 0;
    size_t line_ = 1;
    std::string message_;
};

} // namespace

Result<StringTable, StringTableError> StringTable::parse(std::string_view text) {
    // A UTF-8 byte order mark is not a blank to skipBlanks(), so left in place it would fail as a
    // missing quote.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    StringTable table;
    auto r = Parser(text).run(table.entries_, table.conflicts_);
    if (!r) return makeErr(r.error());
    return table;
}

Result<StringTable, StringTableError> StringTable::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return makeErr(StringTableError{0, "cannot open " + file.string()});
    std::string text;
    char chunk[16384];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(in.gcount()));
        if (text.size() > kMaxStringTableBytes) return makeErr(StringTableError{0, "table too large"});
    }
    if (in.bad()) return makeErr(StringTableError{0, "cannot read " + file.string()});
    return parse(text);
}

// The result points into the table and must not be kept after the table is gone.
const std::string* StringTable::find(std::string_view key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

} // namespace tavrix
