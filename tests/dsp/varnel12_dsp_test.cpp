#include "Varnel12Dsp.h"
#include "engine_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace engine_test;
using QMX::Varnel12Dsp;
namespace Slot = QMX::Slot;

namespace
{
enum Index { power, phase, micLine, tube, bias, mix, bass, mid, treble, input, output };

double peak (const std::vector<double>& x, size_t from = 0)
{
    double p = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}
} // namespace

TEST (Varnel12Dsp, ChoosesTheOversamplingFactorByRate)
{
    const std::pair<double, int> cases[] = { { 44100.0, 4 }, { 48000.0, 4 }, { 49999.0, 4 }, { 50000.0, 2 },
                                              { 96000.0, 2 }, { 100000.0, 1 }, { 192000.0, 1 } };
    for (auto [rate, factor] : cases)
    {
        Varnel12Dsp engine (nullptr);
        engine.prepareToPlay (rate, 256, 2, 2);
        EXPECT_EQ (engine.oversampling, factor) << rate;
        EXPECT_EQ (engine.latencySamples, 32) << rate;
    }
}

TEST (Varnel12Dsp, HoldsAtMostEightChannels)
{
    Varnel12Dsp engine (nullptr);
    engine.prepareToPlay (48000.0, 64, 12, 12);
    EXPECT_EQ (engine.dryBuffer->numChannels, Varnel12Dsp::maxChannels);

    std::vector<std::vector<float>> storage (12, std::vector<float> (64, 1.0f));
    std::vector<float*> channels;
    for (auto& c : storage)
        channels.push_back (c.data());

    engine.processFloat (64, channels.data(), channels.data());
    engine.processBypassedFloat (64, channels.data(), channels.data());
    EXPECT_EQ (storage[8], std::vector<float> (64, 1.0f)) << "channels past the engine's capacity are left alone";
}

// Bypass and power-off both give the input delayed by exactly the reported latency, and the
// main peak of an impulse through the chain lands there too, at every oversampling factor.
TEST (Varnel12Dsp, LatencyIsExactlyThirtyTwoSamples)
{
    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        const auto input = noise (2, 3.0, rate);
        const auto delayedInput = [&] (size_t c, size_t i) { return i < 32 ? 0.0 : input[c][i - 32]; };

        Varnel12Dsp engine (nullptr);
        engine.prepareToPlay (rate, 500, 2, 2);
        const auto bypassed = [&]
        {
            auto signal = input;
            std::vector<double*> pointers { signal[0].data(), signal[1].data() };
            for (size_t start = 0; start < signal[0].size(); start += 500)
            {
                double* block[] = { pointers[0] + start, pointers[1] + start };
                engine.processBypassedDouble ((int) std::min<size_t> (500, signal[0].size() - start), block, block);
            }
            return signal;
        }();

        engine.prepareToPlay (rate, 500, 2, 2);
        engine.parameterChanged (power, 0.0f);
        const auto off = run (engine, input, 500);

        // The power glide has settled once its remainder is below the rounding of the output.
        const auto settled = (size_t) (2.5 * rate);
        for (size_t c = 0; c < 2; ++c)
        {
            for (size_t i = 0; i < input[c].size(); ++i)
            {
                ASSERT_EQ (bypassed[c][i], delayedInput (c, i)) << c << " " << i;
                if (i >= settled)
                {
                    ASSERT_EQ (off[c][i], delayedInput (c, i)) << c << " " << i;
                }
            }
        }

        prepareSettled (engine, rate);
        auto impulse = silence (2, 0.1, rate);
        impulse[0][100] = impulse[1][100] = 0.01;
        const auto response = run (engine, impulse);
        const auto loudest = std::max_element (response[0].begin(), response[0].end(),
                                               [] (double a, double b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ (loudest - response[0].begin(), 132);
        EXPECT_EQ (response[0], response[1]);
    }
}

TEST (Varnel12Dsp, MixZeroGivesTheDelayedDrySignal)
{
    Varnel12Dsp engine (nullptr);
    prepareSettled (engine, 48000.0);
    settleWith (engine, [] (Varnel12Dsp& e) { e.parameterChanged (mix, 0.0f); e.parameterChanged (phase, 0.0f); });

    const auto input = noise (2, 0.2, 48000.0);
    const auto output = run (engine, input);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 32; i < input[c].size(); ++i)
            ASSERT_EQ (output[c][i], input[c][i - 32]) << i;
}

