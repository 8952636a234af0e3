#pragma once
// A scope in which the calling thread must not allocate or free: any allocation or release on
// that thread between construction and destruction fails the running test. Other threads are
// not watched. Cheap enough to wrap a render call.
//
// Counted: every form of operator new and delete, and, in builds without a sanitizer, malloc,
// calloc, realloc, free and the aligned allocators as well (a sanitizer owns the allocator, so
// there only operator new and delete can be replaced). Releasing a null pointer does not count.

#include <cstddef>

namespace tavrix::test {

class AllocationGuard {
public:
    AllocationGuard() noexcept;
    ~AllocationGuard();
    AllocationGuard(const AllocationGuard&) = delete;
    AllocationGuard& operator=(const AllocationGuard&) = delete;

    /// Allocations and releases seen so far on this thread inside the guard.
    std::size_t allocations() const noexcept;
    std::size_t releases() const noexcept;

    /// False when a sanitizer owns malloc and only operator new and delete are watched.
    static bool watchesMalloc() noexcept;

private:
    std::size_t allocationsAtStart_;
    std::size_t releasesAtStart_;
};

} // namespace tavrix::test
