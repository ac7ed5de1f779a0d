// Every design is checked by evaluating the frequency response of the record it produces,
// against the analog prototype or the textbook gains, never by repeating its formulas.
#include "qmx_dsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace QMX::DSP;

namespace
{
constexpr double pi = 3.141592653589793;
using Complex = std::complex<double>;

// Evaluates the record's transfer function on the unit circle, with omega in radians per sample
// from 0 to π and z standing for z^-1 = e^{-jω}; the leading 1 in the denominator means the record
// holds its coefficients already divided by a0, so only b0, b1, b2, a1 and a2 are read.
Complex response (const double* record, double omega)
{
    const auto z = std::polar (1.0, -omega);
    return (record[Coeff::b0] + record[Coeff::b1] * z + record[Coeff::b2] * z * z)
         / (1.0 + record[Coeff::a1] * z + record[Coeff::a2] * z * z);
}

// Converts hertz to radians per sample first: 1000 Hz at 48 kHz gives 2π·1000/48000 ≈ 0.131, and
// fs/2 gives π, the Nyquist point the tests probe.
double gainAt (const double* record, double hz, double sampleRate)
{
    return std::abs (response (record, 2.0 * pi * hz / sampleRate));
}

// Magnitude of the discrete-time Fourier transform of count taps at omega, summing
// taps[n]·e^{-jωn} directly, so a filter's response is measured without running it.
double firGain (const double* taps, int count, double omega)
{
    Complex sum = 0.0;
    for (int n = 0; n < count; ++n)
        sum += taps[n] * std::polar (1.0, -omega * n);
    return std::abs (sum);
}

// Uniform noise in [-1, 1) from a fixed seed, so every call returns the same sequence and two
// filters fed from it receive identical input.
std::vector<double> noise (size_t length)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    std::vector<double> signal (length);
    for (auto& x : signal)
        x = uniform (random);
    return signal;
}
} // namespace

// The expected gains follow from each design with g = 2 and Q = 0.8: a first-order shelf crosses
// its corner at the rms of its plateaus, √((4 + 1)/2) ≈ 1.58; the first-order high-pass is 3 dB
// down there, 2/√2 ≈ 1.41; the second-order low- and high-pass reach g·Q = 1.6; the second-order
// shelves sit halfway in decibels, √2; the notch falls to zero, while the band-pass and peak reach
// g.
TEST (Prototype, CookbookGainsAtDcCentreAndNyquist)
{
    constexpr double fs = 48000.0, f = 1000.0, q = 0.8, g = 2.0;
    const auto midShelf = std::sqrt ((g * g + 1.0) / 2.0);

    struct Case { PrototypeFilterType type; double dc, centre, nyquist; };
    const Case cases[] = {
        { PrototypeFilterType::HighPass1, 0.0, g / std::sqrt (2.0), g },
        { PrototypeFilterType::LowShelf1, g, midShelf, 1.0 },
        { PrototypeFilterType::HighShelf1, 1.0, midShelf, g },
        { PrototypeFilterType::AllPass1, g, g, g },
        { PrototypeFilterType::LowPass, g, g * q, 0.0 },
        { PrototypeFilterType::HighPass, 0.0, g * q, g },
        { PrototypeFilterType::BandPass, 0.0, g, 0.0 },
        { PrototypeFilterType::Notch, g, 0.0, g },
        { PrototypeFilterType::AllPass, g, g, g },
        { PrototypeFilterType::LowShelf, g, std::sqrt (g), 1.0 },
        { PrototypeFilterType::HighShelf, 1.0, std::sqrt (g), g },
        { PrototypeFilterType::Peak, 1.0, g, 1.0 },
    };

    for (const auto& c : cases)
    {
        CoefficientRecord record;
        prototype (record.data(), c.type, fs, f, q, g);
        // Failures are labelled with the type's enumerator value, since the cases carry no names.
        SCOPED_TRACE (static_cast<int> (c.type));
        EXPECT_NEAR (gainAt (record.data(), 0.0, fs), c.dc, 1e-9);
        EXPECT_NEAR (gainAt (record.data(), f, fs), c.centre, 1e-9);
        EXPECT_NEAR (gainAt (record.data(), fs / 2.0, fs), c.nyquist, 1e-9);
    }
}