// The triodes are nearly linear at a small level, so inverting the input inverts the wet
// output; the dry part is never inverted.
TEST (Varnel12Dsp, PhaseInvertsOnlyTheProcessedPath)
{
    const auto input = sine (1, 0.3, 48000.0, 1000.0, 0.001);
    const auto render = [&] (float phaseValue, float mixValue)
    {
        Varnel12Dsp engine (nullptr);
        prepareSettled (engine, 48000.0, 1);
        settleWith (engine, [&] (Varnel12Dsp& e) { e.parameterChanged (phase, phaseValue); e.parameterChanged (mix, mixValue); }, 1);
        return run (engine, input)[0];
    };

    const auto kept = render (1.0f, 1.0f), inverted = render (0.0f, 1.0f);
    double sum = 0.0;
    for (size_t i = 0; i < kept.size(); ++i)
        sum = std::max (sum, std::abs (kept[i] + inverted[i]));
    EXPECT_GT (peak (kept), 1e-4);
    EXPECT_LT (sum, 1e-3 * peak (kept));
}

// The high-passes take every direct-current operating point out again, and a preparation
// puts every state on its resting point for the rate in use, so silence stays silent.
TEST (Varnel12Dsp, SilenceInGivesSilenceOut)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        Varnel12Dsp engine (nullptr);
        prepareSettled (engine, rate);
        const auto output = run (engine, silence (2, 1.0, rate));
        const auto residual = std::max (peak (output[0]), peak (output[1]));
        RecordProperty ("residualAt" + std::to_string ((int) rate), std::to_string (residual));
        EXPECT_LT (residual, 1e-13) << rate; // below -260 dBFS
        EXPECT_LT (engine.getMeterValue (0), 1e-12);
    }
}

// A Tube change mutes for about 0.3 s, applies on every channel in the same sample, and fades
// the new tube back in.
TEST (Varnel12Dsp, TubeChangeSwitchesUnderAMute)
{
    constexpr double rate = 48000.0;
    Varnel12Dsp engine (nullptr);
    prepareSettled (engine, rate);
    const auto level = peak (run (engine, sine (2, 0.1, rate, 500.0, 0.05))[0], 2400);

    engine.parameterChanged (tube, 1.0f);
    const auto input = sine (2, 0.8, rate, 500.0, 0.05);
    auto output = input;
    int appliedAt = -1;
    for (size_t i = 0; i < input[0].size(); ++i)
    {
        double* frame[] = { &output[0][i], &output[1][i] };
        engine.processDouble (1, frame, frame);
        ASSERT_EQ (engine.switchPending[0], engine.switchPending[1]) << i;
        if (appliedAt < 0 && ! engine.switchPending[0])
            appliedAt = (int) i;
    }

    EXPECT_NEAR (appliedAt / rate, 0.3, 0.01);
    EXPECT_EQ (engine.activeTubeRow, 2);
    const auto window = [&] (double from, double to)
    {
        return peak (std::vector<double> (output[0].begin() + (long) (from * rate), output[0].begin() + (long) (to * rate)));
    };
    EXPECT_LT (window (0.28, 0.3), level * 0.005) << "muted below -46 dB before the switch";
    EXPECT_GT (window (0.6, 0.8), level * 0.7) << "the new tube is back";
    EXPECT_LT (window (0.3, 0.33), window (0.6, 0.8)) << "and fades in";
}

TEST (Varnel12Dsp, BiasChangeAlsoSwitchesButMicLineGlides)
{
    Varnel12Dsp engine (nullptr);
    prepareSettled (engine, 48000.0);

    engine.parameterChanged (micLine, 0.0f);
    EXPECT_EQ (engine.bank.targets[Slot::switchMute], 1.0);
    engine.parameterChanged (bias, 0.0f);
    EXPECT_EQ (engine.bank.targets[Slot::switchMute], 0.0);
    run (engine, silence (2, 0.35, 48000.0));
    EXPECT_EQ (engine.activeBias, 0);
    EXPECT_EQ (engine.bank.targets[Slot::switchMute], 1.0);
}

