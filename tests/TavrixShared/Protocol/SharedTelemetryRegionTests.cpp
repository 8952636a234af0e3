/*
 * Checks the shared region for meters, slot peaks, band deltas and spectrum samples, at its byte
 * offsets as well as through its methods. Many tests open a RawMapping on the owner's descriptor,
 * so that a value goes in through one view and comes out through the other: method to raw bytes
 * for the writers, raw bytes to method for the readers. LiveRing combines both to put a known ring
 * and cursor in place. The raw view needs an owner, because a client keeps no descriptor. The last
 * test repeats the exchange between two processes.
 */
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavrix;
using Region = SharedTelemetryRegion;
using Off = SharedTelemetryRegion::Offset;
using Reading = SharedTelemetryRegion::StereoMeterReading;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A second mapping of the same descriptor, read and written at the layout's byte offsets,
// so the tests hold the class to the shared format rather than to its own pointers.
class RawMapping {
public:
    // The descriptor stays with the caller, and the mapping does not depend on it afterwards.
    // MAP_SHARED makes a put visible to the region's own mapping and the region's stores visible
    // to get.
    explicit RawMapping(int fd)
        : base_(static_cast<std::byte*>(mmap(nullptr, Region::regionSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0))) {
        if (base_ == MAP_FAILED) ADD_FAILURE() << "mmap: " << std::strerror(errno);
    }
    ~RawMapping() { munmap(base_, Region::regionSize); }
    RawMapping(const RawMapping&) = delete;
    RawMapping& operator=(const RawMapping&) = delete;

    // Copies plain bytes without atomics, so it is used on the thread that also calls the region,
    // or once the child process has ended.
    template <class T> T get(std::size_t offset) const {
        T v;
        std::memcpy(&v, base_ + offset, sizeof v);
        return v;
    }
    // The type of v decides how many bytes are written: put<uint64_t> is spelled out for the
    // cursor because a plain int literal would change four of its eight bytes.
    template <class T> void put(std::size_t offset, T v) { std::memcpy(base_ + offset, &v, sizeof v); }
    float ring(std::size_t i) const { return get<float>(Off::fftRing + 4 * i); }
    void setRing(std::size_t i, float v) { put(Off::fftRing + 4 * i, v); }
    const std::byte* bytes() const { return base_; }

private:
    std::byte* base_;
};

// The reserved spans of the layout, which no operation may ever write.
constexpr std::pair<std::size_t, std::size_t> kReserved[] = {
    {0x000C, 0x0010}, {0x0098, 0x0100}, {0x1010C, 0x10140}, {0x101C0, 0x10200}, {0x10268, 0x14000}};

// Returns the offset of the first reserved byte that was written, or 0 if there is none. Offset 0
// is free to mean that, since the first reserved span starts at 0x000C.
std::size_t firstNonZeroReservedByte(const RawMapping& raw) {
    for (auto [from, to] : kReserved)
        for (std::size_t i = from; i < to; ++i)
            if (raw.bytes()[i] != std::byte{0}) return i;
    return 0;
}

// Holds only until the next descriptor is opened, which may be given the same number, so callers
// ask straight after the call that should have closed it.
bool isClosed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

int dupCloexec(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

std::size_t entriesIn(const std::string& dir) {
    std::size_t n = 0;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++n;
    closedir(d);
    return n;
}

// region stands before raw because members are initialised in the order they are declared, and raw
// needs the descriptor of a region that exists.
struct LiveRing {
    std::unique_ptr<Region> region = Region::createOwner();
    RawMapping raw{region->backingFD()};

    // Ring sample i holds the value i, so every copied value names the index it came from.
    explicit LiveRing(uint64_t cursor) {
        for (std::size_t i = 0; i < Region::fftSpscSize; ++i) raw.setRing(i, float(i));
        raw.put<uint64_t>(Off::fftWriteCursor, cursor);
        // A new region starts with the silent flag at 1, and a silent region reads as zeros
        // whatever the ring holds, so the flag has to be cleared by hand here.
        raw.put<uint32_t>(Off::fftSilentFlag, 0);
    }
};

} // namespace

