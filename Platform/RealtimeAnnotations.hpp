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

// The one system call the audio thread may make (the non-blocking wake of a data-or source)
// is exempted from RealtimeSanitizer for the rest of the enclosing scope.
#if defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#include <sanitizer/rtsan_interface.h>
#define TAVRIX_REALTIME_PERMITTED_SYSCALL_SCOPE() __rtsan::ScopedDisabler tavrixPermittedSyscall_
#endif
#endif

#ifndef TAVRIX_REALTIME_PERMITTED_SYSCALL_SCOPE
#define TAVRIX_REALTIME_PERMITTED_SYSCALL_SCOPE() static_cast<void>(0)
#endif