// The mode changes the input circuit itself: after a Mic/Line change the network is the one
// the new mode gives at the current Input setting, not the old mode's.
TEST (Varnel12Dsp, MicLineChangeRedesignsTheInputNetwork)
{
    Varnel12Dsp switched (nullptr), direct (nullptr);
    for (auto* e : { &switched, &direct })
        e->prepareToPlay (48000.0, 512, 2, 2);

    switched.parameterChanged (input, 0.8f);
    switched.parameterChanged (micLine, 0.0f);
    direct.parameterChanged (micLine, 0.0f);
    direct.parameterChanged (input, 0.8f);

    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (switched.bank.targets[(size_t) (Slot::inputNetwork + k)], direct.bank.targets[(size_t) (Slot::inputNetwork + k)]) << k;
}

TEST (Varnel12Dsp, IndicesOutsideTheParameterSetChangeNothing)
{
    Varnel12Dsp engine (nullptr);
    engine.prepareToPlay (48000.0, 512, 2, 2);
    const auto before = engine.bank.targets;
    for (int index : { -1, 11, 63 })
        engine.parameterChanged (index, 0.25f);
    EXPECT_EQ (engine.bank.targets, before);
}

TEST (Varnel12Dsp, ProcessesOnlyTheChannelsBothSidesHave)
{
    for (auto [ins, outs] : { std::pair { 1, 1 }, std::pair { 2, 2 }, std::pair { 1, 2 } })
    {
        Varnel12Dsp engine (nullptr);
        engine.prepareToPlay (48000.0, 512, ins, outs);
        run (engine, silence (outs, 0.45, 48000.0));
        engine.prepareToPlay (48000.0, 512, ins, outs);

        auto signal = noise (outs, 0.1, 48000.0);
        const auto untouched = signal.back();
        const auto result = run (engine, signal);
        EXPECT_NE (result[0], signal[0]);
        if (ins < outs)
        {
            EXPECT_EQ (result.back(), untouched) << "outputs beyond the input count are left alone";
        }
    }
}

// Channels run two at a time side by side in vector registers, an odd one alone; each channel
// must come out exactly as a plain single-channel run of the same input, wherever it sits.
TEST (Varnel12Dsp, ChannelsEqualSeparateMonoRuns)
{
    auto input = noise (3, 0.3, 44100.0, 7);
    for (auto& channel : input)
        for (auto& x : channel)
            x *= 0.1;

    Varnel12Dsp together (nullptr);
    prepareSettled (together, 44100.0, 3);
    together.parameterChanged (3, 2.0f); // a tube switch on the way, too
    const auto all = run (together, input);

    for (size_t c = 0; c < 3; ++c)
    {
        Varnel12Dsp mono (nullptr);
        prepareSettled (mono, 44100.0, 1);
        mono.parameterChanged (3, 2.0f);
        EXPECT_EQ (run (mono, { input[c] })[0], all[c]) << c;
    }
}

// The engine groups samples into runs by what its controls do (still, gliding, a tube
// switch), and the host cuts the audio into blocks of any size: neither may change a single
// bit of the output. Controls move every 1024 samples, which both cuttings respect.
TEST (Varnel12Dsp, HowTheBlocksAreCutChangesNothing)
{
    const auto moveControls = [] (Varnel12Dsp& engine, int position)
    {
        const auto step = position / 1024;
        engine.parameterChanged (bass, 0.5f + 0.4f * (float) std::sin (0.9 * step));
        engine.parameterChanged (treble, 0.5f + 0.4f * (float) std::cos (0.7 * step));
        engine.parameterChanged (output, 0.3f + 0.05f * (float) (step % 3));
        if (step == 3)
            engine.parameterChanged (tube, 1.0f);
    };
    const auto render = [&] (double rate, bool wide, const std::vector<int>& cuts)
    {
        Varnel12Dsp engine (nullptr);
        engine.resampler.wide = wide;
        prepareSettled (engine, rate);
        auto signal = noise (2, 0.5, rate, 3);
        const auto length = (int) signal[0].size();
        for (int start = 0, k = 0; start < length; ++k)
        {
            if (start % 1024 == 0)
                moveControls (engine, start);
            const auto toBoundary = 1024 - start % 1024;
            const auto n = std::min ({ cuts[(size_t) k % cuts.size()], toBoundary, length - start });
            double* channels[] = { signal[0].data() + start, signal[1].data() + start };
            engine.processDouble (n, channels, channels);
            start += n;
        }
        return signal;
    };

    for (const bool wide : { false, QMX::DSP::processorHasWideForm() })
        for (const auto rate : { 48000.0, 96000.0, 192000.0 })
            EXPECT_EQ (render (rate, wide, { 1024 }), render (rate, wide, { 1, 7, 64, 333, 3, 100 })) << rate << (wide ? " wide" : " plain");
}

