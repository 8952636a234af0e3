/*
 * Counts, cuts, converts and trims UTF-8 text with the help of ICU. Work on characters goes
 * through forEachBoundary(), which runs the calling thread's break iterator over the text and
 * hands each boundary's byte offset to a callback. Work on scalars goes through nextScalar(),
 * which moves a byte index forward. The case mappings take a third way, through a UTF-16 string
 * and back.
 */
#include "TavrixShared/Support/Unicode.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tavrix {

namespace {

// Break iterators are expensive to make and not safe to share, so each thread keeps one.
icu::BreakIterator& characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !it) {
            std::fprintf(stderr, "Unicode: no character break iterator (%s)\n", u_errorName(status));
            std::abort();
        }
        return it;
    }();
    return *iterator;
}

// Calls `visit(offset)` at every character boundary after the start, in order, until it
// returns false.
template <class Visit> void forEachBoundary(std::string_view text, Visit visit) {
    // An empty text has no boundary after its start, so the callback is not called at all.
    if (text.empty()) return;
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "Unicode: cannot open text (%s)\n", u_errorName(status));
        std::abort();
    }
    auto& it = characterBreaks();
    it.setText(ut, status);
    for (int32_t b = it.next(); b != icu::BreakIterator::DONE; b = it.next())
        if (!visit(static_cast<size_t>(b))) break;
    // The iterator keeps a shallow copy that points into `text`; leave it on a text that lives.
    static const icu::UnicodeString empty;
    it.setText(empty);
    utext_close(ut);
}

// The scalar at byte `i`, advancing `i`; ill-formed sequences read as U+FFFD.
char32_t nextScalar(std::string_view text, size_t& i) {
    UChar32 c;
    int32_t index = static_cast<int32_t>(i);
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), index, static_cast<int32_t>(text.size()), c);
    i = static_cast<size_t>(index);
    // U8_NEXT sets a negative value for an ill-formed sequence but still advances the index, so
    // loops over broken text come to an end.
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

} // namespace

size_t graphemeCount(std::string_view text) {
    size_t count = 0;
    forEachBoundary(text, [&](size_t) { return ++count, true; });
    return count;
}

std::string graphemePrefix(std::string_view text, size_t maxCount) {
    if (maxCount == 0) return {};
    size_t count = 0, end = text.size();
    // For "abc" and a maxCount of 2 the boundaries are 1, 2 and 3; the second sets `end` to 2 and
    // stops the walk, giving "ab". A text with fewer characters never gets that far and keeps
    // `end` at its full size.
    forEachBoundary(text, [&](size_t b) {
        if (++count < maxCount) return true;
        end = b;
        return false;
    });
    return std::string(text.substr(0, end));
}

size_t unicodeScalarCount(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count)
        nextScalar(text, i);
    return count;
}

// The root locale keeps language-specific rules out, such as the Turkish dotless i. The result may
// differ from the input in byte length.
std::string unicodeLowercased(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::string unicodeUppercased(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

bool isWhitespaceOrNewline(char32_t scalar) {
    // These are control characters or line and paragraph separators, which the category test below
    // does not cover. That test does take in the no-break space, U+00A0.
    if (scalar == U'\t' || (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 ||
        scalar == 0x2029)
        return true;
    return u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        size_t next = begin;
        if (!isWhitespaceOrNewline(nextScalar(text, next))) break;
        begin = next;
    }
    size_t end = begin;
    // `end` moves only past scalars that are not white space, so inner spaces stay: " a b " has
    // begin 1 and end 4, giving "a b". In an all-white text `begin` has reached the size and the
    // result is empty.
    for (size_t i = begin; i < text.size();) {
        if (!isWhitespaceOrNewline(nextScalar(text, i))) end = i;
    }
    return std::string(text.substr(begin, end - begin));
}

} // namespace tavrix
