/*
 * Tests the VU meter on its own and inside the engine: design sets it up for a sample rate, update
 * feeds it one sample at a time, and reading and meterValue report the needle. The checks cover
 * its step response, its calibration on a 1 kHz sine, the 0 to 1 range of the engine's
 * getMeterValue, recovery after a peg or a NaN, a zero reading with power off, and a reset on
 * preparation.
 */
#include "Varnel12Dsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using QMX::VuMeter;

namespace
{
constexpr double pi = 3.141592653589793;
} // namespace

TEST (VuMeter, StepRisesLikeANeedleWithoutOvershoot)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        VuMeter meter;
        meter.design (fs);

        double reachedNinety = -1.0, reachedNinetyNine = -1.0, highest = 0.0;
        for (int n = 0; n < (int) fs; ++n)
        {
            meter.update (0.5);
            const auto reading = meter.reading() / 0.5;
            highest = std::max (highest, reading);
            if (reachedNinety < 0.0 && reading >= 0.9)
                reachedNinety = (n + 1) / fs;
            if (reachedNinetyNine < 0.0 && reading >= 0.99)
                reachedNinetyNine = (n + 1) / fs;
        }

        // A step of 0.5 must reach 90 % of its final reading at 0.355 s and 99 % at 0.648 s at
        // every rate, without ever passing it.
        EXPECT_NEAR (reachedNinety, 0.355, 0.005) << fs;
        EXPECT_NEAR (reachedNinetyNine, 0.648, 0.005) << fs;
        EXPECT_LE (highest, 1.0 + 1e-12) << fs;
    }
}

TEST (VuMeter, SineOfPeakPoint2959ReadsFullScale)
{
    constexpr double fs = 44100.0;
    VuMeter meter;
    meter.design (fs);
    for (int n = 0; n < 3 * (int) fs; ++n)
        meter.update (VuMeter::tapGain * 0.2959 * std::sin (2.0 * pi * 1000.0 * n / fs));

    EXPECT_NEAR (meter.meterValue.load(), 1.0, 0.002);
}

TEST (VuMeter, EngineReadsWithinFullScaleAndRecovers)
{
    QMX::Varnel12Dsp engine (nullptr);
    engine.prepareToPlay (48000.0, 256, 2, 2);
    auto& meter = engine.meter;

    const auto feed = [&] (double candidate, int samples)
    {
        for (int n = 0; n < samples; ++n)
        {
            meter.update (candidate);
            const auto reading = engine.getMeterValue (0);
            ASSERT_GE (reading, 0.0);
            ASSERT_LE (reading, 1.0);
        }
    };

    feed (20.0, 24000);
    // An input of 20 must pin the reading at exactly 1.0.
    EXPECT_EQ (engine.getMeterValue (0), 1.0);
    feed (0.0, 48000);
    EXPECT_LT (engine.getMeterValue (0), 0.01) << "falls back within a second after the peg";

    feed (std::numeric_limits<double>::quiet_NaN(), 1);
    feed (0.5, 48000);
    EXPECT_NEAR (engine.getMeterValue (0), 0.5, 0.01) << "a non-finite sample does not stick";

    EXPECT_EQ (engine.getMeterValue (3), engine.getMeterValue (0));
    engine.powerOn = false;
    EXPECT_EQ (engine.getMeterValue (0), 0.0);
    EXPECT_EQ (engine.getMeterValue (7), 0.0);
    EXPECT_EQ (engine.getHostMeterValue (0), 0.0);

    engine.powerOn = true;
    engine.prepareToPlay (48000.0, 256, 2, 2);
    EXPECT_EQ (engine.getMeterValue (0), 0.0) << "preparation restarts the needle";
}