TEST (Varnel12Dsp, InPlaceFloatAndDoubleAgree)
{
    const auto input = sine (2, 0.2, 44100.0, 220.0, 0.3);

    Varnel12Dsp inPlace (nullptr), separate (nullptr), single (nullptr);
    for (auto* e : { &inPlace, &separate, &single })
    {
        prepareSettled (*e, 44100.0);
        e->parameterChanged (bass, 0.7f);
    }

    std::vector<std::vector<float>> floats (2);
    for (size_t c = 0; c < 2; ++c)
        for (auto x : input[c])
            floats[c].push_back ((float) x);

    // Inputs as the float block holds them, so the two precisions see the same samples.
    Channels asDouble (2);
    for (size_t c = 0; c < 2; ++c)
        asDouble[c].assign (floats[c].begin(), floats[c].end());

    const auto expected = run (inPlace, asDouble, 256);

    auto outputs = silence (2, 0.2, 44100.0);
    auto floatOutputs = floats;
    for (size_t start = 0; start < input[0].size(); start += 256)
    {
        const auto n = (int) std::min<size_t> (256, input[0].size() - start);
        const double* in[] = { asDouble[0].data() + start, asDouble[1].data() + start };
        double* out[] = { outputs[0].data() + start, outputs[1].data() + start };
        separate.processDouble (n, in, out);
        float* inOut[] = { floatOutputs[0].data() + start, floatOutputs[1].data() + start };
        single.processFloat (n, inOut, inOut);
    }

    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ (outputs[c], expected[c]);
        for (size_t i = 0; i < expected[c].size(); ++i)
            ASSERT_EQ (floatOutputs[c][i], (float) expected[c][i]) << i;
    }
}

// A second preparation with the same settings keeps every control but forgets the audio.
TEST (Varnel12Dsp, PreparingAgainKeepsControlsAndResetsStates)
{
    const auto render = [] (unsigned seed)
    {
        Varnel12Dsp engine (nullptr);
        prepareSettled (engine, 48000.0);
        engine.parameterChanged (bass, 0.8f);
        engine.parameterChanged (tube, 1.0f);
        run (engine, noise (2, 0.5, 48000.0, seed));
        engine.prepareToPlay (48000.0, 512, 2, 2);
        EXPECT_EQ (engine.bassValue, 0.8f);
        EXPECT_EQ (engine.bank.smoothed, engine.bank.targets);
        EXPECT_EQ (engine.getMeterValue (0), 0.0);
        return run (engine, noise (2, 0.2, 48000.0, 99));
    };
    EXPECT_EQ (render (1), render (2));

}

// The processor and the engine both decide by this rule whether a preparation brings a new rate.
TEST (Varnel12Dsp, SampleRatesAreEqualWithinARoundingStep)
{
    const auto inf = std::numeric_limits<double>::infinity();
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto tiny = std::numeric_limits<double>::min();

    EXPECT_TRUE (QMX::DSP::sameSampleRate (44100.0, 44100.0));
    EXPECT_TRUE (QMX::DSP::sameSampleRate (0.0, tiny));
    EXPECT_FALSE (QMX::DSP::sameSampleRate (0.0, 3.0 * tiny));
    EXPECT_TRUE (QMX::DSP::sameSampleRate (1.0e6, std::nextafter (1.0e6, 2.0e6)));
    EXPECT_FALSE (QMX::DSP::sameSampleRate (44100.0, 44100.0001));
    EXPECT_TRUE (QMX::DSP::sameSampleRate (inf, inf));
    EXPECT_FALSE (QMX::DSP::sameSampleRate (inf, -inf));
    EXPECT_FALSE (QMX::DSP::sameSampleRate (nan, nan));
    EXPECT_FALSE (QMX::DSP::sameSampleRate (nan, 44100.0));
}

