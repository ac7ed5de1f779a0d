/*
 * Checks the triode transfer tables, their lookup, the triode stages built on them and the table
 * of steady values the stages rest at. allCurves gathers the 19 tables with the scale, rail and
 * sample row each is read with, so every curve test loops over the same list. A TriodeRun is built
 * from prepared TriodeStages and a TubeSelection; each stage call returns a plate value and moves
 * a cathode state, passed by reference, one oversampled step. The steady-value tests run those
 * stages from zero and compare where they settle with steadyValues, which is indexed by mode,
 * bias, tube and entry.
 */
#include "Varnel12Triode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace QMX;

namespace
{
// One table under test: a name for failure messages, the table, the scale tableLookup reads it
// with, the value its low end must reach and the 11 samples it must pass through.
struct Curve
{
    std::string name;
    const double* table;
    double scale;
    double rail;
    const double* samples;
};

// Every curve with the scale its stage looks it up with, its rail and its listed samples.
std::vector<Curve> allCurves()
{
    const char* suffixes[] = { "COLD_A", "HOT_A", "COLD_B", "HOT_B", "COLD_C", "HOT_C" };
    std::vector<Curve> curves;
    for (int i = 0; i < 6; ++i)
    {
        // The suffixes alternate cold and hot, so an even index picks rail 0 and an odd one rail
        // 1; for example, i = 3 is HOT_B and uses rail 1.
        const auto bias = i % 2;
        // These tables pass their own element 0 as their scale, and their samples sit 0, 6 and 12
        // rows into TRIODE_CURVE_SAMPLES for the three families.
        curves.push_back ({ std::string ("TRIODE1_") + suffixes[i], TRIODE1[i], TRIODE1[i][0], VRAILS_TRIODE1[bias], TRIODE_CURVE_SAMPLES[i] });
        curves.push_back ({ std::string ("TRIODE2_") + suffixes[i], TRIODE2[i], TRIODE2[i][0], VRAILS_TRIODE2[bias], TRIODE_CURVE_SAMPLES[6 + i] });
        curves.push_back ({ std::string ("TRIODE3_") + suffixes[i], TRIODE3[i], TRIODE3[i][0], VRAILS_TRIODE2[bias], TRIODE_CURVE_SAMPLES[12 + i] });
    }
    // The dual triode is read with triodeInputScale rather than its element 0, and uses sample row
    // 18.
    curves.push_back ({ "DUALTRIODE", VARNEL_DUALTRIODE.data(), triodeInputScale, 305.0, TRIODE_CURVE_SAMPLES[18] });
    return curves;
}
} // namespace

TEST (TriodeCurves, RunFromTheRailToNearlyZero)
{
    for (const auto& c : allCurves())
    {
        SCOPED_TRACE (c.name);
        // Element 0 is the same exact value in every table and element 1 is the rail. The curve
        // then runs up to element 2048, its last point, which must be the eleventh listed sample.
        EXPECT_EQ (c.table[0], 0.0333333333);
        EXPECT_EQ (c.table[1], c.rail);
        // At -40 V the lookup must return the rail exactly, and at +40 V exactly the last element,
        // so inputs beyond the ends are held at the end values.
        EXPECT_EQ (tableLookup (c.table, -40.0, c.scale), c.rail);
        EXPECT_NEAR (tableLookup (c.table, -15.0, c.scale), c.rail, 1e-9);
        EXPECT_EQ (c.table[2048], c.samples[10]);
        EXPECT_EQ (tableLookup (c.table, 40.0, c.scale), c.table[2048]);
        EXPECT_LT (c.table[2048], 0.2);
    }
}

TEST (TriodeCurves, FallMonotonically)
{
    for (const auto& c : allCurves())
        for (int k = 1; k < 2048; ++k)
            ASSERT_LE (c.table[k + 1], c.table[k]) << c.name << " at element " << k;
}

TEST (TriodeCurves, PassThroughEveryListedSample)
{
    for (const auto& c : allCurves())
    {
        for (int s = 0; s < 11; ++s)
        {
            // The samples are printed to four significant digits.
            const auto expected = c.samples[s];
            // Half a unit in the fourth significant digit: an expected value of 123.4 has
            // floor(log10) = 2, giving 0.5 × 10^-1 = 0.05.
            const auto tolerance = 0.5 * std::pow (10.0, std::floor (std::log10 (expected)) - 3.0);
            EXPECT_NEAR (tableLookup (c.table, TRIODE_SAMPLE_VOLTS[s], c.scale), expected, tolerance)
                << c.name << " at " << TRIODE_SAMPLE_VOLTS[s] << " V";
        }
    }
}

