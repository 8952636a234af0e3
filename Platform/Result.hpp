/*
 * Keeps a value or an error in one variant and aborts the program when the side that is absent is
 * asked for, so callers test ok() first. The constructors are implicit, which lets a function
 * return a plain value or makeErr(...) directly.
 */
#pragma once
// A value or a typed error, for failures the caller must look at (GCC 12 has no std::expected).

#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>
#include <variant>

namespace tavrix {

// A wrapper of its own keeps errors distinct from values even when T and E are the same type.
template <class E> struct Err {
    E error;
};
template <class E> Err<std::decay_t<E>> makeErr(E&& e) { return {std::forward<E>(e)}; }

template <class T, class E> class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    template <class E2> Result(Err<E2> e) : v_(std::in_place_index<1>, E(std::move(e.error))) {}

    static Result failure(E e) { return Result(Err<E>{std::move(e)}); }

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { check(true); return std::get<0>(v_); }
    const T& value() const& { check(true); return std::get<0>(v_); }
    // Moves the value out of an expiring result, as in std::move(result).value().
    T&& value() && { check(true); return std::get<0>(std::move(v_)); }
    const E& error() const { check(false); return std::get<1>(v_); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }

    // Never reaches the abort in check: a failure yields the fallback.
    T valueOr(T fallback) const { return ok() ? std::get<0>(v_) : std::move(fallback); }

private:
    void check(bool wantValue) const {
        if (ok() != wantValue) {
            std::fputs(wantValue ? "Result: value of a failure\n" : "Result: error of a success\n", stderr);
            std::abort();
        }
    }
    std::variant<T, E> v_;
};

/// A success without a value.
struct Ok {
    bool operator==(const Ok&) const = default;
};
template <class E> using Status = Result<Ok, E>;

} // namespace tavrix