// Only a new sample rate (by the processor's rule) or new channel counts start the engine over
// on its defaults, muted; a host that prepares again with another block size, as before an
// export, must hear the running settings from the first sample.
TEST (Varnel12Dsp, OnlyANewRateOrChannelCountResetsTheControls)
{
    struct Case
    {
        const char* what;
        double rate;
        int block;
        int channels;
        bool resets;
    };
    const Case cases[] = {
        { "same settings", 48000.0, 512, 2, false },
        { "block size only", 48000.0, 8192, 2, false },
        { "rate one rounding step away", 48000.0 * (1.0 + std::numeric_limits<double>::epsilon()), 512, 2, false },
        { "new rate", 96000.0, 512, 2, true },
        { "new channel count", 48000.0, 512, 1, true },
    };

    for (const auto& c : cases)
    {
        Varnel12Dsp engine (nullptr);
        prepareSettled (engine, 48000.0);
        engine.parameterChanged (bass, 0.8f);
        engine.prepareToPlay (c.rate, c.block, c.channels, c.channels);

        EXPECT_EQ (engine.blockSize, c.block) << c.what;
        EXPECT_EQ (engine.bassValue, c.resets ? 0.5f : 0.8f) << c.what;
        EXPECT_EQ (engine.bank.targets[Slot::switchMute], c.resets ? 0.0 : 1.0) << c.what;

        const auto output = run (engine, sine (c.channels, 0.01, c.rate, 1000.0, 0.3), c.block);
        EXPECT_EQ (peak (output[0], 64) > 0.01, ! c.resets) << c.what << ": sounds from the first block";
    }
}

// A burst of NaN and infinities from upstream is heard as silence and leaves no trace.
TEST (Varnel12Dsp, NonFiniteInputIsTreatedAsSilence)
{
    constexpr double rate = 48000.0;
    auto clean = sine (2, 1.0, rate, 300.0, 0.2);
    auto poisoned = clean;
    const double bad[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity() };
    for (size_t i = 4800; i < 4900; ++i)
    {
        for (size_t c = 0; c < 2; ++c)
        {
            poisoned[c][i] = bad[(i + c) % 3];
            clean[c][i] = 0.0;
        }
    }

    for (float mixValue : { 1.0f, 0.5f })
    {
        Varnel12Dsp reference (nullptr), engine (nullptr);
        prepareSettled (reference, rate);
        prepareSettled (engine, rate);
        reference.parameterChanged (mix, mixValue);
        engine.parameterChanged (mix, mixValue);

        const auto expected = run (reference, clean);
        const auto output = run (engine, poisoned);
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < output[c].size(); ++i)
                ASSERT_TRUE (std::isfinite (output[c][i])) << i;
        EXPECT_EQ (output, expected);
        EXPECT_TRUE (std::isfinite (engine.meter.meterValue.load()));
        EXPECT_GT (engine.getMeterValue (0), 0.0) << "still metering the signal after the burst";
    }

    Varnel12Dsp bypassed (nullptr);
    bypassed.prepareToPlay (rate, 512, 2, 2);
    auto signal = poisoned;
    double* channels[] = { signal[0].data(), signal[1].data() };
    bypassed.processBypassedDouble ((int) signal[0].size(), channels, channels);
    for (size_t i = 0; i < signal[0].size(); ++i)
        ASSERT_EQ (signal[0][i], i < 32 ? 0.0 : clean[0][i - 32]) << i;
}

TEST (Varnel12Dsp, MeterReadsZeroWhilePoweredOff)
{
    Varnel12Dsp engine (nullptr);
    prepareSettled (engine, 48000.0);
    run (engine, sine (2, 0.5, 48000.0, 1000.0, 0.3));
    EXPECT_GT (engine.getMeterValue (0), 0.5);
    engine.parameterChanged (power, 0.0f);
    EXPECT_EQ (engine.getMeterValue (3), 0.0);
}
