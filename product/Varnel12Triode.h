// The triode section of the Varnel-12: three single-triode stages and the output stage, each
// a static plate curve with (for three of them) a cathode-bias state that moves the operating
// point. Plain C++17, no framework.
#pragma once

#include "../shared/qmx_dsp/qmx_dsp.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace QMX
{
// Element 0 is the input scale (1/30 per volt); elements 1 to 2048 are plate voltages at
// grid-to-cathode voltages evenly spaced from -15 V to +15 V.
constexpr int triodeTableSize = 2049;
using TriodeTable = std::array<double, triodeTableSize>;
constexpr double triodeInputScale = 0.0333333333;

// The measured points every curve passes through: plate voltage at these grid voltages.
inline constexpr double TRIODE_SAMPLE_VOLTS[11] = { -15.0, -8.0, -4.0, -2.0, -1.0, 0.0, 1.0, 2.0, 4.0, 8.0, 15.0 };

// Rows: TRIODE1, TRIODE2, TRIODE3, each COLD_A, HOT_A, COLD_B, HOT_B, COLD_C, HOT_C; then DUALTRIODE.
inline constexpr double TRIODE_CURVE_SAMPLES[19][11] = {
    { 172, 171.3, 154.2, 130.6, 116.5, 101.8, 86.74, 72, 49.96, 18.37, 0.04085 },
    { 255, 251.5, 212.4, 176.9, 157.4, 137.5, 117.6, 98.11, 65.7, 23.7, 0.009769 },
    { 172, 168.8, 143.6, 120, 106.9, 93.27, 79.58, 66.21, 45.06, 16.22, 0.006896 },
    { 255, 248.4, 204.6, 169.8, 151.1, 132, 113.1, 94.47, 62.88, 22.35, 0.00875 },
    { 172, 169.1, 139, 114.9, 102, 89.04, 76.23, 64.62, 45.41, 15.4, 0.0001486 },
    { 255, 244.1, 192.2, 158.1, 140.4, 122.7, 105.2, 88.52, 61.46, 20.88, 0.03138 },
    { 180, 173.9, 129.2, 101, 89.06, 77.57, 66.53, 56.02, 37.04, 9.718, 0.01661 },
    { 280, 252.8, 178.6, 138.3, 121.4, 105.4, 90.21, 75.82, 50, 13.06, 0.01029 },
    { 180, 175.1, 130.4, 102, 89.99, 78.38, 67.21, 56.59, 37.41, 9.797, 0.008741 },
    { 280, 264.1, 188.1, 145.9, 128.3, 111.4, 95.38, 80.22, 52.94, 13.84, 0.01001 },
    { 180, 174.7, 131.3, 105.7, 94.01, 82.46, 71.16, 60.25, 40.19, 10.65, 0.009554 },
    { 280, 257.7, 188.1, 150.9, 134, 117.4, 101.2, 85.58, 57.02, 15.08, 0.0107 },
    { 180, 170.3, 120.6, 91.69, 80.78, 70.31, 60.23, 50.65, 33.38, 8.688, 0.001366 },
    { 280, 255.3, 174.8, 131.4, 115, 99.57, 84.98, 71.26, 46.79, 12.14, 0.00507 },
    { 180, 156.9, 108.8, 83, 73.01, 63.58, 54.51, 45.88, 30.29, 7.907, 0.006956 },
    { 280, 248.2, 169.6, 128.1, 112.2, 97.23, 83.05, 69.68, 45.8, 11.9, 0.006407 },
    { 180, 172.4, 126.2, 100.2, 88.97, 77.93, 67.16, 56.79, 37.8, 9.985, 0.01654 },
    { 280, 253.1, 180.7, 142.7, 126.5, 110.6, 95.21, 80.43, 53.47, 14.09, 0.006753 },
    { 305, 305, 305, 302, 282.2, 255.6, 226.8, 200, 147, 55.15, 0.1762 },
};

extern const TriodeTable VARNEL_TRIODE1_COLD_A, VARNEL_TRIODE1_HOT_A, VARNEL_TRIODE1_COLD_B,
                         VARNEL_TRIODE1_HOT_B, VARNEL_TRIODE1_COLD_C, VARNEL_TRIODE1_HOT_C;
extern const TriodeTable VARNEL_TRIODE2_COLD_A, VARNEL_TRIODE2_HOT_A, VARNEL_TRIODE2_COLD_B,
                         VARNEL_TRIODE2_HOT_B, VARNEL_TRIODE2_COLD_C, VARNEL_TRIODE2_HOT_C;
extern const TriodeTable VARNEL_TRIODE3_COLD_A, VARNEL_TRIODE3_HOT_A, VARNEL_TRIODE3_COLD_B,
                         VARNEL_TRIODE3_HOT_B, VARNEL_TRIODE3_COLD_C, VARNEL_TRIODE3_HOT_C;
extern const TriodeTable VARNEL_DUALTRIODE;

// Indexed by 2 * tube + bias: Tube 0/1/2 picks the A/B/C curves, Bias Low/High COLD/HOT.
extern const double* const TRIODE1[6];
extern const double* const TRIODE2[6];
extern const double* const TRIODE3[6];

inline constexpr double VRAILS_TRIODE1[2] = { 172.0, 255.0 };
inline constexpr double VRAILS_TRIODE2[2] = { 180.0, 280.0 };
inline constexpr double TUBEDBTABLE[3] = { 0.0, -0.2, -1.0 };
inline constexpr double OUTPUTXFMRGAINDB[3] = { 0.0, 0.0, 3.6 };

// The linear gain V of a tube, applied to the output of every stage.
double tubeGain (int tube);

// The curve at `position` table steps along it (0 at -15 V, 2047 at +15 V); positions beyond
// the ends return the end values, and one that is not a number the first element.
inline double tableAt (const double* table, double position) noexcept
{
    const auto p = std::min (std::max (0.0, position), 2047.0);
    const auto i = (int) p;
    const auto i2 = std::min (i, 2046);
    const auto f = p - i;
    return table[1 + i] + (table[2 + i2] - table[1 + i]) * f;
}

// Two lanes look up independently: the table index differs per lane. The position arithmetic
// runs on both lanes at once, and each lane fetches its two neighbouring points in one load.
// The last segment is taken with a fraction of 1 instead of the end point with a fraction of 0,
// which can differ in the last bit only.
inline DSP::Double2 tableAt (const double* table, DSP::Double2 position) noexcept
{
#if defined(__SSE2__)
    __m128d v;
    std::memcpy (&v, &position, sizeof (v));
    const auto p = _mm_min_pd (_mm_max_pd (v, _mm_setzero_pd()), _mm_set1_pd (2047.0)); // not a number: 0
    // The index takes a shorter way to the loads, since a stage's cathode waits on them: the
    // position truncated, then held at 0 from below as an integer (not a number, and anything
    // far below the range, truncates to a negative integer).
    const auto truncated = _mm_cvttpd_epi32 (_mm_min_pd (_mm_set1_pd (2046.0), v));
    const auto i = _mm_and_si128 (truncated, _mm_cmpgt_epi32 (truncated, _mm_setzero_si128()));
    const auto f = _mm_sub_pd (p, _mm_cvtepi32_pd (i));
    const auto first = _mm_loadu_pd (table + 1 + _mm_cvtsi128_si32 (i));
    const auto second = _mm_loadu_pd (table + 1 + _mm_cvtsi128_si32 (_mm_srli_si128 (i, 4)));
    const auto low = _mm_unpacklo_pd (first, second);
    const auto high = _mm_unpackhi_pd (first, second);
    const auto y = _mm_add_pd (low, _mm_mul_pd (_mm_sub_pd (high, low), f));
    DSP::Double2 result;
    std::memcpy (&result, &y, sizeof (result));
    return result;
#else
    return DSP::Double2 { tableAt (table, position[0]), tableAt (table, position[1]) };
#endif
}

// The curve at x volts, for a curve whose input scale is `scale`; inputs beyond +-15 V return
// the end values.
template <typename Lanes>
Lanes tableLookup (const double* table, Lanes x, double scale) noexcept
{
    return tableAt (table, x * (scale * 2047.0) + 1023.5);
}

// What the stages run with; it changes only when a tube switch applies.
struct TubeSelection
{
    int tubeRow = 0; // twice the tube index
    int bias = 0;    // 0 = Low (cold curves), 1 = High (hot curves)
    double gain = 1.0;

    int curve() const noexcept { return tubeRow + bias; }
};

// The stages' coefficients for the oversampled rate they run at; TriodeRun runs them.
class TriodeStages
{
public:
    // Glide coefficients for the oversampled rate the stages run at.
    void prepare (double oversampledRate);

    // The second triode's output at 0 V.
    static double triode2Rest (const TubeSelection& tube) noexcept
    {
        const auto* table = TRIODE2[tube.curve()];
        return (table[1024] + table[1025]) / 2.0;
    }

    double cathode1Coeff = 0.0;
    double cathode1Ratio = 0.008181818181818182;
    double cathode3Ratio = 0.00045454545454545455;
    double cathodeOutRatio = 0.03133333333333333;
    double cathodeOutCoeff = 0.0;
};

// The stages for one tube selection, with everything a sample needs that does not change
// from one sample to the next worked out once, for a run of samples. Each stage runs one
// channel (double) or two adjacent channels side by side (DSP::Double2); the cathode states
// are the caller's, so that a run of samples keeps them in registers.
//
// A cathode that follows its plate through a low-pass moves from vk to
// vk + ((rail - plate) * ratio - vk) * coeff. It is worked as vk * keep + rest - pull * curve,
// and the curve's position as x's share minus vk's, so that from one sample's cathode to the
// next only the table lookup and two multiply-adds wait on each other.
class TriodeRun
{
public:
    TriodeRun (const TriodeStages& stages, const TubeSelection& tube) noexcept
        : gain (tube.gain),
          table1 (TRIODE1[tube.curve()]), steps1 (table1[0] * 2047.0), keep1 (1.0 - stages.cathode1Coeff),
          rest1 (stages.cathode1Coeff * stages.cathode1Ratio * VRAILS_TRIODE1[tube.bias]),
          pull1 (stages.cathode1Coeff * stages.cathode1Ratio * gain),
          table2 (TRIODE2[tube.curve()]), steps2 (table2[0] * 2047.0), rest2 (TriodeStages::triode2Rest (tube)),
          gain2 (gain * 0.3981071705534972),
          table3 (TRIODE3[tube.curve()]), steps3 (table3[0] * 2047.0),
          rest3 (VRAILS_TRIODE2[tube.bias] * stages.cathode3Ratio), pull3 (stages.cathode3Ratio * gain),
          keepOut (1.0 - stages.cathodeOutCoeff), restOut (stages.cathodeOutCoeff * stages.cathodeOutRatio * 305.0),
          pullOut (stages.cathodeOutCoeff * stages.cathodeOutRatio * gain), gainOut (0.3 * gain)
    {
    }

    template <typename Lanes>
    Lanes triode1 (Lanes x, Lanes& cathode) const noexcept
    {
        const auto vk = cathode;
        const Lanes curve = tableAt (table1, (x * steps1 + 1023.5) - vk * steps1);
        cathode = (vk * keep1 + rest1) - pull1 * curve;
        return gain * curve;
    }

    // Centred on the curve's output at 0 V: this stage has no cathode state to bias it.
    template <typename Lanes>
    Lanes triode2 (Lanes r) const noexcept
    {
        return (tableAt (table2, r * steps2 + 1023.5) - rest2) * gain2;
    }

    // The cathode follows the plate at once: (rail - plate) * ratio.
    template <typename Lanes>
    Lanes triode3 (Lanes h, Lanes& cathode) const noexcept
    {
        const Lanes curve = tableAt (table3, (h * steps3 + 1023.5) - cathode * steps3);
        cathode = rest3 - pull3 * curve;
        return gain * curve;
    }

    template <typename Lanes>
    Lanes outputStage (Lanes h, Lanes& cathode) const noexcept
    {
        constexpr auto steps = triodeInputScale * 2047.0;
        const auto vk = cathode;
        const Lanes curve = tableAt (VARNEL_DUALTRIODE.data(), (h * steps + 1023.5) - vk * steps);
        cathode = (vk * keepOut + restOut) - pullOut * curve;
        return gainOut * curve;
    }

private:
    double gain;
    const double* table1;
    double steps1, keep1, rest1, pull1;
    const double* table2;
    double steps2, rest2, gain2;
    const double* table3;
    double steps3, rest3, pull3;
    double keepOut, restOut, pullOut, gainOut;
};

// Per-channel resting states, [Mic/Line][bias][tube][entry], in the engine's state order.
constexpr int steadyEntries = 29;
using SteadyValueTable = double[2][2][3][steadyEntries];

// Solved once from the stage equations and the curves, on first use; shared by all instances.
const SteadyValueTable& steadyValues();
} // namespace QMX