// Both ways of creating a region must give the same bytes. The expected image is compared in full,
// so a stray byte between the known fields fails as well.
TEST(SharedTelemetryRegion, aNewRegionHoldsTheHeaderAndNeutralValuesAndIsPrivateAndCloseOnExec) {
    std::string dir = (std::filesystem::temp_directory_path() / "tavrix-shm-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    // Magic, version 2, min gain 1.0, silent flag 1 and 48,000 Hz; every other byte zero.
    std::vector<std::byte> expected(Region::regionSize);
    const auto set = [&](std::size_t offset, auto v) { std::memcpy(expected.data() + offset, &v, sizeof v); };
    set(Off::magic, uint64_t(0x5441565249580001));
    set(Off::formatVersion, uint32_t(2));
    set(Off::minGain, 1.0f);
    set(Off::fftSilentFlag, uint32_t(1));
    set(Off::sampleRate, 48000.0);

    struct Case {
        const char* name;
        std::unique_ptr<Region> region;
        bool sealed;
    };
    Case cases[] = {{"memfd", Region::createOwner(), true},
                    {"unlinked temporary file", Region::createOwnerInDirectory(dir), false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.region, nullptr);
        const int fd = c.region->backingFD();
        RawMapping raw(fd);
        std::size_t firstDifference = 0;
        while (firstDifference < Region::regionSize && raw.bytes()[firstDifference] == expected[firstDifference])
            ++firstDifference;
        EXPECT_EQ(firstDifference, Region::regionSize) << "first differing byte";

        struct stat st {};
        ASSERT_EQ(fstat(fd, &st), 0);
        EXPECT_EQ(st.st_size, off_t(Region::regionSize));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
        EXPECT_EQ(c.region->peekStereoMeterSnapshot(), Reading{});
        EXPECT_EQ(c.region->sampleRate(), 48000.0);
        EXPECT_FALSE(c.region->hasLiveSpectrumData());
        EXPECT_EQ(c.region->spectrumWriteCursor(), 0u);
        if (c.sealed) {
            // The size is fixed in both directions, because touching a mapped page past the end of
            // a shrunken file raises SIGBUS. F_SEAL_SEAL closes the set of seals, so no holder of
            // the descriptor can add a write seal later.
            EXPECT_EQ(fcntl(fd, F_GET_SEALS), F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
            for (off_t size : {off_t(4096), off_t(0), off_t(2 * Region::regionSize)})
                EXPECT_NE(ftruncate(fd, size), 0) << size;
            EXPECT_EQ(fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE), -1) << "sealing is closed";
        }
    }
    // Both regions are still alive here, so an empty folder shows that the name goes away at
    // creation and not with the region.
    EXPECT_EQ(entriesIn(dir), 0u) << "the temporary file keeps no name";
    rmdir(dir.c_str());
}

// attachClient takes over the descriptor whatever the outcome: it is closed after a refusal as
// well as after success. An accepted client works from its mapping alone.
TEST(SharedTelemetryRegion, attachingRefusesWrongFilesClosesEveryDescriptorAndSharesTheOwnersMemory) {
    struct Case {
        const char* name;
        off_t size;
        uint64_t magic;
        uint32_t version;
    };
    const Case cases[] = {{"a 4,096-byte file", 4096, Region::magic, 2},
                          {"a version-1 region", off_t(Region::regionSize), Region::magic, 1},
                          {"a wrong magic", off_t(Region::regionSize), Region::magic ^ 1, 2},
                          {"an empty file", 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = memfd_create("attach-test", MFD_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, c.size), 0);
        // Magic and version fill the first 12 bytes. Writing them to the empty file would make it
        // 12 bytes long and lose that case.
        if (c.size >= 12) {
            ASSERT_EQ(pwrite(fd, &c.magic, 8, 0), 8);
            ASSERT_EQ(pwrite(fd, &c.version, 4, 8), 4);
        }
        EXPECT_EQ(Region::attachClient(fd), nullptr);
        EXPECT_TRUE(isClosed(fd));
    }
    EXPECT_EQ(Region::attachClient(-1), nullptr);

    auto owner = Region::createOwner();
    ASSERT_NE(owner, nullptr);
    const int dup = dupCloexec(owner->backingFD());
    auto client = Region::attachClient(dup);
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(isClosed(dup));
    EXPECT_EQ(client->backingFD(), -1);
    owner->setSlotTopologyGeneration(7);
    owner->setSampleRate(96000);
    EXPECT_EQ(client->slotTopologyGeneration(), 7u);
    EXPECT_EQ(client->sampleRate(), 96000.0);
}

// The copy starts at (cursor - 4096) modulo 16,384. With cursor 20,000 that is 15,904, and 480
// samples later the ring ends, so position 479 holds 16,383 and position 480 holds 0. With cursor
// 1,000 the start lies below zero and wraps back to 13,288.
TEST(SharedTelemetryRegion, theSpectrumCopyTakesTheNewest4096SamplesOldestFirst) {
    struct Case {
        uint64_t cursor;
        std::size_t firstIndex; // ring index copied to position 0
        std::size_t wrapAt;     // position that takes ring index 0
    };
    // A wrapAt of 4,096 lies outside the copy and means that it does not wrap. A cursor below
    // 4,096 still gives a full copy, filled up with whatever the ring holds there.
    const Case cases[] = {{1000, 13288, 3096}, {20000, 15904, 480}, {5000, 904, 4096},
                          {4096, 0, 4096},     {0, 12288, 4096},    {12289, 8193, 4096}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cursor);
        LiveRing live(c.cursor);
        std::vector<float> out;
        ASSERT_TRUE(live.region->readLatestSpectrumSamples(out));
        ASSERT_EQ(out.size(), 4096u);
        std::size_t wrong = 0;
        for (std::size_t p = 0; p < out.size(); ++p) {
            const float expected = float(p < c.wrapAt ? c.firstIndex + p : p - c.wrapAt);
            wrong += out[p] != expected;
        }
        EXPECT_EQ(wrong, 0u) << "out[0]=" << out[0] << " out[4095]=" << out[4095];
    }
}