// A frequency above Nyquist must produce exactly the record made at 0.995 of Nyquist, so these
// designs hold the frequency at that limit; EXPECT_EQ compares every coefficient bit for bit.
TEST (Prototype, HoldsTheFrequencyBelowNyquist)
{
    for (auto type : { PrototypeFilterType::HighPass1, PrototypeFilterType::LowPass, PrototypeFilterType::Peak })
    {
        CoefficientRecord above, limit;
        prototype (above.data(), type, 44100.0, 30000.0, 0.7, 2.0);
        prototype (limit.data(), type, 44100.0, 0.995 * 22050.0, 0.7, 2.0);
        EXPECT_EQ (above, limit);
    }
}

// A gain of 1 must cancel itself: b0 = 1, b1 = a1 and b2 = a2 make the numerator equal the
// denominator, so the response is 1 at every frequency.
TEST (Designs, UnityGainGivesAFlatRecord)
{
    for (auto type : { PrototypeFilterType::LowShelf1, PrototypeFilterType::HighShelf1, PrototypeFilterType::LowShelf,
                       PrototypeFilterType::HighShelf, PrototypeFilterType::Peak })
    {
        CoefficientRecord record;
        prototype (record.data(), type, 48000.0, 1000.0, 0.6, 1.0);
        EXPECT_NEAR (record[Coeff::b0], 1.0, 1e-12);
        EXPECT_NEAR (record[Coeff::b1], record[Coeff::a1], 1e-12);
        EXPECT_NEAR (record[Coeff::b2], record[Coeff::a2], 1e-12);
    }

    // The prewarped designs are checked by their response rather than their coefficients, from DC
    // to Nyquist at 176.4 kHz, with a looser 1e-5 for the peak.
    CoefficientRecord shelf, peak;
    prewarped (shelf.data(), PrototypeFilterType::HighShelf, 176400.0, 4500.0, 0.6, 1.0);
    prewarped (peak.data(), PrototypeFilterType::Peak, 176400.0, 400.0, 0.6, 1.0);
    for (double hz : { 0.0, 100.0, 400.0, 4500.0, 20000.0, 88200.0 })
    {
        EXPECT_NEAR (gainAt (shelf.data(), hz, 176400.0), 1.0, 1e-9) << hz;
        EXPECT_NEAR (gainAt (peak.data(), hz, 176400.0), 1.0, 1e-5) << hz;
    }
}

// The analog peak (s² + g·w/Q·s + w²)/(s² + w/Q·s + w²) is 1 at DC and g at s = jw; the record
// must match it at DC and at the centre, and at Nyquist up to the cap below.
TEST (Prewarped, PeakMeetsTheAnalogCentreAndNyquistGains)
{
    struct Case { double fs, f, q, gain; };
    const Case cases[] = {
        { 176400.0, 400.0, 0.6, 3.9810717055349727 },
        { 44100.0, 700.0, 0.05, 3.9810717055349727 },
        { 48000.0, 150.0, 0.9, 1.7179083871575882 },
        { 44100.0, 15000.0, 2.0, 4.0 },
        { 44100.0, 30000.0, 1.0, 4.0 }, // centre above Nyquist: clamped, still a peak at the top
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.f);
        const auto w = 2.0 * pi * c.f;
        const auto analog = [&] (double omega)
        {
            const Complex s (0.0, omega);
            return std::abs ((s * s + c.gain * w / c.q * s + w * w) / (s * s + w / c.q * s + w * w));
        };
        // The centre is held at 0.999 of Nyquist in radians per second: in the 30 kHz case at 44.1
        // kHz it lands at 0.999·π·44100 rather than 2π·30000.
        const auto centre = std::min (w, 0.999 * pi * c.fs);
        const auto centreGain = analog (centre);
        // At Nyquist the expected gain is the analog one, capped at 1 + 0.999999·(centreGain − 1),
        // just short of the centre gain.
        const auto nyquistGain = std::min (analog (pi * c.fs), 1.0 + 0.999999 * (centreGain - 1.0));

        CoefficientRecord boost, cut;
        prewarped (boost.data(), PrototypeFilterType::Peak, c.fs, c.f, c.q, c.gain);
        prewarped (cut.data(), PrototypeFilterType::Peak, c.fs, c.f, c.q, 1.0 / c.gain);

        EXPECT_NEAR (gainAt (boost.data(), 0.0, c.fs), 1.0, 1e-9);
        EXPECT_NEAR (gainAt (boost.data(), centre / (2.0 * pi), c.fs), centreGain, 1e-9);
        EXPECT_NEAR (gainAt (boost.data(), c.fs / 2.0, c.fs), nyquistGain, 1e-9);

        // Designing with gain 1/g must give the exact inverse: the product of the two complex
        // responses, phase included, is 1 at each probed omega.
        for (double omega : { 0.0, 0.01, 0.3, 1.0, 2.5, pi })
            EXPECT_NEAR (std::abs (response (boost.data(), omega) * response (cut.data(), omega) - 1.0), 0.0, 1e-9) << "cut inverts boost";
    }
}

