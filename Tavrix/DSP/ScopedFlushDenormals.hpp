#pragma once
// Flush-to-zero and denormals-are-zero for the lifetime of the scope, the caller's control
// word restored at its end. Filter tails decaying through the denormal range would otherwise
// cost the audio thread tens of times the normal price per operation. On x86-64 these are the
// FTZ (bit 15) and DAZ (bit 6) flags of MXCSR; elsewhere the scope does nothing.

#include "Platform/RealtimeAnnotations.hpp"

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace tavrix {

class ScopedFlushDenormals {
public:
#if defined(__x86_64__) || defined(_M_X64)
    static constexpr unsigned flushToZero = 0x8000;
    static constexpr unsigned denormalsAreZero = 0x0040;

    ScopedFlushDenormals() noexcept TAVRIX_NONBLOCKING : previous_(_mm_getcsr()) {
        changed_ = (previous_ & (flushToZero | denormalsAreZero)) != (flushToZero | denormalsAreZero);
        if (changed_) _mm_setcsr(previous_ | flushToZero | denormalsAreZero);
    }
    ~ScopedFlushDenormals() TAVRIX_NONBLOCKING {
        if (changed_) _mm_setcsr(previous_);
    }

private:
    unsigned previous_;
    bool changed_ = false;
#else
    ScopedFlushDenormals() noexcept TAVRIX_NONBLOCKING {}
#endif

public:
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;
};

} // namespace tavrix
