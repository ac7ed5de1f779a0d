// The engine must keep its sound through every rewrite of how it computes: fixed renders of
// a fixed signal through several programs are kept beside this test, and every build must
// reproduce them with a residual at least 120 dB below each render's level. Bit-exactness is
// not asked for, since a different summation order changes the last bits.
//
// The renders come from the engine as it was before any speed work. To make them anew after
// an intended change of sound, run the test with VARNEL12_WRITE_REFERENCE=1.
#include "Varnel12Dsp.h"
#include "engine_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

using namespace engine_test;
using QMX::Varnel12Dsp;

namespace
{
// Plain values for parameter indices 0 (Power) to 10 (Output), as the processor sends them.
using Program = std::array<float, 11>;
enum Index { power, phase, micLine, tube, bias, mix, bass, mid, treble, input, output };

// Moves controls between blocks while a render runs: (engine, block number).
using Automation = std::function<void (Varnel12Dsp&, int)>;

struct Render
{
    const char* name;
    double rate;
    int channels;
    int length;
    Program program;
    Automation automation;
};

// A deterministic signal that works every part of the chain: a slow sweep across the band,
// and noise bursts loud enough to saturate the tubes and the transformers, decaying to
// quiet passages. Its own generator, so that it is the same with every standard library.
Channels testSignal (int channels, int length, double rate)
{
    Channels signal ((size_t) channels, std::vector<double> ((size_t) length));
    for (int c = 0; c < channels; ++c)
    {
        std::uint64_t state = 0x9e3779b97f4a7c15ull + (std::uint64_t) c;
        auto phase = 0.25 * c;
        for (int i = 0; i < length; ++i)
        {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            const auto noise = (double) (state >> 11) / 9007199254740992.0 * 2.0 - 1.0;
            const auto t = (double) i / length;
            phase += 40.0 * std::pow (300.0, t) / rate;
            const auto burst = 0.8 * std::exp (-(double) (i % 1500) / 300.0);
            signal[(size_t) c][(size_t) i] = 0.3 * std::sin (2.0 * pi * phase) + burst * noise;
        }
    }
    return signal;
}

Channels render (const Render& r, bool wideForm)
{
    // One preparation, then the program and 0.6 s of silence: the start-up tube switch has
    // applied, the glides have arrived and the states rest.
    Varnel12Dsp engine (nullptr);
    engine.resampler.wide = wideForm;
    constexpr int blockSize = 64;
    engine.prepareToPlay (r.rate, blockSize, r.channels, r.channels);
    for (int index = 0; index < (int) r.program.size(); ++index)
        engine.parameterChanged (index, r.program[(size_t) index]);
    run (engine, silence (r.channels, 0.6, r.rate), blockSize);

    auto signal = testSignal (r.channels, r.length, r.rate);
    std::vector<double*> pointers ((size_t) r.channels);
    for (int start = 0, block = 0; start < r.length; start += blockSize, ++block)
    {
        if (r.automation)
            r.automation (engine, block);
        for (int c = 0; c < r.channels; ++c)
            pointers[(size_t) c] = signal[(size_t) c].data() + start;
        engine.processDouble (std::min (blockSize, r.length - start), pointers.data(), pointers.data());
    }
    return signal;
}

std::string referencePath (const Render& r)
{
    return std::string (VARNEL12_REFERENCE_DIR) + "/" + r.name + ".f32";
}

// Little-endian 32-bit floats, channel after channel: float's 24-bit mantissa puts its own
// rounding some 140 dB below the signal, well under what the comparison asks.
void writeReference (const Render& r, const Channels& output)
{
    std::ofstream file (referencePath (r), std::ios::binary);
    for (const auto& channel : output)
        for (auto x : channel)
        {
            const auto f = (float) x;
            file.write (reinterpret_cast<const char*> (&f), sizeof (f));
        }
    ASSERT_TRUE (file.good()) << referencePath (r);
}

Channels readReference (const Render& r)
{
    std::ifstream file (referencePath (r), std::ios::binary);
    Channels reference ((size_t) r.channels, std::vector<double> ((size_t) r.length));
    for (auto& channel : reference)
        for (auto& x : channel)
        {
            float f = 0.0f;
            file.read (reinterpret_cast<char*> (&f), sizeof (f));
            x = f;
        }
    EXPECT_TRUE (file.good()) << "missing or short reference " << referencePath (r);
    return reference;
}

const Program defaultProgram { 1, 1, 1, 0, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };

// Every control moves during the render: the knobs sweep, the switches flip, and the glides
// of the smoothing bank carry each change.
void everyControlMoves (Varnel12Dsp& engine, int block)
{
    const auto x = 0.5f + 0.45f * (float) std::sin (0.07 * block);
    for (int index : { bass, mid, treble, input, output })
        engine.parameterChanged (index, index % 2 == 0 ? x : 1.0f - x);
    engine.parameterChanged (mix, 0.6f + 0.4f * x);
    if (block % 20 == 0)
    {
        const auto flip = (float) ((block / 20) % 2);
        engine.parameterChanged (micLine, flip);
        engine.parameterChanged (phase, 1.0f - flip);
    }
    if (block == 30)
        engine.parameterChanged (power, 0.0f);
    if (block == 45)
        engine.parameterChanged (power, 1.0f);
}

void switchesTube (Varnel12Dsp& engine, int block)
{
    if (block == 4)
        engine.parameterChanged (tube, 2.0f);
    if (block == 6)
        engine.parameterChanged (bias, 0.0f);
}

const Render renders[] = {
    { "default-44100", 44100.0, 2, 4096, defaultProgram, {} },
    // Mic, tube A, low bias, the tone stack lifted.
    { "dense-vocals-48000", 48000.0, 2, 4096, { 1, 1, 0, 0, 0, 1, 0.67168f, 0.509063f, 0.675234f, 0.171016f, 0.839516f }, {} },
    // Line, tube C, high bias, at twice oversampling.
    { "smooth-organ-96000", 96000.0, 2, 4096, { 1, 1, 1, 2, 1, 1, 0.340996f, 0.358906f, 0.670859f, 0.832129f, 0.33582f }, {} },
    // Mic, tube B, driven hard, without oversampling.
    { "grumpy-bass-192000", 192000.0, 2, 4096, { 1, 1, 0, 1, 1, 1, 0.672428f, 0.357022f, 0.66564f, 0.83482f, 0.169673f }, {} },
    // Phase inverted, half wet, mono.
    { "inverted-half-wet-mono-44100", 44100.0, 1, 4096, { 1, 0, 0, 1, 0, 0.5f, 0.2f, 0.8f, 0.3f, 0.9f, 0.7f }, {} },
    { "automation-44100", 44100.0, 2, 4096, defaultProgram, everyControlMoves },
    // Long enough for the switch to mute, apply the new tube and fade back in.
    { "tube-switch-mono-22050", 22050.0, 1, 10000, defaultProgram, switchesTube },
};
} // namespace