TEST (Prewarped, PeakAtTheMidControlsRange)
{
    // The Mid control's +12 dB at 400 Hz on a 44.1 kHz host, four times oversampled.
    CoefficientRecord record;
    prewarped (record.data(), PrototypeFilterType::Peak, 176400.0, 400.0, 0.6, std::pow (10.0, 12.0 / 20.0));
    // Measured in decibels, so the tolerance is 1e-9 dB rather than a linear ratio.
    EXPECT_NEAR (20.0 * std::log10 (gainAt (record.data(), 400.0, 176400.0)), 12.0, 1e-9);
    EXPECT_NEAR (gainAt (record.data(), 0.0, 176400.0), 1.0, 1e-12);
}

// The analog shelf (1 + √g/Q·s + g·s²)/(1 + s/Q + s²), with s normalised to the corner, runs from
// 1 at DC to g at infinity; the record must match it exactly at DC and at Nyquist, and within 1 %
// at the corner.
TEST (Prewarped, HighShelfReachesTheAnalogShelfAtNyquist)
{
    struct Case { double fs, f, q, gain; };
    const Case cases[] = {
        { 176400.0, 4500.0, 0.6, 2.29 },
        { 176400.0, 1000.0, 0.6, 2.29 },
        { 44100.0, 26000.0, 0.8, 3.162277660168379 }, // corner above 0.35 fs: poles held at 15435 Hz
        { 48000.0, 26000.0, 0.8, 3.162277660168379 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.f);
        const auto w = 2.0 * pi * c.f;
        const auto analog = [&] (double omega)
        {
            const Complex s (0.0, omega / w);
            return std::abs ((1.0 + std::sqrt (c.gain) / c.q * s + c.gain * s * s) / (1.0 + s / c.q + s * s));
        };

        CoefficientRecord record;
        prewarped (record.data(), PrototypeFilterType::HighShelf, c.fs, c.f, c.q, c.gain);
        EXPECT_NEAR (gainAt (record.data(), 0.0, c.fs), 1.0, 1e-9);
        EXPECT_NEAR (gainAt (record.data(), c.fs / 2.0, c.fs), analog (pi * c.fs), 1e-9);

        // Corners above 0.35·fs are held there, so the corner comparison uses the held frequency:
        // 0.35·44100 = 15435 Hz and 0.35·48000 = 16800 Hz, both below the 26 kHz asked for.
        const auto corner = std::min (c.f, 0.35 * c.fs);
        EXPECT_NEAR (gainAt (record.data(), corner, c.fs) / analog (2.0 * pi * corner), 1.0, 0.01);
    }
}

