// The building blocks that run on the audio thread, per sample or per control change, must
// not touch the heap; and the triode section must run many times faster than real time.
#include "Varnel12Dsp.h"
#include "Varnel12Triode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <new>

namespace
{
thread_local bool countingAllocations = false;
thread_local long allocations = 0;

// Counts the heap allocations this thread makes while it is alive.
class AllocationCount
{
public:
    AllocationCount()
    {
        allocations = 0;
        countingAllocations = true;
    }
    ~AllocationCount() { countingAllocations = false; }

    AllocationCount (const AllocationCount&) = delete;
    AllocationCount& operator= (const AllocationCount&) = delete;

    long count() const { return allocations; }
};
} // namespace

void* operator new (std::size_t size)
{
    if (countingAllocations)
        ++allocations;
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}

using namespace QMX;
using namespace QMX::DSP;

TEST (RealTime, BuildingBlocksDoNotAllocate)
{
    Varnel12Dsp engine (nullptr);
    engine.prepareToPlay (44100.0, 512, 2, 2);
    const auto& steady = steadyValues();

    double checksum = 0.0;
    {
        const AllocationCount heap;

        CoefficientRecord record;
        StateVariableParameters svf;
        for (int type = 2; type <= 13; ++type)
        {
            prototype (record.data(), (PrototypeFilterType) type, 176400.0, 1000.0, 0.7, 2.0);
            prewarped (record.data(), (PrototypeFilterType) type, 176400.0, 1000.0, 0.7, 2.0);
            invert (record.data());
            toStateVariable (record.data(), svf.data());
        }

        double up[maxOversampling][interpolatorTaps], down[maxDecimatorTaps];
        designResamplingFilters (4, up, down);

        TriodeStages stages;
        stages.prepare (176400.0);
        const TubeSelection tube { 2, 1, tubeGain (1) };
        double state[2] = {}, svfState[2] = {};
        for (int n = 0; n < 1000; ++n)
        {
            const auto x = std::sin (0.01 * n);
            auto y = stages.triode1 (x, 1, tube);
            y = processStateVariable (svf.data(), svfState[0], svfState[1], y);
            y = stages.triode2 (y, tube);
            y = processRecord (record.data(), state, y);
            y = stages.outputStage (stages.triode3 (y, 1, tube), 1, tube);
            engine.meter.update (y);
            checksum += y + engine.getMeterValue (0) + steady[0][1][1][2];
        }

        EXPECT_EQ (heap.count(), 0);
    }
    EXPECT_TRUE (std::isfinite (checksum));
}

TEST (RealTime, CountsAllocationsWhenThereAreSome)
{
    const AllocationCount heap;
    auto* p = ::operator new (16); // a direct call, which the compiler may not elide
    ::operator delete (p);
    EXPECT_EQ (heap.count(), 1);
}

TEST (Benchmark, TriodeSectionRealtimeFactor)
{
    // Stereo at 44.1 kHz, four times oversampled: four stages per channel per sub-sample.
    constexpr double fs = 44100.0;
    constexpr int factor = 4, channels = 2, seconds = 10;
    TriodeStages stages;
    stages.prepare (fs * factor);
    const TubeSelection tube { 0, 1, 1.0 };

    const auto start = std::chrono::steady_clock::now();
    double checksum = 0.0;
    for (int n = 0; n < seconds * (int) fs * factor; ++n)
    {
        const auto x = (n % 401) * 0.01 - 2.0;
        for (int c = 0; c < channels; ++c)
        {
            const auto y = stages.triode2 (stages.triode1 (x, c, tube) * 0.05 - 5.0, tube);
            checksum += stages.outputStage (stages.triode3 (y * 0.01, c, tube) * 0.01, c, tube);
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const auto realtimeFactor = seconds / elapsed.count();

    std::cout << "[ benchmark ] triode section, stereo 44.1 kHz x4: realtime factor " << realtimeFactor << "\n";
    RecordProperty ("realtimeFactor", std::to_string (realtimeFactor));
    EXPECT_TRUE (std::isfinite (checksum));
    EXPECT_GT (realtimeFactor, 20.0);
}

TEST (Benchmark, ControlChangeDesignCost)
{
    // A Mid or Treble move designs one record on the audio thread; an Input move one record
    // and its state-variable form. Reported against the length of a 32-sample block at 48 kHz.
    constexpr int designs = 20000;
    CoefficientRecord record;
    StateVariableParameters svf;
    double checksum = 0.0;

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < designs; ++i)
    {
        const auto gain = 1.0 + (i % 100) * 0.03;
        prewarped (record.data(), PrototypeFilterType::Peak, 176400.0, 400.0, 0.6, gain);
        checksum += record[Coeff::b0];
        prewarped (record.data(), PrototypeFilterType::HighShelf, 176400.0, 1000.0 + i % 7000, 0.6, gain);
        toStateVariable (record.data(), svf.data());
        checksum += svf[Svf::g];
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const auto perChange = elapsed.count() / designs;
    const auto blocksPerChange = perChange / (32.0 / 48000.0);

    std::cout << "[ benchmark ] peak + shelf + state-variable design: " << perChange * 1e6
              << " us, " << blocksPerChange << " of a 32-sample block\n";
    EXPECT_TRUE (std::isfinite (checksum));
    EXPECT_LT (blocksPerChange, 0.05);
}