// The ring holds 16,384 samples and a copy 4,096, which leaves 12,288 of headroom. After an
// advance of 12,287 the next sample to be stored is still one short of the oldest copied one;
// after 12,288 it falls on it, and the copy is refused.
TEST(SharedTelemetryRegion, aCopyCountsOnlyWhenTheWriterCannotHaveReachedIt) {
    struct Case {
        const char* name;
        // Runs inside the read, after the cursor has been taken and before the copy is judged.
        std::function<void(LiveRing&)> duringCopy;
        bool valid;
    };
    const Case cases[] = {
        {"advance by 12,287", [](LiveRing& l) { l.raw.put<uint64_t>(Off::fftWriteCursor, 1000 + 12287); }, true},
        {"advance by 12,288", [](LiveRing& l) { l.raw.put<uint64_t>(Off::fftWriteCursor, 1000 + 12288); }, false},
        {"cursor set back to 0", [](LiveRing& l) { l.raw.put<uint64_t>(Off::fftWriteCursor, 0); }, false},
        {"full reset", [](LiveRing& l) { l.region->resetAll(48000); }, false},
        {"writer went silent", [](LiveRing& l) { l.region->markSpectrumSilent(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveRing live(1000);
        // Filled with -1, so the zeros expected after a refusal must have been written by the
        // read.
        std::vector<float> out(4096, -1.0f);
        int calls = 0;
        const bool ok = live.region->readLatestSpectrumSamples(out, 1, [&](int) {
            ++calls;
            c.duringCopy(live);
        });
        EXPECT_EQ(ok, c.valid);
        EXPECT_EQ(calls, 1);
        // The valid copy belongs to the cursor 1,000 taken at the start, not to the one set
        // meanwhile: oldest index 13,288, newest 999. A refused copy is cleared rather than left
        // in place.
        EXPECT_EQ(out[0], c.valid ? 13288.0f : 0.0f);
        EXPECT_EQ(out[4095], c.valid ? 999.0f : 0.0f);
    }
}

// At least one attempt is made, even for 0 or -3. After the last failed attempt the read returns
// false with zeros in out. The attempt numbers passed to the hook count from 0.
TEST(SharedTelemetryRegion, attemptsRetryUntilOneHoldsAndSilenceIsAValidZeroCopy) {
    struct Case {
        int maxAttempts;
        int failingAttempts;
        int expectedCalls;
        bool valid;
    };
    const Case cases[] = {{0, 99, 1, false}, {4, 99, 4, false}, {4, 1, 2, true}, {4, 3, 4, true}, {-3, 0, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxAttempts << " attempts, " << c.failingAttempts << " failing");
        LiveRing live(1000);
        uint64_t cursor = 1000;
        std::vector<float> out;
        int calls = 0;
        const bool ok = live.region->readLatestSpectrumSamples(out, c.maxAttempts, [&](int attempt) {
            EXPECT_EQ(attempt, calls);
            ++calls;
            // Moves the cursor by the smallest step that spoils a copy. cursor keeps its value
            // between attempts, so each failing one steps further.
            if (attempt < c.failingAttempts) live.raw.put<uint64_t>(Off::fftWriteCursor, cursor += 12288);
        });
        EXPECT_EQ(ok, c.valid);
        EXPECT_EQ(calls, c.expectedCalls);
        // A retry copies from the cursor it then finds: 13,288 + k * 12,288 modulo 16,384.
        const float oldest = float((13288 + std::size_t(c.failingAttempts) * 12288) % 16384);
        // One failing attempt gives 25,576 modulo 16,384 = 9,192, three give 50,152 modulo 16,384
        // = 1,000.
        EXPECT_EQ(out[0], c.valid ? oldest : 0.0f);
    }

    LiveRing silent(1000);
    silent.region->markSpectrumSilent();
    std::vector<float> out(10, 7.0f);
    int calls = 0;
    EXPECT_TRUE(silent.region->readLatestSpectrumSamples(out, 4, [&](int) { ++calls; }));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(out, std::vector<float>(4096, 0.0f));
}

// Storing and publishing are separate steps: storeSpectrumFrames fills the ring and returns the
// advanced cursor, and readers see the frames once publishSpectrumCursor makes it public. Several
// batches can thus appear at once. right is left plus 2, so the average of sample i is i + 1.
TEST(SharedTelemetryRegion, theWriterStoresTheChannelAverageAndPublishesTheCursor) {
    auto region = Region::createOwner();
    ASSERT_NE(region, nullptr);
    std::vector<float> left(5000), right(5000);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = float(i);
        right[i] = float(i) + 2;
    }
    left[4990] = kNaN;
    right[4991] = kInf;
    uint64_t cursor = region->storeSpectrumFrames(0, left.data(), right.data(), 3000);
    EXPECT_EQ(region->spectrumWriteCursor(), 0u) << "nothing is visible before the publish";
    cursor = region->storeSpectrumFrames(cursor, left.data() + 3000, right.data() + 3000, 2000);
    region->publishSpectrumCursor(cursor);
    EXPECT_EQ(region->spectrumWriteCursor(), 5000u);
    EXPECT_TRUE(region->hasLiveSpectrumData());

    std::vector<float> out;
    ASSERT_TRUE(region->readLatestSpectrumSamples(out));
    EXPECT_EQ(out[0], 905.0f);    // sample 904: (904 + 906) / 2
    EXPECT_EQ(out[4095], 5000.0f); // sample 4999
    // Only the bad channel is replaced, the other still counts: (0 + 4,992) / 2 = 2,496. With
    // cursor 5,000 the copy starts at sample 904, hence position 4,086.
    EXPECT_EQ(out[4990 - 904], 4992.0f / 2) << "a non-finite left sample counts as 0";
    EXPECT_EQ(out[4991 - 904], 4991.0f / 2) << "a non-finite right sample counts as 0";
}

// Peaks and activity rise to the highest value written, min gain falls to the lowest, and the clip
// flag sticks. readAndResetStereoMeter hands these over and puts neutral values back, so a value
// is reported once.
TEST(SharedTelemetryRegion, metersAccumulateUntilReadAndAReadLeavesNeutralValues) {
    struct Case {
        const char* name;
        std::function<void(Region&)> write;
        Reading expected; // outPeak, left, right, minGain, clipped, activity
    };
    const Case cases[] = {
        {"peaks keep the highest",
         [](Region& r) {
             r.raiseOutputPeaks(0.3f, 0.1f);
             r.raiseOutputPeaks(0.2f, 0.6f);
             r.raiseOutputPeaks(0.1f, 0.2f);
         },
         {0.6f, 0.3f, 0.6f, 1.0f, false, 0}},
        {"non-finite, negative and zero peaks change nothing",
         [](Region& r) {
             r.raiseOutputPeaks(0.4f, 0.4f);
             r.raiseOutputPeaks(kNaN, kInf);
             r.raiseOutputPeaks(-1.0f, 0.0f);
         },
         {0.4f, 0.4f, 0.4f, 1.0f, false, 0}},
        {"min gain 0.5 is kept against higher gains",
         [](Region& r) {
             r.lowerMinGain(0.8f);
             r.lowerMinGain(0.5f);
             r.lowerMinGain(0.9f);
             r.lowerMinGain(kNaN);
             r.lowerMinGain(-0.1f);
         },
         {0, 0, 0, 0.5f, false, 0}},
        {"a zero gain lowers, also as negative zero",
         [](Region& r) {
             r.lowerMinGain(0.5f);
             r.lowerMinGain(-0.0f);
         },
         {0, 0, 0, 0.0f, false, 0}},
        {"clip flag and bass activity",
         [](Region& r) {
             r.markClipped();
             r.raiseBassMagicActivity(0.3f);
             r.raiseBassMagicActivity(0.2f);
         },
         {0, 0, 0, 1.0f, true, 0.3f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto region = Region::createOwner();
        ASSERT_NE(region, nullptr);
        RawMapping raw(region->backingFD());
        c.write(*region);
        EXPECT_EQ(raw.get<float>(Off::outPeak), c.expected.outPeak);
        EXPECT_EQ(raw.get<float>(Off::outPeakLeft), c.expected.outPeakLeft);
        EXPECT_EQ(raw.get<float>(Off::outPeakRight), c.expected.outPeakRight);
        // Compared as bits, because -0.0f == 0.0f holds for floats and would let a stored negative
        // zero pass.
        EXPECT_EQ(raw.get<uint32_t>(Off::minGain), std::bit_cast<uint32_t>(c.expected.minGain));
        EXPECT_EQ(raw.get<uint32_t>(Off::clipped), c.expected.clipped ? 1u : 0u);
        EXPECT_EQ(raw.get<float>(Off::bassMagicActivity), c.expected.bassMagicActivity);
        EXPECT_EQ(region->peekStereoMeterSnapshot(), c.expected) << "a peek leaves the words";
        EXPECT_EQ(region->readAndResetStereoMeter(), c.expected);
        EXPECT_EQ(region->peekStereoMeterSnapshot(), Reading{});
        // Neutral is 1 and not 0 here: lowerMinGain can only bring the word down, so a reset to 0
        // would hide every later gain.
        EXPECT_EQ(raw.get<float>(Off::minGain), 1.0f);
    }
}

// Values are written straight into the memory, past the checks of the writer methods. Activity is
// held to the range 0 to 1, so 1.5 reads as 1 and -0.2 as 0; a peak keeps a finite value, even a
// negative one; NaN and infinity read as 0 in both.
TEST(SharedTelemetryRegion, readersTurnStoredOddValuesIntoSafeOnes) {
    struct Case {
        float stored;
        float activity;
        float peak;
    };
    const Case cases[] = {{1.5f, 1.0f, 1.5f}, {-0.2f, 0.0f, -0.2f}, {kNaN, 0.0f, 0.0f}, {kInf, 0.0f, 0.0f},
                          {0.25f, 0.25f, 0.25f}};
    auto region = Region::createOwner();
    ASSERT_NE(region, nullptr);
    RawMapping raw(region->backingFD());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        raw.put(Off::bassMagicActivity, c.stored);
        raw.put(Off::outPeakLeft, c.stored);
        raw.put(Off::sidecarSlotPeak + 4 * 5, c.stored);
        EXPECT_EQ(region->peekStereoMeterSnapshot().outPeakLeft, c.peak);
        EXPECT_EQ(region->peekSidecarSlotPeaks(6)[5], c.peak);
        const auto reading = region->readAndResetStereoMeter();
        EXPECT_EQ(reading.bassMagicActivity, c.activity);
        EXPECT_EQ(reading.outPeakLeft, c.peak);
        const auto taken = region->readAndResetSidecarSlotPeaks(6)[5];
        // Unlike the peek, taking the slot peaks returns the stored bits unfiltered. They are
        // compared as bits because NaN is unequal to itself.
        EXPECT_EQ(std::bit_cast<uint32_t>(taken), std::bit_cast<uint32_t>(c.stored)) << "taken as stored";
    }
}

// The two slot arrays follow the same rules, so one body runs on both through member pointers. An
// index outside 0 to 23 is ignored on writing; a count is cut to 24 on reading, and 0 or less
// gives an empty list and takes nothing.
TEST(SharedTelemetryRegion, slotPeaksAreCutTo24AndTakenOnce) {
    struct Array {
        const char* name;
        std::size_t offset;
        void (Region::*raise)(int, float) noexcept;
        std::vector<float> (Region::*take)(int);
    };
    const Array arrays[] = {{"main", Off::slotPeak, &Region::raiseSlotPeak, &Region::readAndResetSlotPeaks},
                            {"sidecar", Off::sidecarSlotPeak, &Region::raiseSidecarSlotPeak,
                             &Region::readAndResetSidecarSlotPeaks}};
    for (const auto& a : arrays) {
        SCOPED_TRACE(a.name);
        auto region = Region::createOwner();
        ASSERT_NE(region, nullptr);
        RawMapping raw(region->backingFD());
        std::vector<float> expected;
        for (int i = 0; i < 24; ++i) {
            ((*region).*a.raise)(i, float(i + 1) / 32);
            expected.push_back(float(i + 1) / 32);
        }
        EXPECT_EQ(raw.get<float>(a.offset + 4 * 23), 24.0f / 32);
        const std::vector<std::byte> before(raw.bytes(), raw.bytes() + Region::regionSize);
        ((*region).*a.raise)(-1, 0.9f);
        ((*region).*a.raise)(24, 0.9f);
        EXPECT_EQ(std::memcmp(before.data(), raw.bytes(), Region::regionSize), 0) << "slots -1 and 24 store nothing";
        EXPECT_EQ(((*region).*a.take)(0), std::vector<float>{});
        EXPECT_EQ(((*region).*a.take)(-5), std::vector<float>{});
        EXPECT_EQ(((*region).*a.take)(30), expected);
        EXPECT_EQ(((*region).*a.take)(30), std::vector<float>(24, 0.0f));
    }
}

// Rates from 8,000 to 384,000 are kept, ends included, and others become 48,000. Band deltas are
// instead clamped to the range -24 to 24, so 30 is stored as 24, but a non-finite one becomes 0:
// -infinity does not give -24.
TEST(SharedTelemetryRegion, sampleRateAndBandDeltasAreStoredWithinTheirRanges) {
    const std::pair<double, double> rates[] = {{7999, 48000},   {8000, 8000},
                                               {384000, 384000}, {384001, 48000},
                                               {44100, 44100},   {std::numeric_limits<double>::infinity(), 48000},
                                               {std::nan(""), 48000}};
    auto region = Region::createOwner();
    ASSERT_NE(region, nullptr);
    RawMapping raw(region->backingFD());
    for (auto [given, stored] : rates) {
        region->setSampleRate(given);
        EXPECT_EQ(raw.get<double>(Off::sampleRate), stored) << given;
        EXPECT_EQ(region->sampleRate(), stored) << given;
    }
    raw.put(Off::sampleRate, 1.0e6);
    EXPECT_EQ(region->sampleRate(), 48000.0) << "a stored rate out of range reads as 48,000";

    const std::pair<float, float> deltas[] = {{30, 24}, {-30, -24}, {kNaN, 0}, {-kInf, 0}, {3.5f, 3.5f}, {-24, -24}};
    for (int i = 0; i < int(std::size(deltas)); ++i) {
        region->storeDynamicBandDelta(deltas[i].first, i + 26);
        EXPECT_EQ(raw.get<float>(Off::dynamicBandDelta + 4 * std::size_t(i + 26)), deltas[i].second);
    }
    raw.put(Off::dynamicBandDelta, 99.0f);
    raw.put(Off::dynamicBandDelta + 4, kNaN);
    std::vector<float> all(3, 1.0f);
    region->readDynamicBandDeltas(all);
    ASSERT_EQ(all.size(), 32u);
    EXPECT_EQ(all[0], 24.0f);
    EXPECT_EQ(all[1], 0.0f);
    EXPECT_EQ(all[30], 3.5f);
    EXPECT_EQ(region->readDynamicBandDeltas(40), all);
    EXPECT_EQ(region->readDynamicBandDeltas(2), (std::vector<float>{24.0f, 0.0f}));
    EXPECT_EQ(region->readDynamicBandDeltas(0), std::vector<float>{});

    const std::vector<std::byte> before(raw.bytes(), raw.bytes() + Region::regionSize);
    region->storeDynamicBandDelta(5, 32);
    region->storeDynamicBandDelta(5, -1);
    EXPECT_EQ(std::memcmp(before.data(), raw.bytes(), Region::regionSize), 0) << "indexes 32 and -1 store nothing";
}

// The child inherits the owner's shared mapping through fork, so its stores reach the pages that
// the parent's client has mapped separately.
TEST(SharedTelemetryRegion, aChildProcessWritesWhatTheParentReadsThroughItsOwnMapping) {
    auto owner = Region::createOwner();
    ASSERT_NE(owner, nullptr);
    auto client = Region::attachClient(dupCloexec(owner->backingFD()));
    ASSERT_NE(client, nullptr);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        owner->raiseOutputPeaks(0.25f, 0.75f);
        owner->lowerMinGain(0.5f);
        owner->markClipped();
        owner->raiseBassMagicActivity(0.4f);
        owner->raiseSlotPeak(23, 0.125f);
        owner->raiseSidecarSlotPeak(0, 0.0625f);
        owner->storeDynamicBandDelta(-6, 31);
        owner->setSlotTopologyGeneration(41);
        owner->setSidecarSlotTopologyGeneration(42);
        owner->setSampleRate(44100);
        std::vector<float> frames(6000, 0.5f);
        owner->publishSpectrumCursor(owner->storeSpectrumFrames(0, frames.data(), frames.data(), frames.size()));
        // _exit skips the destructors, exit handlers and the rest of the gtest run, which belong
        // to the parent.
        _exit(0);
    }
    int status = 0;
    // Waiting for the child to end also orders the accesses: its stores are complete before the
    // parent reads.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(client->readAndResetStereoMeter(), (Reading{0.75f, 0.25f, 0.75f, 0.5f, true, 0.4f}));
    EXPECT_EQ(owner->peekStereoMeterSnapshot(), Reading{}) << "the reset reached the owner's mapping";
    EXPECT_EQ(client->readAndResetSlotPeaks(24)[23], 0.125f);
    EXPECT_EQ(client->readAndResetSidecarSlotPeaks(1), std::vector<float>{0.0625f});
    EXPECT_EQ(client->readDynamicBandDeltas(32)[31], -6.0f);
    EXPECT_EQ(client->slotTopologyGeneration(), 41u);
    EXPECT_EQ(client->sidecarSlotTopologyGeneration(), 42u);
    EXPECT_EQ(client->sampleRate(), 44100.0);
    std::vector<float> spectrum;
    EXPECT_TRUE(client->readLatestSpectrumSamples(spectrum));
    EXPECT_EQ(spectrum, std::vector<float>(4096, 0.5f));

    RawMapping raw(owner->backingFD());
    // Runs last, after writers and resets have touched their fields, to show that none of them
    // spilled into a reserved span.
    EXPECT_EQ(firstNonZeroReservedByte(raw), 0u);
}