// The analog references are scaled by the designs' gain of 2. The cookbook test expects the
// prototype low-pass to be 0 at Nyquist, but the prewarped one must reach the analog low-pass's
// gain at π·fs.
TEST (Prewarped, LowAndHighPassMatchTheirPrototypes)
{
    const auto w = 2.0 * pi * 1000.0;
    const auto highPass = [&] (double omega)
    {
        const Complex s (0.0, omega);
        return 2.0 * std::abs (s * s / (s * s + w / 0.707 * s + w * w));
    };
    CoefficientRecord record;
    prewarped (record.data(), PrototypeFilterType::HighPass, 48000.0, 1000.0, 0.707, 2.0);
    EXPECT_NEAR (gainAt (record.data(), 0.0, 48000.0), 0.0, 1e-12);
    EXPECT_NEAR (gainAt (record.data(), 1000.0, 48000.0), highPass (w), 1e-9);
    // omega = √w/48000 radians per sample corresponds to the analog √w ≈ 79.3 rad/s, about 12.6
    // Hz, deep in the high-pass's stopband, where the ratio to the analog response must still be 1
    // within 1e-6.
    EXPECT_NEAR (std::abs (response (record.data(), std::sqrt (w) / 48000.0)) / highPass (std::sqrt (w)), 1.0, 1e-6);

    for (double q : { 0.5, 0.707, 1.5 })
    {
        const auto corner = 2.0 * pi * 15000.0;
        const auto lowPass = [&] (double omega)
        {
            const Complex s (0.0, omega / corner);
            return 2.0 * std::abs (1.0 / (1.0 + s / q + s * s));
        };
        prewarped (record.data(), PrototypeFilterType::LowPass, 44100.0, 15000.0, q, 2.0);
        EXPECT_NEAR (gainAt (record.data(), 0.0, 44100.0), 2.0, 1e-9) << q;
        EXPECT_NEAR (gainAt (record.data(), 22050.0, 44100.0), lowPass (pi * 44100.0), 1e-9) << q;
    }
}

// For a first-order low shelf the prewarped design must equal the cookbook prototype bit for bit.
TEST (Prewarped, OtherTypesAreTheCookbookDesigns)
{
    CoefficientRecord ours, cookbook;
    prewarped (ours.data(), PrototypeFilterType::LowShelf1, 176400.0, 50.0, 0.7, 3.0);
    prototype (cookbook.data(), PrototypeFilterType::LowShelf1, 176400.0, 50.0, 0.7, 3.0);
    EXPECT_EQ (ours, cookbook);
}

// Converting a record to state-variable parameters must not change what it does: the same noise,
// run through the record directly and through the state-variable form, must agree within 1e-9 at
// every sample, for a peak, a high shelf, a low-pass, a 7 Hz high-pass at 96 kHz whose pole lies
// close to z = 1, and a low shelf.
TEST (StateVariable, RunsTheRecordsResponse)
{
    std::vector<CoefficientRecord> records (5);
    prewarped (records[0].data(), PrototypeFilterType::Peak, 176400.0, 400.0, 0.6, 3.0);
    prewarped (records[1].data(), PrototypeFilterType::HighShelf, 176400.0, 4500.0, 0.6, 2.0);
    prototype (records[2].data(), PrototypeFilterType::LowPass, 48000.0, 3000.0, 0.45, 1.0);
    prototype (records[3].data(), PrototypeFilterType::HighPass1, 96000.0, 7.0, 1.0, 1.0);
    prototype (records[4].data(), PrototypeFilterType::LowShelf1, 96000.0, 50.0, 1.0, 4.0);

    const auto input = noise (4000);
    for (const auto& record : records)
    {
        StateVariableParameters svf;
        toStateVariable (record.data(), svf.data());

        double direct[2] = {}, stateVariable[2] = {};
        auto worst = 0.0;
        for (auto x : input)
            worst = std::max (worst, std::abs (processRecord (record.data(), direct, x) - processStateVariable (svf.data(), stateVariable[0], stateVariable[1], x)));
        EXPECT_LT (worst, 1e-9);
    }
}

TEST (StateVariable, FlatRecordPassesItsInput)
{
    // b0 = 1, b1 = a1 and b2 = a2 make the numerator equal the denominator, so the response is
    // flat; the state-variable mixes must then be 1 for high- and low-pass and 2R for band-pass,
    // the weights with which its three outputs add back up to the input.
    const CoefficientRecord flat { 1.0, -1.2, -1.2, 0.5, 0.5 };
    StateVariableParameters svf;
    toStateVariable (flat.data(), svf.data());
    EXPECT_NEAR (svf[Svf::mHp], 1.0, 1e-12);
    EXPECT_NEAR (svf[Svf::mLp], 1.0, 1e-12);
    EXPECT_NEAR (svf[Svf::mBp], 2.0 * svf[Svf::R], 1e-12);

    double state[2] = {};
    for (auto x : noise (100))
        EXPECT_NEAR (processStateVariable (svf.data(), state[0], state[1], x), x, 1e-12);
}

