#include "Varnel12Dsp.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Runs `input` through the engine in blocks of `blockSize`, in place.
template <typename Sample, typename Process>
std::vector<Sample> runInPlace (std::vector<Sample> signal, int blockSize, Process process)
{
    for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
    {
        const auto n = (int) std::min ((size_t) blockSize, signal.size() - start);
        Sample* channels[] = { signal.data() + start };
        process (n, channels);
    }
    return signal;
}
} // namespace

TEST (Varnel12Dsp, ReportsThirtyTwoSamplesOfLatency)
{
    QMX::Varnel12Dsp engine (nullptr);
    EXPECT_EQ (engine.latencySamples, 32);

    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        engine.prepareToPlay (rate, 512, 2, 2);
        EXPECT_EQ (engine.latencySamples, 32);
    }
}

TEST (Varnel12Dsp, HoldsAtMostEightChannels)
{
    QMX::Varnel12Dsp engine (nullptr);
    engine.prepareToPlay (48000.0, 64, 12, 12);
    EXPECT_EQ (engine.dryBuffer->numChannels, QMX::Varnel12Dsp::maxChannels);

    std::vector<std::vector<float>> storage (12, std::vector<float> (64, 1.0f));
    std::vector<float*> channels;
    for (auto& c : storage)
        channels.push_back (c.data());

    engine.processBypassedFloat (64, channels.data(), channels.data());
    EXPECT_EQ (storage[8], std::vector<float> (64, 1.0f)) << "channels past the engine's capacity are left alone";
}

TEST (Varnel12Dsp, PreparesOnlyTheChannelsBothSidesHave)
{
    QMX::Varnel12Dsp engine (nullptr);
    engine.prepareToPlay (48000.0, 64, 1, 2);
    EXPECT_EQ (engine.dryBuffer->numChannels, 1);
}

TEST (Varnel12Dsp, PassesAudioThroughTheDryDelay)
{
    QMX::Varnel12Dsp engine (nullptr);

    std::vector<double> ramp (300);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 1.0 + (double) i;

    engine.prepareToPlay (44100.0, 100, 1, 1);
    const auto processed = runInPlace (ramp, 100, [&] (int n, double* const* c) { engine.processDouble (n, c, c); });
    engine.prepareToPlay (44100.0, 100, 1, 1);
    const auto bypassed = runInPlace (ramp, 37, [&] (int n, double* const* c) { engine.processBypassedDouble (n, c, c); });

    for (size_t i = 0; i < ramp.size(); ++i)
    {
        const auto expected = i < 32 ? 0.0 : ramp[i - 32];
        EXPECT_EQ (processed[i], expected) << i;
        EXPECT_EQ (bypassed[i], expected) << i;
    }
}
