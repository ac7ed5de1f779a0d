// One engine behind a small interface, so that the benchmark can run this tree's engine and
// an earlier commit's side by side in one process (scripts/bench-compare builds the earlier
// one from git), and the ratio of their speeds holds on whatever machine measures it.
#pragma once

#include <cstddef>
#include <memory>

namespace bench
{
class Engine
{
public:
    virtual ~Engine() = default;

    virtual void prepare (double rate, int blockSize, int channels) = 0;
    virtual void parameterChanged (int index, float value) = 0;
    virtual void process (int numSamples, float* const* channels) = 0;
    virtual double meter() const = 0;
};

std::unique_ptr<Engine> makeCurrentEngine();

// This tree's engine held to its plain form, the one processors without AVX2 and FMA run.
std::unique_ptr<Engine> makeCurrentPlainEngine();

// Only in a benchmark built with VARNEL12_BASELINE_SOURCE.
std::unique_ptr<Engine> makeBaselineEngine();
} // namespace bench