// The first-order runner keeps one state instead of two, and for a first-order high-pass record it
// must give exactly the same output as the full form: EXPECT_EQ, not a tolerance.
TEST (Records, FirstOrderFormMatchesTheFullForm)
{
    CoefficientRecord record;
    prototype (record.data(), PrototypeFilterType::HighPass1, 176400.0, 15.915494309189533, 1.0, 1.0);
    double state[2] = {}, z1 = 0.0;
    for (auto x : noise (500))
        EXPECT_EQ (processRecord (record.data(), state, x), processFirstOrder (record.data(), z1, x));
}

// The record times its inverse must have magnitude 1 at each probed omega, and inverting twice
// must return the original coefficients within 1e-12; the record is the high shelf whose corner is
// held below Nyquist.
TEST (Records, InvertingTwiceRestoresTheRecord)
{
    CoefficientRecord record;
    prewarped (record.data(), PrototypeFilterType::HighShelf, 48000.0, 26000.0, 0.8, 3.162277660168379);
    auto inverse = record;
    invert (inverse.data());
    for (double omega : { 0.0, 0.5, 2.0, pi })
        EXPECT_NEAR (std::abs (response (record.data(), omega) * response (inverse.data(), omega)), 1.0, 1e-12);

    invert (inverse.data());
    for (size_t i = 0; i < record.size(); ++i)
        EXPECT_NEAR (inverse[i], record[i], 1e-12);
}

namespace
{
// Designs the interpolator and the decimator for oversampling factor l. up holds the interpolator
// as factor polyphase branches, and down holds the decimator as one filter; each has taps()
// coefficients, 32·factor + 1 in all, so 33, 65 and 129 for factors 1, 2 and 4.
struct ResamplingFilters
{
    explicit ResamplingFilters (int l) : factor (l) { designResamplingFilters (factor, up, down); }

    int taps() const { return 32 * factor + 1; }

    // The interpolator's phases woven back into one filter at the oversampled rate.
    std::vector<double> interpolator() const
    {
        // Tap n of the full filter is tap n / factor of phase n % factor: with factor 2, tap 5
        // comes from up[1][2].
        std::vector<double> full ((size_t) taps());
        for (int n = 0; n < taps(); ++n)
            full[(size_t) n] = up[n % factor][n / factor];
        return full;
    }

    int factor;
    // Zero-initialised, so the entries beyond a phase's share of the filter read as 0 in the sums
    // below.
    double up[maxOversampling][interpolatorTaps] = {};
    double down[maxDecimatorTaps] = {};
};
} // namespace

// Mirror-symmetric taps give both filters linear phase, a constant delay of half their length.
TEST (Resampling, FiltersAreSymmetricAndKeepTheLevel)
{
    for (int factor : { 1, 2, 4 })
    {
        const ResamplingFilters filters (factor);
        const auto full = filters.interpolator();
        for (int n = 0; n < filters.taps(); ++n)
        {
            EXPECT_NEAR (filters.down[n], filters.down[filters.taps() - 1 - n], 1e-15) << n;
            EXPECT_NEAR (full[(size_t) n], full[(size_t) (filters.taps() - 1 - n)], 1e-15) << n;
        }

        // Each interpolator phase passes DC at unit gain: zero-stuffing loses no level.
        for (int phase = 0; phase < factor; ++phase)
        {
            auto sum = 0.0;
            for (auto tap : filters.up[phase])
                sum += tap;
            EXPECT_NEAR (sum, 1.0, 2e-4) << "L = " << factor << ", phase " << phase;
        }

        // The last tap, n = 32·factor, falls in phase 0; index 32 of any later phase would be n =
        // 32·factor + phase, past the end of the filter, so it must stay 0.
        for (int phase = 1; phase < factor; ++phase)
            EXPECT_EQ (filters.up[phase][32], 0.0);
    }
}

