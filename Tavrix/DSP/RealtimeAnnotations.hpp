#pragma once
// Marks a function that runs on the audio thread. Under clang the function-effect analysis
// (and RealtimeSanitizer) then rejects any allocation, lock, exception or system call reachable
// from it; GCC has no such analysis and sees nothing.
//
// Placement: after the parameter list, qualifiers and noexcept:
//     void process(double* buffer, int frameCount) noexcept TAVRIX_NONBLOCKING;

#if defined(__clang__) && defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::nonblocking)
#define TAVRIX_NONBLOCKING [[clang::nonblocking]]
#endif
#endif

#ifndef TAVRIX_NONBLOCKING
#define TAVRIX_NONBLOCKING
#endif
