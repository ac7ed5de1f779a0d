#include "Varnel12Triode.h"

#include <cmath>

namespace QMX
{
namespace
{
constexpr int knotCount = 11;

// Slopes at the measured points for a monotone piecewise-cubic (Fritsch-Carlson with the
// Fritsch-Butland weighted harmonic mean, as in shape-preserving "pchip" interpolation): the
// curve keeps a continuous slope and never overshoots or ripples between two points, so a
// plate curve stays monotonic and a flat stretch (the output stage's cut-off) stays flat.
constexpr std::array<double, knotCount> knotSlopes (const double (&y)[knotCount])
{
    const auto& x = TRIODE_SAMPLE_VOLTS;
    double h[knotCount - 1] {}, delta[knotCount - 1] {};
    for (int k = 0; k < knotCount - 1; ++k)
    {
        h[k] = x[k + 1] - x[k];
        delta[k] = (y[k + 1] - y[k]) / h[k];
    }

    std::array<double, knotCount> d {};
    for (int k = 1; k < knotCount - 1; ++k)
    {
        if (delta[k - 1] * delta[k] > 0.0)
        {
            const auto w1 = 2.0 * h[k] + h[k - 1];
            const auto w2 = h[k] + 2.0 * h[k - 1];
            d[(size_t) k] = (w1 + w2) / (w1 / delta[k - 1] + w2 / delta[k]);
        }
    }

    // Ends: three-point estimate, kept to the curve's direction and within the monotone range.
    const auto endSlope = [] (double h0, double h1, double d0, double d1)
    {
        const auto s = ((2.0 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
        if (s * d0 <= 0.0)
            return 0.0;
        if (d0 * d1 <= 0.0 && (s < 0.0 ? -s : s) > 3.0 * (d0 < 0.0 ? -d0 : d0))
            return 3.0 * d0;
        return s;
    };
    d[0] = endSlope (h[0], h[1], delta[0], delta[1]);
    d[knotCount - 1] = endSlope (h[knotCount - 2], h[knotCount - 3], delta[knotCount - 2], delta[knotCount - 3]);
    return d;
}

constexpr TriodeTable deriveCurve (const double (&y)[knotCount])
{
    const auto& x = TRIODE_SAMPLE_VOLTS;
    const auto d = knotSlopes (y);

    TriodeTable table {};
    table[0] = triodeInputScale;
    int k = 0;
    for (int i = 1; i < triodeTableSize; ++i)
    {
        const auto volts = -15.0 + 30.0 * (i - 1) / 2047.0;
        while (k < knotCount - 2 && volts > x[k + 1])
            ++k;

        const auto h = x[k + 1] - x[k];
        const auto t = (volts - x[k]) / h;
        const auto t2 = t * t;
        const auto t3 = t2 * t;
        // Cubic Hermite written as an offset from the nearer end of the segment, so that the
        // ends come out exact and a flat segment stays exactly flat rather than wobbling by
        // rounding.
        const auto rise = 3.0 * t2 - 2.0 * t3;
        const auto step = y[k + 1] - y[k];
        const auto level = t < 0.5 ? y[k] + step * rise : y[k + 1] - step * (1.0 - rise);
        table[(size_t) i] = level + h * (d[(size_t) k] * (t3 - 2.0 * t2 + t) + d[(size_t) k + 1] * (t3 - t2));
    }
    return table;
}

// Fixed point c = (rail - V T(-c)) * ratio of a stage whose cathode follows its plate. The
// right-hand side falls as c rises, so the root is unique and bisection finds it.
double solveCathode (const double* table, double scale, double rail, double ratio, double gain)
{
    auto low = 0.0, high = rail * ratio;
    for (int i = 0; i < 200; ++i)
    {
        const auto mid = 0.5 * (low + high);
        const auto excess = mid - (rail - gain * tableLookup (table, -mid, scale)) * ratio;
        (excess > 0.0 ? high : low) = mid;
    }
    return 0.5 * (low + high);
}

// The direct-current input that a resting first-order high-pass holds in its state.
double highPassRest (double frequency, double input)
{
    // The rate of a 44.1 kHz host four times oversampled; the state scales with b0, which
    // stays within 0.03 % of 1 at every rate the engine runs at.
    constexpr double referenceRate = 176400.0;
    DSP::CoefficientRecord record;
    DSP::prototype (record.data(), DSP::PrototypeFilterType::HighPass1, referenceRate, frequency, 1.0, 1.0);
    return -record[DSP::Coeff::b0] * input;
}
} // namespace

constexpr TriodeTable VARNEL_TRIODE1_COLD_A = deriveCurve (TRIODE_CURVE_SAMPLES[0]);
constexpr TriodeTable VARNEL_TRIODE1_HOT_A = deriveCurve (TRIODE_CURVE_SAMPLES[1]);
constexpr TriodeTable VARNEL_TRIODE1_COLD_B = deriveCurve (TRIODE_CURVE_SAMPLES[2]);
constexpr TriodeTable VARNEL_TRIODE1_HOT_B = deriveCurve (TRIODE_CURVE_SAMPLES[3]);
constexpr TriodeTable VARNEL_TRIODE1_COLD_C = deriveCurve (TRIODE_CURVE_SAMPLES[4]);
constexpr TriodeTable VARNEL_TRIODE1_HOT_C = deriveCurve (TRIODE_CURVE_SAMPLES[5]);
constexpr TriodeTable VARNEL_TRIODE2_COLD_A = deriveCurve (TRIODE_CURVE_SAMPLES[6]);
constexpr TriodeTable VARNEL_TRIODE2_HOT_A = deriveCurve (TRIODE_CURVE_SAMPLES[7]);
constexpr TriodeTable VARNEL_TRIODE2_COLD_B = deriveCurve (TRIODE_CURVE_SAMPLES[8]);
constexpr TriodeTable VARNEL_TRIODE2_HOT_B = deriveCurve (TRIODE_CURVE_SAMPLES[9]);
constexpr TriodeTable VARNEL_TRIODE2_COLD_C = deriveCurve (TRIODE_CURVE_SAMPLES[10]);
constexpr TriodeTable VARNEL_TRIODE2_HOT_C = deriveCurve (TRIODE_CURVE_SAMPLES[11]);
constexpr TriodeTable VARNEL_TRIODE3_COLD_A = deriveCurve (TRIODE_CURVE_SAMPLES[12]);
constexpr TriodeTable VARNEL_TRIODE3_HOT_A = deriveCurve (TRIODE_CURVE_SAMPLES[13]);
constexpr TriodeTable VARNEL_TRIODE3_COLD_B = deriveCurve (TRIODE_CURVE_SAMPLES[14]);
constexpr TriodeTable VARNEL_TRIODE3_HOT_B = deriveCurve (TRIODE_CURVE_SAMPLES[15]);
constexpr TriodeTable VARNEL_TRIODE3_COLD_C = deriveCurve (TRIODE_CURVE_SAMPLES[16]);
constexpr TriodeTable VARNEL_TRIODE3_HOT_C = deriveCurve (TRIODE_CURVE_SAMPLES[17]);
constexpr TriodeTable VARNEL_DUALTRIODE = deriveCurve (TRIODE_CURVE_SAMPLES[18]);

const double* const TRIODE1[6] = { VARNEL_TRIODE1_COLD_A.data(), VARNEL_TRIODE1_HOT_A.data(), VARNEL_TRIODE1_COLD_B.data(),
                                   VARNEL_TRIODE1_HOT_B.data(), VARNEL_TRIODE1_COLD_C.data(), VARNEL_TRIODE1_HOT_C.data() };
const double* const TRIODE2[6] = { VARNEL_TRIODE2_COLD_A.data(), VARNEL_TRIODE2_HOT_A.data(), VARNEL_TRIODE2_COLD_B.data(),
                                   VARNEL_TRIODE2_HOT_B.data(), VARNEL_TRIODE2_COLD_C.data(), VARNEL_TRIODE2_HOT_C.data() };
const double* const TRIODE3[6] = { VARNEL_TRIODE3_COLD_A.data(), VARNEL_TRIODE3_HOT_A.data(), VARNEL_TRIODE3_COLD_B.data(),
                                   VARNEL_TRIODE3_HOT_B.data(), VARNEL_TRIODE3_COLD_C.data(), VARNEL_TRIODE3_HOT_C.data() };

double tubeGain (int tube)
{
    return std::pow (10.0, TUBEDBTABLE[tube] / 20.0);
}

void TriodeStages::prepare (double oversampledRate)
{
    cathode1Coeff = 1.0 - std::exp (-1.0 / (0.09 * oversampledRate));
    cathodeOutCoeff = 1.0 - std::exp (-1.0 / (0.05875 * oversampledRate));
}

const SteadyValueTable& steadyValues()
{
    // Entries of a channel's state that rest away from zero on silence.
    enum Entry { cathode1 = 2, svfMicZ2 = 4, cathode3 = 13, cathodeOut = 14, highpass7Z1 = 17, highpass16bZ1 = 19 };

    struct Table
    {
        Table()
        {
            const TriodeStages stages;
            for (int bias = 0; bias < 2; ++bias)
            {
                for (int tube = 0; tube < 3; ++tube)
                {
                    const auto gain = tubeGain (tube);
                    const auto* t1 = TRIODE1[2 * tube + bias];
                    const auto* t3 = TRIODE3[2 * tube + bias];

                    const auto c1 = solveCathode (t1, t1[0], VRAILS_TRIODE1[bias], stages.cathode1Ratio, gain);
                    const auto c3 = solveCathode (t3, t3[0], VRAILS_TRIODE2[bias], stages.cathode3Ratio, gain);
                    const auto cOut = solveCathode (VARNEL_DUALTRIODE.data(), triodeInputScale, 305.0, stages.cathodeOutRatio, gain);
                    const auto plate3 = gain * tableLookup (t3, -c3, t3[0]);
                    const auto plateOut = gain * tableLookup (VARNEL_DUALTRIODE.data(), -cOut, triodeInputScale);

                    for (auto& block : values)
                    {
                        auto* e = block[bias][tube];
                        e[cathode1] = c1;
                        e[cathode3] = c3;
                        e[cathodeOut] = cOut;
                        e[highpass7Z1] = highPassRest (7.234315595086153, plate3);
                        e[highpass16bZ1] = highPassRest (15.915494309189533, 0.3 * plateOut);
                    }

                    // The Mic lane's state-variable filter holds the first triode's plate,
                    // scaled by the lane's gains, in its low-pass state.
                    values[0][bias][tube][svfMicZ2] = 1.9952623149688795 * 0.06823386941416697 * gain * tableLookup (t1, -c1, t1[0]);
                }
            }
        }

        SteadyValueTable values {};
    };

    static const Table table;
    return table.values;
}
} // namespace QMX
