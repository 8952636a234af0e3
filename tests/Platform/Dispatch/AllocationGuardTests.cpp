/*
 * Proves that a scope guard reports heap use on its own thread and nothing else. The first test
 * runs a table of allocating or releasing snippets, each inside a fresh guard, and expects a test
 * failure from each. The second makes another thread allocate while the guard is alive and expects
 * counts of zero.
 */
#include "TestSupport/AllocationGuard.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <thread>

using tavrix::test::AllocationGuard;

namespace {

// Keeps the optimizer from eliding an allocation whose result is unused.
void escape(void* p) { asm volatile("" : : "g"(p) : "memory"); }

// Allocated before the guard exists, so that the release-only case has something to free without
// allocating inside it. It is a global because the table's captureless lambdas cannot capture a
// local.
void* preallocated = nullptr;

struct Kind {
    const char* name;
    // Marks cases that go straight to the C allocator. They are skipped when the guard does not
    // watch malloc.
    bool needsMalloc;
    void (*inside)();
};

const Kind kinds[] = {
    {"operator new", false, [] { void* p = ::operator new(16); escape(p); ::operator delete(p); }},
    {"array new", false, [] { char* p = new char[32]; escape(p); delete[] p; }},
    {"aligned new", false, [] {
         // Passing an alignment selects the align_val_t overloads, which are separate functions
         // from plain operator new and delete.
         void* p = ::operator new(64, std::align_val_t(64));
         escape(p);
         ::operator delete(p, std::align_val_t(64));
     }},
    {"a growing string", false, [] { std::string s(200, 'x'); escape(s.data()); }},
    {"a release only", false, [] {
         ::operator delete(preallocated);
         // Cleared so that the delete after the guard sees null instead of freeing the block
         // twice.
         preallocated = nullptr;
     }},
    {"malloc", true, [] { void* p = std::malloc(8); escape(p); std::free(p); }},
    {"calloc", true, [] { void* p = std::calloc(4, 8); escape(p); std::free(p); }},
    {"realloc", true, [] { void* p = std::realloc(nullptr, 8); escape(p); std::free(p); }},
    {"strdup inside libc", true, [] { char* p = strdup("text"); escape(p); std::free(p); }},
};

} // namespace

TEST(AllocationGuard, FailsTheTestForEveryKindOfAllocationOrRelease) {
    for (const Kind& k : kinds) {
        if (k.needsMalloc && !AllocationGuard::watchesMalloc()) continue;
        preallocated = ::operator new(8);
        SCOPED_TRACE(k.name);
        static const Kind* current;
        current = &k;
        // The macro demands exactly one nonfatal failure with this text, so a snippet that both
        // allocates and releases must still produce a single report.
        EXPECT_NONFATAL_FAILURE(
            {
                AllocationGuard guard;
                current->inside();
            },
            "allocation inside an AllocationGuard");
        ::operator delete(preallocated);
        preallocated = nullptr;
    }
}

TEST(AllocationGuard, CountsOnlyInsideItsScopeAndOnlyOnItsThread) {
    std::string outside(100, 'o'); // before the guard
    std::atomic<int> phase{0};
    std::thread other([&] {
        while (phase.load() != 1) {
        }
        std::string s(500, 'x'); // another thread's allocation is its own business
        escape(s.data());
        phase.store(2);
    });
    // Starts at 1 so that the final check for zero passes only if the counts were really read.
    std::size_t seen = 1;
    {
        AllocationGuard guard;
        // The handshake puts the other thread's allocation strictly within the guard's lifetime:
        // it waits for 1, allocates, then stores 2. Atomics and spinning keep this thread off the
        // heap meanwhile.
        phase.store(1);
        while (phase.load() != 2) {
        }
        int stackOnly[64] = {};
        escape(stackOnly);
        std::free(nullptr);                  // releasing nothing is not a release
        ::operator delete(static_cast<void*>(nullptr));
        seen = guard.allocations() + guard.releases();
    }
    other.join();
    EXPECT_EQ(seen, 0u);
    outside.append(1000, 'x'); // after it
}