TEST (TriodeCurves, SlopeIsContinuous)
{
    // Neighbouring steps of a smooth curve differ by a tiny fraction of the steepest step;
    // a corner at a sample, as straight lines between the samples would give, shows up as
    // a change of a third or more.
    for (const auto& c : allCurves())
    {
        auto steepest = 0.0, largestChange = 0.0;
        // Steps run between elements 1 and 2048; the next step starts at k + 2, so k stops at
        // 2046.
        for (int k = 1; k < 2047; ++k)
        {
            const auto step = c.table[k + 1] - c.table[k];
            const auto next = c.table[k + 2] - c.table[k + 1];
            steepest = std::max (steepest, std::abs (step));
            largestChange = std::max (largestChange, std::abs (next - step));
        }
        EXPECT_LT (largestChange, 0.05 * steepest) << c.name;
    }
}

TEST (TableLookup, ZeroVoltsFallsBetweenTheMiddleElements)
{
    const auto* table = TRIODE2[0];
    EXPECT_NEAR (tableLookup (table, 0.0, table[0]), (table[1024] + table[1025]) / 2.0, 1e-9);
    // A NaN input must still give a finite value, so it cannot travel onward through a stage.
    EXPECT_TRUE (std::isfinite (tableLookup (table, std::numeric_limits<double>::quiet_NaN(), table[0])));
}

// The two-lane lookup finds its index its own way; each lane must give what one lane alone
// gives (up to the last bit at the top end), at the ends, beyond them and between points.
TEST (TableLookup, TwoLanesAgreeWithOne)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Positions are table indices: NaN, magnitudes far beyond the int range, points below zero,
    // exact ends and fractions near the top. Every low/high pair is tried, 196 in all, so each
    // lane is checked against every value in the other.
    const double positions[] = { nan, -1e300, -3e9, -0.5, 0.0, 0.25, 1023.5, 2045.75, 2046.0, 2046.5, 2047.0, 2047.25, 3e9, 1e300 };
    const auto* table = TRIODE3[3];
    for (const auto low : positions)
        for (const auto high : positions)
        {
            const auto pair = tableAt (table, QMX::DSP::Double2 { low, high });
            EXPECT_DOUBLE_EQ (pair[0], tableAt (table, low)) << low;
            EXPECT_DOUBLE_EQ (pair[1], tableAt (table, high)) << high;
        }
}

namespace
{
// Four times 44.1 kHz.
constexpr double oversampledRate = 176400.0;

TubeSelection selection (int tube, int bias)
{
    // The curve row is the even row of the tube's pair, with the bias passed separately and the
    // tube's own gain.
    return { 2 * tube, bias, tubeGain (tube) };
}

// The time constant a one-pole glide shows over one step from `before` towards `target`.
double timeConstant (double before, double after, double target)
{
    // A one-pole step gives after = before + (target − before)(1 − e^(−1/(τ·rate))). Solving for τ
    // gives this expression.
    return -1.0 / (oversampledRate * std::log (1.0 - (after - before) / (target - before)));
}
} // namespace

TEST (TriodeStages, CathodesFollowTheirPlates)
{
    TriodeStages stages;
    stages.prepare (oversampledRate);
    const TriodeRun run (stages, selection (0, 0));
    // cathode3 starts at 1 rather than 0, which shows that its new value does not depend on where
    // it started.
    double cathode1 = 0.0, cathode3 = 1.0, cathodeOut = 0.0;

    const auto plate1 = run.triode1 (0.0, cathode1);
    EXPECT_NEAR (timeConstant (0.0, cathode1, (172.0 - plate1) * 0.008181818181818182), 0.09, 1e-9);

    const auto plateOut = run.outputStage (0.0, cathodeOut);
    EXPECT_NEAR (timeConstant (0.0, cathodeOut, (305.0 - plateOut / 0.3) * 0.03133333333333333), 0.05875, 1e-9);

    const auto plate3 = run.triode3 (0.0, cathode3);
    EXPECT_DOUBLE_EQ (cathode3, (180.0 - plate3) / 2200.0) << "the third triode's cathode follows at once";
}

