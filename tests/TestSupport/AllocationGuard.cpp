/*
 * Replaces the global allocation functions with versions that count per thread, and turns the
 * counts into a test failure. Each replacement first calls noteAllocation or noteRelease, which
 * add to thread-local totals only while guardDepth is above zero, and then forwards to the
 * underlying allocator. A guard stores the totals at construction and reports the difference at
 * destruction, so the totals are never reset and guards can nest.
 */
#include "TestSupport/AllocationGuard.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <new>

// The replacement operators live in this file alone. Counting is thread-local and does nothing
// unless a guard is open on the thread, so every other allocation pays one TLS load.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVRIX_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer) ||    \
    __has_feature(realtime_sanitizer)
#define TAVRIX_SANITIZED_ALLOCATOR 1
#endif
#endif

namespace {

// Constant initialization matters here: malloc can run before any dynamic initializer, so these
// counters must be readable without one. The value is a depth rather than a flag, so closing an
// inner guard leaves an outer one counting.
constinit thread_local int guardDepth = 0;
constinit thread_local std::size_t allocationCount = 0;
constinit thread_local std::size_t releaseCount = 0;

inline void noteAllocation() noexcept {
    if (guardDepth > 0) ++allocationCount;
}
inline void noteRelease(const void* p) noexcept {
    // A block obtained before the guard opened still counts when it is freed inside it.
    if (p && guardDepth > 0) ++releaseCount;
}

} // namespace

#ifndef TAVRIX_SANITIZED_ALLOCATOR
// glibc's own entry points, so that the counting versions can forward without recursion.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) {
    noteAllocation();
    return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t n) {
    noteAllocation();
    return __libc_calloc(count, n);
}
void* realloc(void* p, std::size_t n) {
    // One call counts as one allocation and no release, whether the block grows, shrinks or moves.
    noteAllocation();
    return __libc_realloc(p, n);
}
void free(void* p) {
    noteRelease(p);
    __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t n) {
    noteAllocation();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
    noteAllocation();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    // A rejected alignment returns before counting and leaves *out untouched. For example, 24
    // fails because 24 & 23 is 16, not zero.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    noteAllocation();
    void* p = __libc_memalign(alignment, n);
    // The error is the return value, as POSIX requires, and *out is written only on success.
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
// The operators below use these raw calls rather than malloc and free, which would count each new
// or delete twice.
#define TAVRIX_RAW_ALLOC(n) __libc_malloc(n)
#define TAVRIX_RAW_ALIGNED_ALLOC(a, n) __libc_memalign(a, n)
#define TAVRIX_RAW_FREE(p) __libc_free(p)
#else
#define TAVRIX_RAW_ALLOC(n) std::malloc(n)
// aligned_alloc is given a size rounded up to a multiple of the alignment: 10 bytes at alignment
// 16 become (10 + 15) / 16 * 16 = 16.
#define TAVRIX_RAW_ALIGNED_ALLOC(a, n) std::aligned_alloc(a, ((n) + (a)-1) / (a) * (a))
#define TAVRIX_RAW_FREE(p) std::free(p)
#endif

namespace {

void* allocateOrThrow(std::size_t n) {
    // Counted once before the loop, so retries after a new-handler add nothing, and a request that
    // finally throws is still counted.
    noteAllocation();
    for (;;) {
        // A zero-byte new must return a non-null pointer, so it asks for one byte.
        if (void* p = TAVRIX_RAW_ALLOC(n ? n : 1)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* allocateAlignedOrThrow(std::size_t n, std::align_val_t alignment) {
    noteAllocation();
    // Raises small alignments to pointer size, so a request for 4 becomes 8 on a 64-bit target.
    const auto a = std::max<std::size_t>(std::size_t(alignment), sizeof(void*));
    for (;;) {
        if (void* p = TAVRIX_RAW_ALIGNED_ALLOC(a, n ? n : 1)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void release(void* p) noexcept {
    noteRelease(p);
    TAVRIX_RAW_FREE(p);
}

// Also catches what a new-handler throws, so the nothrow operators report every such failure as
// null.
template <class F> void* noThrow(F&& f) noexcept {
    try {
        return f();
    } catch (...) {
        return nullptr;
    }
}

} // namespace

void* operator new(std::size_t n) { return allocateOrThrow(n); }
void* operator new[](std::size_t n) { return allocateOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return noThrow([n] { return allocateOrThrow(n); }); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return noThrow([n] { return allocateOrThrow(n); });
}
void* operator new(std::size_t n, std::align_val_t a) { return allocateAlignedOrThrow(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateAlignedOrThrow(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return noThrow([=] { return allocateAlignedOrThrow(n, a); });
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return noThrow([=] { return allocateAlignedOrThrow(n, a); });
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }

namespace tavrix::test {

AllocationGuard::AllocationGuard() noexcept : allocationsAtStart_(allocationCount), releasesAtStart_(releaseCount) {
    ++guardDepth;
}

AllocationGuard::~AllocationGuard() {
    const std::size_t allocated = allocations();
    const std::size_t released = releases();
    // The counts are read first and counting is closed before the failure message is built,
    // because building it allocates. Under an outer guard the depth stays above zero, so those
    // allocations count there.
    --guardDepth;
    if (allocated != 0 || released != 0)
        ADD_FAILURE() << "allocation inside an AllocationGuard: " << allocated << " allocation(s), " << released
                      << " release(s)";
}

std::size_t AllocationGuard::allocations() const noexcept { return allocationCount - allocationsAtStart_; }
std::size_t AllocationGuard::releases() const noexcept { return releaseCount - releasesAtStart_; }

bool AllocationGuard::watchesMalloc() noexcept {
#ifdef TAVRIX_SANITIZED_ALLOCATOR
    return false;
#else
    return true;
#endif
}

} // namespace tavrix::test
