// The tone stack measured through the whole chain at a small level, where the triodes are
// nearly linear: each setting against the centre setting of the same tube and mode, so the
// rest of the chain cancels out.
#include "Varnel12Dsp.h"
#include "engine_helpers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace engine_test;
using QMX::Varnel12Dsp;

namespace
{
enum Index { micLine = 2, tube = 3, bass = 6, mid = 7, treble = 8 };

constexpr double rate = 48000.0;

// Gain of the whole chain at `frequency`, in dB, with the given controls.
double chainGain (const std::function<void (Varnel12Dsp&)>& controls, double frequency)
{
    Varnel12Dsp engine (nullptr);
    prepareSettled (engine, rate, 1);
    settleWith (engine, controls, 1);

    constexpr double amplitude = 0.001;
    const auto output = run (engine, sine (1, 1.5, rate, frequency, amplitude))[0];
    return decibels (amplitudeAt (output, rate, frequency, (size_t) rate) / amplitude);
}

// The change a control setting makes against the centre, at `frequency`.
double relativeGain (float micLineValue, float tubeValue, int index, float value, double frequency)
{
    const auto with = [=] (float v)
    {
        return [=] (Varnel12Dsp& e)
        {
            e.parameterChanged (micLine, micLineValue);
            e.parameterChanged (tube, tubeValue);
            e.parameterChanged (index, v);
        };
    };
    return chainGain (with (value), frequency) - chainGain (with (0.5f), frequency);
}
} // namespace

TEST (ToneStack, BassShelvesTheLowsByTheModesLevels)
{
    struct Case
    {
        float mode, value;
        double lowDb; // at 10 Hz, against the centre: +20/-20 dB against +2.4 (Line) or +6 (Mic)
    };
    const Case cases[] = { { 1.0f, 1.0f, 17.5 }, { 1.0f, 0.0f, -22.2 }, { 0.0f, 1.0f, 13.9 }, { 0.0f, 0.0f, -25.7 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " bass " << c.value);
        EXPECT_NEAR (relativeGain (c.mode, 0.0f, bass, c.value, 10.0), c.lowDb, 0.4);
        EXPECT_NEAR (relativeGain (c.mode, 0.0f, bass, c.value, 10000.0), 0.0, 0.05);
    }
}

TEST (ToneStack, MidBoostsAndCutsTwelveDecibelsAsExactInverses)
{
    EXPECT_NEAR (relativeGain (1.0f, 0.0f, mid, 1.0f, 400.0), 12.0, 0.1);
    for (double frequency : { 100.0, 400.0, 2000.0 })
    {
        const auto boost = relativeGain (1.0f, 0.0f, mid, 1.0f, frequency);
        const auto cut = relativeGain (1.0f, 0.0f, mid, 0.0f, frequency);
        EXPECT_NEAR (boost + cut, 0.0, 0.01) << frequency;
    }
}

// Fully open, every tube gives the same +7.2 dB shelf; at the centre tube B sits 2 dB above
// and tube C 2 dB below tube A.
TEST (ToneStack, TrebleShelfIsSevenPointTwoDecibelsForEveryTube)
{
    const double centreDb[] = { 0.0, 2.0, -2.0 };
    for (int t = 0; t < 3; ++t)
    {
        SCOPED_TRACE (t);
        EXPECT_NEAR (relativeGain (1.0f, (float) t, treble, 1.0f, 15000.0), 7.2 - centreDb[t], 0.3);
        EXPECT_NEAR (relativeGain (1.0f, (float) t, treble, 1.0f, 60.0), 0.0, 0.15);
    }
    EXPECT_NEAR (relativeGain (1.0f, 0.0f, treble, 0.0f, 20000.0), -20.0, 1.0);
}
