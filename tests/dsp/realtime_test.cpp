// The building blocks that run on the audio thread, per sample or per control change, must
// not touch the heap. (Their speed is measured in the benchmark.)
#include "Varnel12Dsp.h"
#include "Varnel12Triode.h"
#include "engine_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace
{
// Per thread, so allocations that other threads make while a count is open are not counted.
thread_local bool countingAllocations = false;
thread_local long allocations = 0;

// Counts the heap allocations this thread makes while it is alive.
class AllocationCount
{
public:
    // Construction resets the count and starts counting, and destruction stops it, so only
    // allocations inside the object's scope are counted; counts do not nest.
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

// Replaces the global allocator for the whole test binary, so every new-expression comes here and
// is counted only while a count is open on this thread. A zero-size request asks malloc for one
// byte, because malloc(0) may return null, which would then throw.
void* operator new (std::size_t size)
{
    if (countingAllocations)
        ++allocations;
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Frees with std::free to match the malloc above; the sized form does the same.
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

// Every design a control change triggers and every per-sample step run inside the count, but the
// engine is prepared before the count opens, so preparation may allocate.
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
        const TriodeRun run (stages, { 2, 1, tubeGain (1) });
        double state[2] = {}, svfState[2] = {}, cathodes[3] = {};
        for (int n = 0; n < 1000; ++n)
        {
            const auto x = std::sin (0.01 * n);
            auto y = run.triode1 (x, cathodes[0]);
            y = processStateVariable (svf.data(), svfState[0], svfState[1], y);
            y = run.triode2 (y);
            y = processRecord (record.data(), state, y);
            y = run.outputStage (run.triode3 (y, cathodes[1]), cathodes[2]);
            engine.meter.update (y);
            // The checksum uses every result and is checked after the count closes.
            checksum += y + engine.getMeterValue (0) + steady[0][1][1][2];
        }

        EXPECT_EQ (heap.count(), 0);
    }
    EXPECT_TRUE (std::isfinite (checksum));
}

// Every path of the engine's processing, in both forms: gliding controls, runs of still
// ones, a tube switch, both precisions, bypass, resting in silence and waking up.
TEST (RealTime, EngineProcessingDoesNotAllocate)
{
    const engine_test::FlushDenormals flush;
    // On a processor without the wide form both entries are false, and the plain form runs twice.
    for (const bool wide : { false, QMX::DSP::processorHasWideForm() })
    {
        SCOPED_TRACE (wide ? "wide form" : "plain form");
        Varnel12Dsp engine (nullptr);
        engine.resampler.wide = wide;
        engine.prepareToPlay (48000.0, 512, 2, 2);
        // Every buffer is made before the count opens, and the blocks reuse them in place.
        auto signal = engine_test::sine (2, 512.0 / 48000.0, 48000.0, 440.0, 0.3);
        auto floats = std::vector<std::vector<float>> (2, std::vector<float> (512, 0.25f));
        double* channels[] = { signal[0].data(), signal[1].data() };
        float* floatChannels[] = { floats[0].data(), floats[1].data() };
        auto silent = engine_test::silence (2, 512.0 / 48000.0, 48000.0);
        double* silentChannels[] = { silent[0].data(), silent[1].data() };

        auto rested = false;
        {
            const AllocationCount heap;
            for (int block = 0; block < 200; ++block)
            {
                // block % 11 walks through all eleven parameter indices in turn, setting 1.0 on
                // every third block and 0.3 otherwise.
                engine.parameterChanged (block % 11, block % 3 == 0 ? 1.0f : 0.3f);
                engine.processDouble (512, channels, channels);
                engine.processFloat (512, floatChannels, floatChannels);
            }
            engine.processBypassedDouble (512, channels, channels);
            engine.processBypassedFloat (512, floatChannels, floatChannels);
            engine.parameterChanged (0, 1.0f);
            // Silence is refilled each block because processing writes its output into the same
            // buffers; up to 5000 blocks, about 53 s at 48 kHz, are allowed for the engine to
            // settle and report resting.
            for (int block = 0; block < 5000 && ! rested; ++block)
            {
                std::fill (silent[0].begin(), silent[0].end(), 0.0);
                std::fill (silent[1].begin(), silent[1].end(), 0.0);
                engine.processDouble (512, silentChannels, silentChannels);
                rested = engine.resting;
            }
            // One more silent block while resting, then a signal block, which must wake the engine
            // without allocating.
            engine.processDouble (512, silentChannels, silentChannels);
            engine.processDouble (512, channels, channels);
            EXPECT_EQ (heap.count(), 0);
        }
        EXPECT_TRUE (rested);
        EXPECT_FALSE (engine.resting) << "signal wakes it";
    }
}

// Checks the counter itself, so that a zero in the tests above cannot come from a counter that
// never counts.
TEST (RealTime, CountsAllocationsWhenThereAreSome)
{
    const AllocationCount heap;
    auto* p = ::operator new (16); // a direct call, which the compiler may not elide
    ::operator delete (p);
    EXPECT_EQ (heap.count(), 1);
}
