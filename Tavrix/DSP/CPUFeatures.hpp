#pragma once
// What the processor running us offers, for the kernels compiled twice that pick a build at
// run time. Both answers are fixed for the life of the process.

#include "Platform/RealtimeAnnotations.hpp"

namespace tavrix {

#if defined(__x86_64__) || defined(__i386__)

inline bool hasAVX2() noexcept TAVRIX_NONBLOCKING { return __builtin_cpu_supports("avx2"); }

/// Processors that split 256-bit operations in two run 128-bit forms faster.
inline bool prefersNarrowAVX() noexcept TAVRIX_NONBLOCKING { return __builtin_cpu_is("znver1"); }

#else

inline bool hasAVX2() noexcept TAVRIX_NONBLOCKING { return false; }
inline bool prefersNarrowAVX() noexcept TAVRIX_NONBLOCKING { return false; }

#endif

} // namespace tavrix
