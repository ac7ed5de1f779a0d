// The real engine behind the real processor: nothing on the audio thread touches the heap or
// takes a lock, control changes survive a new preparation, and bypass keeps the timing.
#include "Varnel12Dsp.h"
#include "recording_dsp.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdlib>
#include <limits>

// The sanitizers bring their own malloc and lock interceptors, which the replacements below
// would bypass; under them these counters are left out and the sanitizers do the checking.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define QMX_SANITIZED 1
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        #define QMX_SANITIZED 1
    #endif
#endif
#ifndef QMX_SANITIZED
    #define QMX_SANITIZED 0
#endif

namespace
{
// Counted on the thread that arms the count only: the framework's timer thread may allocate
// at any time, but never on the host's audio thread.
thread_local bool counting = false;
thread_local long allocations = 0;
thread_local long locks = 0;

class AudioThreadCount
{
public:
    AudioThreadCount()
    {
        allocations = locks = 0;
        counting = true;
    }
    ~AudioThreadCount() { counting = false; }

    AudioThreadCount (const AudioThreadCount&) = delete;
    AudioThreadCount& operator= (const AudioThreadCount&) = delete;
};

[[maybe_unused]] void countAllocation() noexcept
{
    if (counting)
        ++allocations;
}
} // namespace

#if ! QMX_SANITIZED
// The C library's own entry points, which the replacements below forward to. Every heap
// request of the process (operator new included) goes through these replacements.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" int qmxRealMutexLock (pthread_mutex_t*);
__asm__ (".symver qmxRealMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");

extern "C" void* malloc (size_t size) noexcept
{
    countAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (size_t count, size_t size) noexcept
{
    countAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, size_t size) noexcept
{
    countAllocation();
    return __libc_realloc (p, size);
}

extern "C" void* aligned_alloc (size_t alignment, size_t size) noexcept
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    if (counting)
        ++locks;
    return qmxRealMutexLock (mutex);
}
#endif

namespace
{
QMX::Varnel12Dsp& engineOf (QMX::BaseProcessor& processor)
{
    return dynamic_cast<QMX::Varnel12Dsp&> (*processor.dsp);
}

void setPlain (QMX::BaseProcessor& processor, int index, float plainValue)
{
    auto& parameter = processor.parameterAt (index);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}
} // namespace

TEST (EngineInProcessor, CountersSeeAllocationsAndLocks)
{
    if (QMX_SANITIZED)
        GTEST_SKIP() << "the sanitizers' own allocator replaces the counters here";
    AudioThreadCount count;
    void* volatile p = std::malloc (32);
    std::free (p);
    std::mutex mutex;
    mutex.lock();
    mutex.unlock();
    EXPECT_GE (allocations, 1);
    EXPECT_GE (locks, 1);
}

// Every kind of block the audio thread runs: float and double, control changes of every kind
// (designs, the tube switch), power off, host bypass.
TEST (EngineInProcessor, AudioThreadNeitherAllocatesNorLocks)
{
    if (QMX_SANITIZED)
        GTEST_SKIP() << "the sanitizers' own allocator replaces the counters here";
    auto processor = makeProcessor();
    processor->setPlayConfigDetails (2, 2, 48000.0, 512);
    processor->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> floats (2, 512);
    juce::AudioBuffer<double> doubles (2, 512);
    juce::MidiBuffer midi;
    const auto fill = [] (auto& buffer, int block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, (float) (0.3 * std::sin (0.05 * (block * 512 + i) + c)));
    };

    struct Change
    {
        int index;
        float plainValue;
    };
    const Change changes[] = { { 6, 0.9f }, { 7, 0.1f }, { 8, 0.8f }, { 9, 0.2f }, { 10, 0.7f },
                               { 2, 0.0f }, { 3, 2.0f }, { 4, 0.0f }, { 1, 0.0f }, { 5, 0.5f }, { 0, 0.0f } };

    long totalAllocations = 0, totalLocks = 0;
    int block = 0;
    for (const auto& change : changes)
    {
        setPlain (*processor, change.index, change.plainValue);
        for (int repeat = 0; repeat < 20; ++repeat, ++block)
        {
            fill (floats, block);
            fill (doubles, block);
            AudioThreadCount count;
            processor->processBlock (floats, midi);
            processor->processBlock (doubles, midi);
            processor->processBlockBypassed (floats, midi);
            processor->processBlockBypassed (doubles, midi);
            totalAllocations += allocations;
            totalLocks += locks;
        }
    }

    EXPECT_EQ (totalAllocations, 0);
    EXPECT_EQ (totalLocks, 0);
    EXPECT_EQ (engineOf (*processor).activeTubeRow, 4) << "the tube switch ran during the count";
}

TEST (EngineInProcessor, NewRateResetsTheEngineAndTheProcessorResendsEveryParameter)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 256);
    setPlain (*processor, 6, 0.8f);
    setPlain (*processor, 3, 1.0f);
    processSilentBlock (*processor, 256);

    auto& engine = engineOf (*processor);
    EXPECT_EQ (engine.bassValue, 0.8f);

    processor->prepareToPlay (96000.0, 256);
    EXPECT_EQ (engine.bassValue, 0.5f);
    EXPECT_EQ (engine.tubeType, 0);
    EXPECT_EQ (engine.oversampling, 2);

    processSilentBlock (*processor, 256);
    EXPECT_EQ (engine.bassValue, 0.8f);
    EXPECT_EQ (engine.tubeType, 1);
}

// A host prepares again before an export, with another block size, or at a rate one rounding
// step away. The processor and the engine agree that nothing changed: the engine keeps the
// user's settings, nothing is resent (a resent Tube would mute for a tube switch), and the
// output sounds from the first block.
TEST (EngineInProcessor, PreparingAgainAtTheSameRateSoundsFromTheFirstBlock)
{
    const std::pair<double, int> preparations[] = { { 48000.0, 8192 },
                                                     { 48000.0 * (1.0 + std::numeric_limits<double>::epsilon()), 256 } };
    for (const auto& [rate, block] : preparations)
    {
        auto processor = makeProcessor();
        processor->prepareToPlay (48000.0, 256);
        setPlain (*processor, 6, 0.8f);
        setPlain (*processor, 3, 2.0f);
        for (int i = 0; i < 120; ++i)
            processSilentBlock (*processor, 256);

        processor->prepareToPlay (rate, block);
        juce::AudioBuffer<float> buffer (2, 256);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, (float) (0.3 * std::sin (0.13 * i)));
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);

        auto& engine = engineOf (*processor);
        EXPECT_EQ (engine.bassValue, 0.8f) << block;
        EXPECT_EQ (engine.tubeType, 2) << block;
        EXPECT_GT (buffer.getMagnitude (0, 64, 192), 0.05f) << block;
    }
}

TEST (EngineInProcessor, HostBypassDelaysByTheReportedLatency)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (44100.0, 128);
    ASSERT_EQ (processor->getLatencySamples(), 32);

    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 128; ++i)
            buffer.setSample (c, i, (float) (i + 1 + 1000 * c));

    processor->processBlockBypassed (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (buffer.getSample (c, i), i < 32 ? 0.0f : (float) (i - 31 + 1000 * c)) << c << " " << i;
}
