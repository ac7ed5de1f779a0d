// The building blocks that run on the audio thread, per sample or per control change, must
// not touch the heap. (Their speed is measured in the benchmark.)
#include "Varnel12Dsp.h"
#include "Varnel12Triode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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
