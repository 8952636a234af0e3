/*
 * Keeps meters, band deltas and a spectrum ring in one block of memory with a fixed layout, which
 * another process can map as well. The creating functions lay out and reset a new block, while
 * `attachClient` checks an existing one and leaves its contents alone. Peaks and the lowest gain
 * gather in single words until a reader exchanges them for their neutral value. Spectrum samples
 * go through a ring: the writer stores them, then publishes the cursor, and the reader copies
 * first and checks afterwards whether the copy was overtaken. Access is by atomic words without a
 * lock, so several words read together need not come from the same moment.
 */
#include "TavrixShared/Protocol/SharedTelemetryRegion.hpp"

#include "TavrixShared/Services/AppIdentity.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix {

namespace {

using Self = SharedTelemetryRegion;
using Off = SharedTelemetryRegion::Offset;

// The words are shared with another process, so an atomic that fell back to a lock would
// protect nothing; and the layout is little-endian by definition.
static_assert(std::atomic_ref<uint32_t>::is_always_lock_free);
static_assert(std::atomic_ref<uint64_t>::is_always_lock_free);
static_assert(std::endian::native == std::endian::little);

// `std::atomic_ref` requires aligned objects. A mapping starts on a page boundary, so an aligned
// offset is enough to make the address aligned.
constexpr bool aligned32(std::size_t offset) { return offset % std::atomic_ref<uint32_t>::required_alignment == 0; }
constexpr bool aligned64(std::size_t offset) { return offset % std::atomic_ref<uint64_t>::required_alignment == 0; }
static_assert(aligned64(Off::magic) && aligned32(Off::formatVersion));
static_assert(aligned32(Off::outPeak) && aligned32(Off::minGain) && aligned32(Off::clipped) &&
              aligned32(Off::fftSilentFlag));
static_assert(aligned64(Off::fftWriteCursor) && aligned64(Off::sampleRate) &&
              aligned64(Off::slotTopologyGeneration) && aligned64(Off::sidecarSlotTopologyGeneration));
static_assert(aligned32(Off::slotPeak) && aligned32(Off::sidecarSlotPeak) && aligned32(Off::dynamicBandDelta) &&
              aligned32(Off::fftRing));
static_assert(aligned32(Off::outPeakLeft) && aligned32(Off::outPeakRight) && aligned32(Off::bassMagicActivity));
// The checks from here on pin the layout: each array must end before or exactly where the next
// item starts. Moving an offset or enlarging an array without the rest stops the build instead of
// letting two items overlap.
static_assert(Off::slotPeak + 4 * Self::maxMixerSlots <= Off::slotTopologyGeneration);
static_assert(Off::fftRing + 4 * Self::fftSpscSize == Off::outPeakLeft);
static_assert(Off::dynamicBandDelta + 4 * Self::maxDynamicBands == 0x101C0);
static_assert(Off::sidecarSlotPeak + 4 * Self::maxMixerSlots == Off::sidecarSlotTopologyGeneration);
static_assert(Off::sidecarSlotTopologyGeneration + 8 <= Self::regionSize && Self::regionSize == 0x14000);
// With a power of two as size, `cursor & mask` equals the remainder of the division, so the cursor
// can count on without being wrapped itself.
static_assert(Self::fftSpscMask + 1 == Self::fftSpscSize && std::has_single_bit(Self::fftSpscSize));

constexpr int kMaxNameAttempts = 8;
// A bounded loop keeps the audio thread's time bounded; a peak lost to a fifth collision in a
// row is one meter frame slightly low.
constexpr int kMaxCASAttempts = 4;
// The writer overwrites the oldest copied sample only after this many further samples.
constexpr uint64_t kOverwriteDistance = Self::fftSpscSize - Self::fftRingSize;
// Stands in for any rate that `usableSampleRate` refuses, both when storing and when reading.
constexpr double kDefaultSampleRate = 48000;
constexpr float kMaxBandDeltaDB = 24;
constexpr float kFloatMax = std::numeric_limits<float>::max();

using Word32 = std::atomic_ref<uint32_t>;
using Word64 = std::atomic_ref<uint64_t>;

uint32_t bitsOf(float v) noexcept TAVRIX_NONBLOCKING { return std::bit_cast<uint32_t>(v); }
float floatOf(uint32_t bits) { return std::bit_cast<float>(bits); }
// One NaN would spread through every later sum, so non-finite samples and readings become silence
// here.
float finiteOrZero(float v) noexcept TAVRIX_NONBLOCKING { return std::isfinite(v) ? v : 0.0f; }
// Tests for finite first, because `std::clamp` hands NaN through: 1.7 gives 1, -0.2 gives 0 and
// NaN gives 0.
float clampedActivity(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
float clampedDelta(float v) noexcept TAVRIX_NONBLOCKING {
    return std::isfinite(v) ? std::clamp(v, -kMaxBandDeltaDB, kMaxBandDeltaDB) : 0.0f;
}
// NaN fails both comparisons and is refused along with rates outside 8,000 to 384,000.
bool usableSampleRate(double hz) { return hz >= 8000 && hz <= 384000; }

// For non-negative Floats the order of the bit patterns is the order of the values, so both
// extremes compare the words as integers.
void raiseBits(uint32_t* word, float v) noexcept TAVRIX_NONBLOCKING {
    // Written as a negated range so that NaN, which fails every comparison, is dropped together
    // with zero, negative values and infinity. The integer comparison below relies on that.
    if (!(v > 0 && v <= kFloatMax)) return;
    const uint32_t next = bitsOf(v);
    Word32 w(*word);
    uint32_t current = w.load(std::memory_order_relaxed);
    // A failed exchange reloads `current`, so the loop also ends when another thread has stored
    // something at least as high. With 0.5 (0x3F000000) in the word, 1.0 (0x3F800000) replaces it
    // and 0.25 (0x3E800000) leaves it alone.
    for (int attempt = 0; attempt < kMaxCASAttempts && current < next; ++attempt) {
        if (w.compare_exchange_strong(current, next, std::memory_order_relaxed)) return;
    }
}

void lowerBits(uint32_t* word, float v) noexcept TAVRIX_NONBLOCKING {
    // Unlike `raiseBits` this accepts zero, since a gain of 0 is a valid minimum; NaN, negative
    // values and infinity change nothing.
    if (!(v >= 0 && v <= kFloatMax)) return;
    const uint32_t next = v == 0 ? 0u : bitsOf(v); // -0 would compare above every positive gain
    Word32 w(*word);
    uint32_t current = w.load(std::memory_order_relaxed);
    for (int attempt = 0; attempt < kMaxCASAttempts && current > next; ++attempt) {
        if (w.compare_exchange_strong(current, next, std::memory_order_relaxed)) return;
    }
}

// Reads and resets in one exchange. With a load followed by a store, a peak raised between the two
// would be wiped out unread.
float takeFloat(uint32_t* word, float neutral) { return floatOf(Word32(*word).exchange(bitsOf(neutral))); }
float loadFloat(uint32_t* word) { return floatOf(Word32(*word).load()); }
void storeFloat(uint32_t* word, float v) { Word32(*word).store(bitsOf(v)); }

// Takes and clears the first `count` slots, at most `maxMixerSlots`; a count below 1 gives an
// empty vector and clears nothing. Slots beyond `count` keep their peaks.
std::vector<float> takeSlots(uint32_t* words, int count) {
    if (count < 1) return {};
    std::vector<float> out(std::min<std::size_t>(std::size_t(count), Self::maxMixerSlots));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = takeFloat(words + i, 0.0f);
    return out;
}

// Same limits as `takeSlots`, but the words stay as they are, so the peaks remain for the reader
// that resets them.
std::vector<float> peekSlots(uint32_t* words, int count) {
    if (count < 1) return {};
    std::vector<float> out(std::min<std::size_t>(std::size_t(count), Self::maxMixerSlots));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = finiteOrZero(loadFloat(words + i));
    return out;
}

void zeroSlots(uint32_t* words) {
    for (std::size_t i = 0; i < Self::maxMixerSlots; ++i) Word32(words[i]).store(0);
}

// The ring races with the writer by design and the cursor check afterwards decides whether a
// copy counts; relaxed atomic accesses keep that race defined.
void copyRing(uint32_t* ring, std::size_t from, std::size_t count, float* out) {
    for (std::size_t i = 0; i < count; ++i) out[i] = floatOf(Word32(ring[from + i]).load(std::memory_order_relaxed));
}

// An unset and an empty TMPDIR both lead to /tmp.
std::string temporaryDirectory() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

std::string shmFileName(uint64_t random) {
    // A 64-bit value has at most 16 hex digits. `std::to_chars` writes no terminator, so the
    // string is built from the range up to `end`; 255 gives "ff", without leading zeros.
    char hex[17];
    const auto end = std::to_chars(hex, hex + sizeof hex, random, 16).ptr;
    return std::string(AppIdentity::shmFilePrefix) + "." + std::to_string(getpid()) + "." + std::string(hex, end);
}

} // namespace

// Takes over the mapping and the descriptor, -1 meaning none. The address of each word is worked
// out once here, so the audio thread's methods only follow a pointer.
SharedTelemetryRegion::SharedTelemetryRegion(std::byte* base, int backingFD)
    : basePtr_(base), backingFD_(backingFD), outPeakBitsPtr_(at<uint32_t>(Offset::outPeak)),
      outPeakLeftBitsPtr_(at<uint32_t>(Offset::outPeakLeft)), outPeakRightBitsPtr_(at<uint32_t>(Offset::outPeakRight)),
      minGainBitsPtr_(at<uint32_t>(Offset::minGain)), clippedPtr_(at<uint32_t>(Offset::clipped)),
      fftSilentFlagPtr_(at<uint32_t>(Offset::fftSilentFlag)), fftWriteCursorPtr_(at<uint64_t>(Offset::fftWriteCursor)),
      sampleRateBitsPtr_(at<uint64_t>(Offset::sampleRate)),
      slotTopologyGenerationPtr_(at<uint64_t>(Offset::slotTopologyGeneration)),
      sidecarSlotTopologyGenerationPtr_(at<uint64_t>(Offset::sidecarSlotTopologyGeneration)),
      slotPeakBitsPtr_(at<uint32_t>(Offset::slotPeak)), sidecarSlotPeakBitsPtr_(at<uint32_t>(Offset::sidecarSlotPeak)),
      bassMagicActivityBitsPtr_(at<uint32_t>(Offset::bassMagicActivity)),
      dynamicBandDeltaBitsPtr_(at<uint32_t>(Offset::dynamicBandDelta)), fftRingBitsPtr_(at<uint32_t>(Offset::fftRing)) {}

// No reader or writer may still be using the region, since every stored pointer leads into the
// mapping released here.
SharedTelemetryRegion::~SharedTelemetryRegion() {
    munmap(basePtr_, regionSize);
    if (backingFD_ >= 0) {
        close(backingFD_);
        backingFD_ = -1;
    }
}

// Owns `fd` from the call on: it is closed if mapping fails and otherwise belongs to the region. A
// negative `fd` gives anonymous memory without a file behind it.
std::unique_ptr<SharedTelemetryRegion> SharedTelemetryRegion::mapNewRegion(int fd) {
    const int flags = fd >= 0 ? MAP_SHARED : MAP_PRIVATE | MAP_ANONYMOUS;
    void* base = mmap(nullptr, Self::regionSize, PROT_READ | PROT_WRITE, flags, fd, 0);
    if (base == MAP_FAILED) {
        if (fd >= 0) close(fd);
        return nullptr;
    }
    auto* bytes = static_cast<std::byte*>(base);
    // Clears everything behind the version word; the two header values are written separately
    // below.
    std::memset(bytes + Off::formatVersion + 4, 0, Self::regionSize - Off::formatVersion - 4);
    Word64(*reinterpret_cast<uint64_t*>(bytes + Off::magic)).store(Self::magic);
    Word32(*reinterpret_cast<uint32_t*>(bytes + Off::formatVersion)).store(Self::formatVersion);
    std::unique_ptr<Self> region(new Self(bytes, fd));
    // All-zero memory is not yet the neutral state: the lowest gain must be 1, the spectrum must
    // be marked silent and the sample rate must be usable.
    region->resetAll(kDefaultSampleRate);
    return region;
}

// Falls back to an unlinked temporary file only when `memfd_create` itself fails; a later failure
// gives null. The order matters: the size is set before the seals, because the grow seal forbids
// changing it afterwards, and sealing needs the flag given at creation.
std::unique_ptr<SharedTelemetryRegion> SharedTelemetryRegion::createOwner() {
    const int fd = memfd_create(std::string(AppIdentity::shmFilePrefix).c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return createOwnerInDirectory(temporaryDirectory());
    // Private like the temporary file (memfd starts at 0777), and sealed so that no holder of
    // the descriptor can shrink it under the audio thread's stores.
    if (fchmod(fd, 0600) != 0 || ftruncate(fd, off_t(regionSize)) != 0 ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        close(fd);
        return nullptr;
    }
    return mapNewRegion(fd);
}

// Memory for this process alone, with the same layout and starting values, so the other methods
// work on it unchanged.
std::unique_ptr<SharedTelemetryRegion> SharedTelemetryRegion::createPrivate() { return mapNewRegion(-1); }

// Creates a file under a random name, removes the name at once and goes on with the descriptor.
// The memory then lives as long as a descriptor or mapping refers to it, and no file is left
// behind after a crash.
std::unique_ptr<SharedTelemetryRegion> SharedTelemetryRegion::createOwnerInDirectory(const std::string& directory) {
    const std::string folder = !directory.empty() && directory.back() == '/' ? directory : directory + "/";
    int fd = -1;
    for (int attempt = 0; attempt < kMaxNameAttempts && fd < 0; ++attempt) {
        uint64_t random = 0;
        // A short or failed read counts as failure; a partly filled number is not used as a name.
        if (getrandom(&random, sizeof random, 0) != ssize_t(sizeof random)) return nullptr;
        const std::string path = folder + shmFileName(random);
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Only a name already taken is worth another random number. Any other error, such as a
            // missing directory, would come back each time.
            if (errno == EEXIST) continue;
            return nullptr;
        }
        const bool private0600 = fchmod(fd, 0600) == 0;
        // `unlink` stands first in the condition so that the name is removed even when setting the
        // mode has failed.
        if (unlink(path.c_str()) != 0 || !private0600) {
            close(fd);
            return nullptr;
        }
    }
    // Reached with -1 when all eight names were taken.
    if (fd < 0) return nullptr;
    if (ftruncate(fd, off_t(regionSize)) != 0) {
        close(fd);
        return nullptr;
    }
    return mapNewRegion(fd);
}

// Takes over a non-negative `fd` and closes it on every path; the mapping stays valid without it.
// Returns null for a failed mapping or for a file that is too small or has the wrong magic or
// version.
std::unique_ptr<SharedTelemetryRegion> SharedTelemetryRegion::attachClient(int fd) {
    if (fd < 0) return nullptr;
    struct stat st {};
    // Touching a mapped page beyond the end of the file raises SIGBUS, so the size must be checked
    // before anything is read. A larger file is accepted.
    if (fstat(fd, &st) != 0 || st.st_size < off_t(regionSize)) {
        close(fd);
        return nullptr;
    }
    void* base = mmap(nullptr, regionSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (base == MAP_FAILED) return nullptr;
    auto* bytes = static_cast<std::byte*>(base);
    if (Word64(*reinterpret_cast<uint64_t*>(bytes + Offset::magic)).load() != magic ||
        Word32(*reinterpret_cast<uint32_t*>(bytes + Offset::formatVersion)).load() != formatVersion) {
        munmap(base, regionSize);
        return nullptr;
    }
    // With -1 as descriptor the destructor only unmaps.
    return std::unique_ptr<Self>(new Self(bytes, -1));
}

void SharedTelemetryRegion::resetAll(double sampleRate) {
    // Silent first, so that a reader copying meanwhile rejects its copy.
    Word32(*fftSilentFlagPtr_).store(1);
    Word64(*fftWriteCursorPtr_).store(0);
    // These words are raised or set and start from 0, while the lowest gain below is lowered and
    // starts from 1; from 0 no gain could lower it any more.
    for (uint32_t* w : {outPeakBitsPtr_, outPeakLeftBitsPtr_, outPeakRightBitsPtr_, clippedPtr_,
                        bassMagicActivityBitsPtr_})
        Word32(*w).store(0);
    storeFloat(minGainBitsPtr_, 1.0f);
    setSampleRate(sampleRate);
    zeroSlots(slotPeakBitsPtr_);
    zeroSlots(sidecarSlotPeakBitsPtr_);
    Word64(*slotTopologyGenerationPtr_).store(0);
    Word64(*sidecarSlotTopologyGenerationPtr_).store(0);
    // The silent flag set at the start stays set after the reset, until the next
    // `publishSpectrumCursor`.
    for (std::size_t i = 0; i < maxDynamicBands; ++i) Word32(dynamicBandDeltaBitsPtr_[i]).store(0);
    for (std::size_t i = 0; i < fftSpscSize; ++i)
        Word32(fftRingBitsPtr_[i]).store(0, std::memory_order_relaxed);
}

// Stores the double as its bit pattern in a 64-bit word, so a reader cannot see half of it. 44,100
// is kept, while 0 or NaN is stored as 48,000.
void SharedTelemetryRegion::setSampleRate(double sampleRate) {
    Word64(*sampleRateBitsPtr_).store(std::bit_cast<uint64_t>(usableSampleRate(sampleRate) ? sampleRate
                                                                                           : kDefaultSampleRate));
}

// Changes the number alone; the peaks stay until `resetSlotPeaks` or a reading clears them.
void SharedTelemetryRegion::setSlotTopologyGeneration(uint64_t generation) {
    Word64(*slotTopologyGenerationPtr_).store(generation);
}

void SharedTelemetryRegion::setSidecarSlotTopologyGeneration(uint64_t generation) {
    Word64(*sidecarSlotTopologyGenerationPtr_).store(generation);
}

void SharedTelemetryRegion::resetSlotPeaks() { zeroSlots(slotPeakBitsPtr_); }
void SharedTelemetryRegion::resetSidecarSlotPeaks() { zeroSlots(sidecarSlotPeakBitsPtr_); }

// Raises both sides and the louder of them: 0.3 and 0.7 offer 0.7 to the common peak. These are
// three separate updates, so a reader may briefly see one without the others.
void SharedTelemetryRegion::raiseOutputPeaks(float peakLeft, float peakRight) noexcept TAVRIX_NONBLOCKING {
    raiseBits(outPeakLeftBitsPtr_, peakLeft);
    raiseBits(outPeakRightBitsPtr_, peakRight);
    raiseBits(outPeakBitsPtr_, peakLeft > peakRight ? peakLeft : peakRight);
}

void SharedTelemetryRegion::lowerMinGain(float gain) noexcept TAVRIX_NONBLOCKING { lowerBits(minGainBitsPtr_, gain); }

// Stays set until a meter reading or a reset clears it, so a single clipped cycle is not missed
// between two readings.
void SharedTelemetryRegion::markClipped() noexcept TAVRIX_NONBLOCKING {
    Word32(*clippedPtr_).store(1, std::memory_order_relaxed);
}

void SharedTelemetryRegion::raiseBassMagicActivity(float activity) noexcept TAVRIX_NONBLOCKING {
    raiseBits(bassMagicActivityBitsPtr_, activity);
}

// An index outside the table is ignored, as the word it would reach belongs to other data.
void SharedTelemetryRegion::raiseSlotPeak(int slot, float peak) noexcept TAVRIX_NONBLOCKING {
    if (slot >= 0 && std::size_t(slot) < maxMixerSlots) raiseBits(slotPeakBitsPtr_ + slot, peak);
}

void SharedTelemetryRegion::raiseSidecarSlotPeak(int slot, float peak) noexcept TAVRIX_NONBLOCKING {
    if (slot >= 0 && std::size_t(slot) < maxMixerSlots) raiseBits(sidecarSlotPeakBitsPtr_ + slot, peak);
}

// The newest value replaces the previous one, unlike the peaks. It is limited to 24 dB either way:
// 30 is stored as 24, and NaN as 0.
void SharedTelemetryRegion::storeDynamicBandDelta(float deltaDB, int index) noexcept TAVRIX_NONBLOCKING {
    if (index < 0 || std::size_t(index) >= maxDynamicBands) return;
    Word32(dynamicBandDeltaBitsPtr_[index]).store(bitsOf(clampedDelta(deltaDB)), std::memory_order_relaxed);
}

// Writes the mean of both channels, so 0.4 and 0.2 give 0.3. The cursor counts samples and is
// masked only for the index: 16,384 lands on index 0 again. The shared cursor is not moved here;
// the returned value is the one to hand to `publishSpectrumCursor`.
uint64_t SharedTelemetryRegion::storeSpectrumFrames(uint64_t cursor, const float* left, const float* right,
                                                    std::size_t frames) noexcept TAVRIX_NONBLOCKING {
    for (std::size_t i = 0; i < frames; ++i, ++cursor) {
        const float mid = (finiteOrZero(left[i]) + finiteOrZero(right[i])) * 0.5f;
        Word32(fftRingBitsPtr_[cursor & fftSpscMask]).store(bitsOf(mid), std::memory_order_relaxed);
    }
    return cursor;
}

void SharedTelemetryRegion::publishSpectrumCursor(uint64_t cursor) noexcept TAVRIX_NONBLOCKING {
    // The release order makes the samples stored before visible to a reader that sees this cursor.
    // The flag is cleared after it, so a reader that finds the spectrum live through this store
    // also finds the cursor.
    Word64(*fftWriteCursorPtr_).store(cursor, std::memory_order_release);
    Word32(*fftSilentFlagPtr_).store(0, std::memory_order_release);
    // Keeps the next cycle's sample stores behind this publish: a reader whose copy saw one of
    // them then sees at least this cursor (pairs with the reader's acquire fence).
    std::atomic_thread_fence(std::memory_order_release);
}

// Leaves cursor and ring untouched; the flag alone makes readers return zeros, and the next
// publish ends the silence.
void SharedTelemetryRegion::markSpectrumSilent() noexcept TAVRIX_NONBLOCKING {
    Word32(*fftSilentFlagPtr_).store(1, std::memory_order_release);
}

double SharedTelemetryRegion::sampleRate() const {
    const double hz = std::bit_cast<double>(Word64(*sampleRateBitsPtr_).load());
    // Checked again on reading because another process can map these words writable, so
    // `setSampleRate` need not have been the last to store here.
    return usableSampleRate(hz) ? hz : kDefaultSampleRate;
}

// Says whether the spectrum is marked live at this moment; `readLatestSpectrumSamples` tests the
// flag itself, before and after its copy.
bool SharedTelemetryRegion::hasLiveSpectrumData() const { return Word32(*fftSilentFlagPtr_).load() == 0; }
uint64_t SharedTelemetryRegion::spectrumWriteCursor() const { return Word64(*fftWriteCursorPtr_).load(); }
uint64_t SharedTelemetryRegion::slotTopologyGeneration() const { return Word64(*slotTopologyGenerationPtr_).load(); }
uint64_t SharedTelemetryRegion::sidecarSlotTopologyGeneration() const {
    return Word64(*sidecarSlotTopologyGenerationPtr_).load();
}

// The reading starts a new interval for these slots, so with two readers each peak would reach
// only one of them.
std::vector<float> SharedTelemetryRegion::readAndResetSlotPeaks(int count) { return takeSlots(slotPeakBitsPtr_, count); }
std::vector<float> SharedTelemetryRegion::readAndResetSidecarSlotPeaks(int count) {
    return takeSlots(sidecarSlotPeakBitsPtr_, count);
}
std::vector<float> SharedTelemetryRegion::peekSlotPeaks(int count) const { return peekSlots(slotPeakBitsPtr_, count); }
std::vector<float> SharedTelemetryRegion::peekSidecarSlotPeaks(int count) const {
    return peekSlots(sidecarSlotPeakBitsPtr_, count);
}

// Takes each word with its own exchange and leaves the neutral value behind: 0 for the peaks, the
// clip flag and the activity, 1 for the lowest gain. An update arriving meanwhile is counted in
// this reading or in the next.
SharedTelemetryRegion::StereoMeterReading SharedTelemetryRegion::readAndResetStereoMeter() {
    StereoMeterReading r;
    r.outPeak = finiteOrZero(takeFloat(outPeakBitsPtr_, 0.0f));
    r.outPeakLeft = finiteOrZero(takeFloat(outPeakLeftBitsPtr_, 0.0f));
    r.outPeakRight = finiteOrZero(takeFloat(outPeakRightBitsPtr_, 0.0f));
    r.minGain = takeFloat(minGainBitsPtr_, 1.0f);
    r.clipped = Word32(*clippedPtr_).exchange(0) != 0;
    r.bassMagicActivity = clampedActivity(takeFloat(bassMagicActivityBitsPtr_, 0.0f));
    return r;
}

// Loads without resetting, so it does not shorten the interval of a caller of
// `readAndResetStereoMeter`.
SharedTelemetryRegion::StereoMeterReading SharedTelemetryRegion::peekStereoMeterSnapshot() const {
    StereoMeterReading r;
    r.outPeak = loadFloat(outPeakBitsPtr_);
    r.outPeakLeft = finiteOrZero(loadFloat(outPeakLeftBitsPtr_));
    r.outPeakRight = finiteOrZero(loadFloat(outPeakRightBitsPtr_));
    r.minGain = loadFloat(minGainBitsPtr_);
    r.clipped = Word32(*clippedPtr_).load() != 0;
    r.bassMagicActivity = clampedActivity(loadFloat(bassMagicActivityBitsPtr_));
    return r;
}

SharedTelemetryRegion::MeterReading SharedTelemetryRegion::readAndResetMeter() {
    MeterReading r;
    r.outPeak = takeFloat(outPeakBitsPtr_, 0.0f);
    // The two sides are taken and dropped so that they begin a new interval together with the
    // common peak; otherwise a later stereo reading would report an old side peak.
    takeFloat(outPeakLeftBitsPtr_, 0.0f);
    takeFloat(outPeakRightBitsPtr_, 0.0f);
    r.minGain = takeFloat(minGainBitsPtr_, 1.0f);
    r.clipped = Word32(*clippedPtr_).exchange(0) != 0;
    return r;
}

SharedTelemetryRegion::MeterReading SharedTelemetryRegion::peekMeterSnapshot() const {
    return {loadFloat(outPeakBitsPtr_), loadFloat(minGainBitsPtr_), Word32(*clippedPtr_).load() != 0};
}

void SharedTelemetryRegion::readDynamicBandDeltas(std::vector<float>& into) const {
    // Allocates only when the size differs, so a caller that keeps its vector can read repeatedly
    // without new memory.
    if (into.size() != maxDynamicBands) into.assign(maxDynamicBands, 0.0f);
    for (std::size_t i = 0; i < maxDynamicBands; ++i) into[i] = clampedDelta(loadFloat(dynamicBandDeltaBitsPtr_ + i));
}

// Returns the first `count` bands, limited to the table, and an empty vector for a count below 1.
std::vector<float> SharedTelemetryRegion::readDynamicBandDeltas(int count) const {
    if (count < 1) return {};
    std::vector<float> out(std::min<std::size_t>(std::size_t(count), maxDynamicBands));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = clampedDelta(loadFloat(dynamicBandDeltaBitsPtr_ + i));
    return out;
}

// Fills `into` with the newest samples and returns true; marked silence is a success too and gives
// zeros. False means that every attempt was overtaken or ended in silence, and `into` then holds
// zeros as well. At least one attempt is made, even for `maxAttempts` of 0.
bool SharedTelemetryRegion::readLatestSpectrumSamples(std::vector<float>& into, int maxAttempts,
                                                      const std::function<void(int)>& onAttemptCopied) const {
    if (into.size() != fftRingSize) into.assign(fftRingSize, 0.0f);
    Word32 silent(*fftSilentFlagPtr_);
    Word64 writeCursor(*fftWriteCursorPtr_);
    if (silent.load(std::memory_order_acquire) != 0) {
        std::fill(into.begin(), into.end(), 0.0f);
        return true;
    }
    const int attempts = std::max(1, maxAttempts);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Samples c1 - 4096 ... c1 - 1, oldest first; the span wraps when it starts past 12,288.
        const uint64_t c1 = writeCursor.load(std::memory_order_acquire);
        // Adding 12,288 is the same as subtracting 4,096 in a ring of 16,384, without going below
        // zero for a small cursor. A cursor of 5,000 starts at 904 and needs no wrap. A cursor of
        // 1,000 starts at 13,288: 3,096 samples come from the end and 1,000 from index 0.
        const std::size_t s = std::size_t((c1 + kOverwriteDistance) & fftSpscMask);
        const std::size_t head = std::min(fftSpscSize - s, fftRingSize);
        copyRing(fftRingBitsPtr_, s, head, into.data());
        copyRing(fftRingBitsPtr_, 0, fftRingSize - head, into.data() + head);
        if (onAttemptCopied) onAttemptCopied(attempt);
        // An acquire load holds back only what follows it; the fence keeps the copy's loads
        // ahead of the second cursor read.
        std::atomic_thread_fence(std::memory_order_acquire);
        const uint64_t c2 = writeCursor.load(std::memory_order_acquire);
        // From c1 = 5,000, a second cursor of 17,000 is 12,000 further and accepted, while 17,288
        // is exactly 12,288 further and refused. If a reset set the cursor back meanwhile, the
        // unsigned difference becomes huge and the copy is refused too.
        if (silent.load(std::memory_order_acquire) == 0 && c2 - c1 < kOverwriteDistance) return true;
    }
    // The last copy may mix old and new samples, so it is replaced by zeros before reporting
    // failure.
    std::fill(into.begin(), into.end(), 0.0f);
    return false;
}

} // namespace tavrix
