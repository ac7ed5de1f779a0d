// Resting in digital silence must not be heard or measured: through signal, long silences,
// bypass and power changes, an engine that rests gives what an engine that never rests gives,
// within -140 dBFS at every sample (the first after a silence included), and its meter reads
// the same.
#include "Varnel12Dsp.h"
#include "engine_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

using namespace engine_test;
using QMX::Varnel12Dsp;

namespace
{
enum Index { power, phase, micLine, tube, bias, mix, bass, mid, treble, input, output };

// Both engines take every step alike; the test compares what comes out.
struct Pair
{
    Varnel12Dsp resting { nullptr }, awake { nullptr };
    double worstDifference = 0.0, worstMeterDifference = 0.0;

    void prepare (double rate, int channels)
    {
        awake.restsInSilence = false;
        for (auto* e : { &resting, &awake })
            e->prepareToPlay (rate, 512, channels, channels);
    }

    void parameter (int index, float value)
    {
        for (auto* e : { &resting, &awake })
            e->parameterChanged (index, value);
    }

    // In 512-sample blocks, processing or bypassed.
    void run (const Channels& signal, bool bypassed = false)
    {
        auto a = signal, b = signal;
        const auto length = signal[0].size();
        std::vector<double*> pa (signal.size()), pb (signal.size());
        for (size_t start = 0; start < length; start += 512)
        {
            const auto n = (int) std::min<size_t> (512, length - start);
            for (size_t c = 0; c < signal.size(); ++c)
            {
                pa[c] = a[c].data() + start;
                pb[c] = b[c].data() + start;
            }
            if (bypassed)
            {
                resting.processBypassedDouble (n, pa.data(), pa.data());
                awake.processBypassedDouble (n, pb.data(), pb.data());
            }
            else
            {
                resting.processDouble (n, pa.data(), pa.data());
                awake.processDouble (n, pb.data(), pb.data());
            }
            worstMeterDifference = std::max (worstMeterDifference, std::abs (resting.getMeterValue (0) - awake.getMeterValue (0)));
        }
        for (size_t c = 0; c < signal.size(); ++c)
            for (size_t i = 0; i < length; ++i)
                worstDifference = std::max (worstDifference, std::abs (a[c][i] - b[c][i]));
    }
};

struct Case
{
    const char* name;
    double rate;
    int channels;
    std::vector<std::pair<int, float>> program;
};
} // namespace

TEST (Rest, IsNeitherHeardNorMeasured)
{
    const FlushDenormals flush;
    const Case cases[] = {
        { "Line, tube A, 44.1 kHz, stereo", 44100.0, 2, {} },
        { "Mic, tube C, low bias, driven, 48 kHz, mono", 48000.0, 1, { { micLine, 0.0f }, { tube, 2.0f }, { bias, 0.0f }, { input, 0.9f }, { bass, 0.8f } } },
        { "Mic, tube B, half wet, 192 kHz, stereo", 192000.0, 2, { { micLine, 0.0f }, { tube, 1.0f }, { mix, 0.5f }, { treble, 0.9f } } },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        Pair engines;
        engines.prepare (test.rate, test.channels);
        for (auto [index, value] : test.program)
            engines.parameter (index, value);

        const auto loud = [&] (double seconds) { return sine (test.channels, seconds, test.rate, 97.0, 0.7); };
        const auto quiet = [&] (double seconds) { return silence (test.channels, seconds, test.rate); };

        engines.run (loud (1.0));
        engines.run (quiet (20.0));
        EXPECT_TRUE (engines.resting.resting) << "a long silence puts the chain to rest";
        engines.run (loud (0.5));
        EXPECT_FALSE (engines.resting.resting);

        // Bypass while resting, then silence again: the dry delay carries the bypassed signal.
        engines.run (quiet (20.0));
        engines.run (loud (0.2), true);
        engines.run (quiet (0.5));

        // Power off wakes the chain for its crossfade; the dry path plays on.
        engines.run (quiet (20.0));
        engines.parameter (power, 0.0f);
        engines.run (quiet (0.5));
        engines.run (loud (0.5));
        engines.parameter (power, 1.0f);
        engines.run (quiet (20.0));
        engines.run (noise (test.channels, 0.5, test.rate));

        std::cout << test.name << ": largest difference " << decibels (engines.worstDifference + 1e-300) << " dBFS\n";
        EXPECT_LE (decibels (engines.worstDifference + 1e-300), -140.0);
        EXPECT_LE (engines.worstMeterDifference, 1e-7);
    }
}
