// Drives the engine the way the processor does: in place, block by block.
#pragma once

#include "Varnel12Dsp.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace engine_test
{
constexpr double pi = 3.141592653589793;

using Channels = std::vector<std::vector<double>>;

// Runs the signal through processDouble in place, in blocks of `blockSize`.
inline Channels run (QMX::Varnel12Dsp& engine, Channels signal, int blockSize = 512)
{
    const auto length = signal.empty() ? 0 : signal[0].size();
    std::vector<double*> pointers (signal.size());

    for (size_t start = 0; start < length; start += (size_t) blockSize)
    {
        for (size_t c = 0; c < signal.size(); ++c)
            pointers[c] = signal[c].data() + start;
        engine.processDouble ((int) std::min ((size_t) blockSize, length - start), pointers.data(), pointers.data());
    }
    return signal;
}

inline Channels silence (int channels, double seconds, double rate)
{
    return Channels ((size_t) channels, std::vector<double> ((size_t) (seconds * rate), 0.0));
}

inline Channels sine (int channels, double seconds, double rate, double frequency, double amplitude)
{
    auto signal = silence (channels, seconds, rate);
    for (auto& channel : signal)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = amplitude * std::sin (2.0 * pi * frequency * (double) i / rate);
    return signal;
}

// Noise whose samples stay between 0.05 and 0.3 in magnitude, never 0.
inline Channels noise (int channels, double seconds, double rate, unsigned seed = 1)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> magnitude (0.05, 0.3);
    std::bernoulli_distribution negative (0.5);

    auto signal = silence (channels, seconds, rate);
    for (auto& channel : signal)
        for (auto& x : channel)
            x = negative (generator) ? -magnitude (generator) : magnitude (generator);
    return signal;
}

// Prepares the engine, lets the start-up tube switch apply and end, and prepares it again
// with the same settings: every glide snaps to its target and every state rests, so the
// engine is in its settled state at once.
inline void prepareSettled (QMX::Varnel12Dsp& engine, double rate, int channels = 2, int blockSize = 512)
{
    engine.prepareToPlay (rate, blockSize, channels, channels);
    run (engine, silence (channels, 0.45, rate), blockSize);
    engine.prepareToPlay (rate, blockSize, channels, channels);
}

// Applies control changes to a prepared engine and settles it with them.
template <typename Controls>
void settleWith (QMX::Varnel12Dsp& engine, Controls controls, int channels = 2)
{
    controls (engine);
    run (engine, silence (channels, 0.45, engine.sampleRate));
    engine.prepareToPlay (engine.sampleRate, engine.blockSize, engine.numInputChannels, engine.numOutputChannels);
}

// Amplitude of the component at `frequency` over a whole number of its cycles from `start`.
inline double amplitudeAt (const std::vector<double>& x, double rate, double frequency, size_t start)
{
    const auto period = rate / frequency;
    const auto cycles = std::floor ((double) (x.size() - start) / period);
    const auto count = (size_t) std::llround (cycles * period);
    double re = 0.0, im = 0.0;
    for (size_t i = start; i < start + count; ++i)
    {
        re += x[i] * std::cos (2.0 * pi * frequency * (double) i / rate);
        im += x[i] * std::sin (2.0 * pi * frequency * (double) i / rate);
    }
    return 2.0 * std::hypot (re, im) / (double) count;
}

// The processor flushes denormal numbers on the audio thread; without it, the never-resting
// engine would crawl through long silences.
class FlushDenormals
{
public:
    FlushDenormals()
    {
#if defined(__SSE__)
        _mm_setcsr (saved | 0x8040);
#endif
    }
    ~FlushDenormals()
    {
#if defined(__SSE__)
        _mm_setcsr (saved);
#endif
    }
    FlushDenormals (const FlushDenormals&) = delete;
    FlushDenormals& operator= (const FlushDenormals&) = delete;

private:
#if defined(__SSE__)
    unsigned saved = _mm_getcsr();
#endif
};

inline double decibels (double gain)
{
    return 20.0 * std::log10 (gain);
}
} // namespace engine_test