TEST (TriodeStages, TubeGainScalesEveryStage)
{
    for (int tube : { 1, 2 })
    {
        TriodeStages stages;
        stages.prepare (oversampledRate);
        const TriodeRun unity (stages, { 2 * tube, 1, 1.0 }), scaled (stages, selection (tube, 1));

        const double expectedDb = TUBEDBTABLE[tube];
        const auto db = [] (double a, double b) { return 20.0 * std::log10 (a / b); };
        // Each run gets its own zeroed cathode states, so the scaled and unity calls do not feed
        // each other.
        double cathodes[2][3] {};
        EXPECT_NEAR (db (scaled.triode1 (0.3, cathodes[0][0]), unity.triode1 (0.3, cathodes[1][0])), expectedDb, 1e-9);
        EXPECT_NEAR (db (scaled.triode2 (0.3), unity.triode2 (0.3)), expectedDb, 1e-9);
        EXPECT_NEAR (db (scaled.triode3 (0.3, cathodes[0][1]), unity.triode3 (0.3, cathodes[1][1])), expectedDb, 1e-9);
        EXPECT_NEAR (db (scaled.outputStage (0.3, cathodes[0][2]), unity.outputStage (0.3, cathodes[1][2])), expectedDb, 1e-9);
    }
    // Tube 2 sits 1 dB below unity.
    EXPECT_NEAR (20.0 * std::log10 (tubeGain (2)), -1.0, 1e-12);
}

TEST (TriodeStages, SecondTriodeIsSilentOnSilence)
{
    TriodeStages stages;
    for (int curve = 0; curve < 6; ++curve)
        EXPECT_NEAR (TriodeRun (stages, { curve & ~1, curve & 1, 1.0 }).triode2 (0.0), 0.0, 1e-12) << curve;
}

TEST (SteadyValues, AreTheRestingPointsOfTheStages)
{
    for (int bias = 0; bias < 2; ++bias)
    {
        for (int tube = 0; tube < 3; ++tube)
        {
            SCOPED_TRACE (std::to_string (bias) + "/" + std::to_string (tube));
            // Row 1 is the Line table. Entries 2, 13 and 14 are the resting values of cathode1,
            // cathode3 and cathodeOut.
            const auto* steady = steadyValues()[1][bias][tube];

            // From cold, five seconds of silence brings every cathode to its resting point.
            TriodeStages stages;
            stages.prepare (oversampledRate);
            const TriodeRun run (stages, selection (tube, bias));
            double cathode1 = 0.0, cathode3 = 0.0, cathodeOut = 0.0;
            // 882,000 samples at the oversampled rate.
            for (int i = 0; i < 5 * (int) oversampledRate; ++i)
            {
                run.triode1 (0.0, cathode1);
                run.triode3 (0.0, cathode3);
                run.outputStage (0.0, cathodeOut);
            }
            EXPECT_NEAR (cathode1, steady[2], 1e-9);
            EXPECT_NEAR (cathode3, steady[13], 1e-9);
            EXPECT_NEAR (cathodeOut, steady[14], 1e-9);
        }
    }
}

TEST (SteadyValues, AgreeWithTheMeasuredOperatingPoints)
{
    // Measured resting values, per bias and tube: cathode1, the Mic lane's z2, cathode3,
    // cathodeOut and the high-pass states after the third triode and the output stage.
    const int entries[] = { 2, 4, 13, 14, 17, 19 };
    const double measured[2][3][6] = {
        { { 0.51221, 14.8937, 0.0496262, 0.839646, -70.8132, -83.4372 },
          { 0.59645, 13.492, 0.0533576, 0.951954, -62.6053, -82.3622 },
          { 0.692379, 11.8957, 0.0500267, 1.41042, -69.9322, -77.9739 } },
        { { 0.826489, 20.9642, 0.0814559, 0.839646, -100.784, -83.4372 },
          { 0.894503, 19.8324, 0.083539, 0.951954, -96.2018, -82.3622 },
          { 1.05536, 17.1557, 0.0819416, 1.41042, -99.7156, -77.9739 } },
    };

    const auto& table = steadyValues();
    for (int bias = 0; bias < 2; ++bias)
    {
        for (int tube = 0; tube < 3; ++tube)
        {
            const auto* mic = table[0][bias][tube];
            const auto* line = table[1][bias][tube];
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR (mic[entries[i]] / measured[bias][tube][i], 1.0, 0.02) << bias << "/" << tube << " entry " << entries[i];

            for (int e = 0; e < steadyEntries; ++e)
            {
                // These five entries rest at the same value in both modes. Entry 4 may be non-zero
                // only for Mic, and every other entry is zero in both.
                const auto isResting = e == 2 || e == 13 || e == 14 || e == 17 || e == 19;
                EXPECT_EQ (line[e], isResting ? mic[e] : 0.0) << "entry " << e;
                if (! isResting && e != 4)
                {
                    EXPECT_EQ (mic[e], 0.0) << "entry " << e;
                }
            }
        }
    }
}