// Both forms of the engine's arithmetic, where this processor runs the wide one: a plug-in
// built here also runs on processors without it.
TEST (Fidelity, RendersMatchTheReferenceWithin120Decibels)
{
    const auto writing = std::getenv ("VARNEL12_WRITE_REFERENCE") != nullptr;
    std::vector<bool> forms { false };
    if (QMX::DSP::processorHasWideForm())
        forms.push_back (true);

    for (const bool wide : forms)
    {
        for (const auto& r : renders)
        {
            const auto name = std::string (r.name) + (wide ? " (wide form)" : " (plain form)");
            const auto output = render (r, wide);
            if (writing && ! wide)
                writeReference (r, output);

            const auto reference = readReference (r);
            double level = 0.0, residual = 0.0, worst = 0.0;
            for (size_t c = 0; c < reference.size(); ++c)
                for (size_t i = 0; i < reference[c].size(); ++i)
                {
                    const auto difference = output[c][i] - reference[c][i];
                    level += reference[c][i] * reference[c][i];
                    residual += difference * difference;
                    worst = std::max (worst, std::abs (difference));
                }

            ASSERT_GT (level, 0.0) << name;
            const auto residualDb = decibels (std::sqrt (residual / level));
            std::cout << name << ": level " << decibels (std::sqrt (level / (double) (r.channels * r.length))) << " dBFS rms, residual " << residualDb << " dB against the render's level, largest difference "
                      << decibels (worst + 1e-300) << " dBFS\n";
            EXPECT_LE (residualDb, -120.0) << name;
        }
    }
}