// With factor 1 both filters are 33 taps with a single 1 at the centre tap 16: each is a pure
// 16-sample delay, 32 for the round trip.
TEST (Resampling, NoOversamplingIsAPlainDelay)
{
    const ResamplingFilters filters (1);
    for (int n = 0; n < 33; ++n)
    {
        const auto expected = n == 16 ? 1.0 : 0.0;
        EXPECT_NEAR (filters.up[0][n], expected, 1e-12) << n;
        EXPECT_NEAR (filters.down[n], expected, 1e-12) << n;
    }
}

TEST (Resampling, PassbandFlatStopbandRejected)
{
    for (int factor : { 2, 4 })
    {
        const ResamplingFilters filters (factor);
        // The base rate's Nyquist, in radians per sample at the oversampled rate: π/2 for factor
        // 2, π/4 for factor 4.
        const auto band = pi / factor;

        // The decimator must be flat within 0.02 dB up to 0.8 of that edge, probed every 0.001
        // radian.
        for (auto omega = 0.0; omega <= 0.8 * band; omega += 0.001)
            EXPECT_NEAR (20.0 * std::log10 (firGain (filters.down, filters.taps(), omega)), 0.0, 0.02) << omega;

        // Beyond the cut-off plus the window's main lobe the sidelobes of the 72 dB window rule.
        const auto mainLobe = 2.0 * std::acos (1.0 / std::cosh (std::acosh (3981.0717055349733) / (32.0 * factor)));
        // mainLobe is the main-lobe width the formula gives for a window of order 32·factor whose
        // sidelobe ratio is 3981.07, that is 10^(72/20); the stopband scan starts that far past
        // 0.95 of the edge and steps every 0.0001 radian up to π.
        auto worst = 0.0;
        for (auto omega = 0.95 * band + mainLobe; omega <= pi; omega += 0.0001)
            worst = std::max (worst, firGain (filters.down, filters.taps(), omega));
        EXPECT_LT (20.0 * std::log10 (worst), -72.0) << "L = " << factor;
    }
}

// Runs the whole round trip by hand: zero-stuffing by factor, convolving with the woven
// interpolator, then convolving with the decimator and keeping every factor-th sample. Each filter
// delays by 16·factor oversampled samples, half its length, so the pair delays by 32·factor
// oversampled samples, which is 32 base samples for every factor.
TEST (Resampling, RoundTripDelaysByThirtyTwoBaseSamples)
{
    for (int factor : { 1, 2, 4 })
    {
        const ResamplingFilters filters (factor);
        const auto interpolator = filters.interpolator();

        std::vector<double> input (600);
        for (size_t k = 0; k < input.size(); ++k)
            input[k] = 0.5 * std::sin (2.0 * pi * 1000.0 * (double) k / 48000.0) + 0.3 * std::sin (2.0 * pi * 7000.0 * (double) k / 48000.0 + 1.0);

        std::vector<double> stuffed (input.size() * (size_t) factor, 0.0);
        for (size_t k = 0; k < input.size(); ++k)
            stuffed[k * (size_t) factor] = input[k];

        // Direct convolution output at index m, with samples before the start taken as zero.
        const auto filter = [] (const std::vector<double>& taps, const std::vector<double>& x, size_t m)
        {
            auto sum = 0.0;
            for (size_t n = 0; n < taps.size() && n <= m; ++n)
                sum += taps[n] * x[m - n];
            return sum;
        };

        std::vector<double> oversampled (stuffed.size());
        for (size_t m = 0; m < stuffed.size(); ++m)
            oversampled[m] = filter (interpolator, stuffed, m);

        const std::vector<double> decimator (filters.down, filters.down + filters.taps());
        // The comparison starts at k = 100, past the 64 base samples the two filters need to fill
        // from the zeros before the start.
        for (size_t k = 100; k < input.size(); ++k)
            EXPECT_NEAR (filter (decimator, oversampled, k * (size_t) factor), input[k - 32], 2e-3) << "L = " << factor << ", k = " << k;
    }
}
