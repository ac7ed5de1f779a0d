/*
 * Signal-processing helpers shared by the processors: a CPU feature test, a tolerant sample-rate
 * comparison, a double-length delay buffer that is replaced rather than resized, and designers of
 * second-order coefficient records. Every record is written through normalise, which divides out
 * a0 and stores b0, b1, a1, b2 and a2 at the Coeff indices. prototype builds direct bilinear
 * designs from the sample rate, frequency, Q and gain. prewarped sends low-pass, high-pass,
 * high-shelf and peak types to designs that also match the analog response at Nyquist, and passes
 * every other type to prototype. invert and toStateVariable work on a finished record, and
 * designResamplingFilters fills windowed-sinc tables for an oversampling factor.
 */
#include "qmx_dsp.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace QMX
{
double BaseDsp::getHostMeterValue (int) const
{
    // Returns zero for every meter index.
    return 0.0;
}

namespace DSP
{
// With QMX_WIDE_FORM set, this is true only when the running CPU has both AVX2 and FMA;
// __builtin_cpu_init has to run before __builtin_cpu_supports is queried. Without the macro it
// always returns false.
bool processorHasWideForm() noexcept
{
#if QMX_WIDE_FORM
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}

bool sameSampleRate (double a, double b) noexcept
{
    // Non-finite rates are equal only when identical, so equal infinities match and NaN never
    // matches.
    if (! std::isfinite (a) || ! std::isfinite (b))
        return a == b;

    // The tolerance is one epsilon of the larger magnitude, about 1.1e-11 at 48000. The floor of
    // the smallest normal double lets zero and tiny values compare equal.
    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<double>::min()
        || difference <= std::numeric_limits<double>::epsilon() * std::max (std::abs (a), std::abs (b));
}

// The previous buffer is not destroyed: it moves into the new buffer's retired member and is freed
// only by the next realloc, which first releases the one retired before it. So after this call at
// most two buffers exist.
void CircularBuffer::realloc (std::unique_ptr<CircularBuffer>& buffer, int newNumChannels, int newLength)
{
    if (buffer != nullptr)
        buffer->retired.reset();

    auto fresh = std::make_unique<CircularBuffer>();
    fresh->numChannels = newNumChannels;
    fresh->length = newLength;
    // Each channel gets 2 * length zeroed samples; for example, 2 channels of length 512 give two
    // vectors of 1024.
    fresh->data.assign ((size_t) newNumChannels, std::vector<double> ((size_t) (2 * newLength), 0.0));
    fresh->writePos.assign ((size_t) newNumChannels, 0);
    fresh->retired = std::move (buffer);
    buffer = std::move (fresh);
}

// Zeroes the samples and write positions but keeps the sizes and the retired buffer.
void CircularBuffer::clear()
{
    for (auto& channel : data)
        std::fill (channel.begin(), channel.end(), 0.0);

    std::fill (writePos.begin(), writePos.end(), 0);
}

namespace
{
constexpr double pi = 3.141592653589793;

// Stores numerator n and denominator d as a record normalised to a0 = 1.
void normalise (double* record, double n0, double n1, double n2, double d0, double d1, double d2) noexcept
{
    // d0 must be non-zero. All five values are passed in before any store, so callers may read
    // from the same record.
    record[Coeff::b0] = n0 / d0;
    record[Coeff::b1] = n1 / d0;
    record[Coeff::a1] = d1 / d0;
    record[Coeff::b2] = n2 / d0;
    record[Coeff::a2] = d2 / d0;
}

double square (double x) noexcept
{
    return x * x;
}

// Second-order low-pass whose gain at Nyquist is the analog prototype's, rather than the
// bilinear transform's zero, matched at a corner chosen from the prototype's shape.
void prewarpedLowPass (double* record, double fs, double f, double q, double gain) noexcept
{
    const auto w = 2.0 * pi * f;
    // This is the squared magnitude of the analog second-order low-pass, which is 1 at DC.
    const auto analogPower = [&] (double omega) { return 1.0 / (square (1.0 - square (omega / w)) + square (omega / (q * w))); };

    // By algebra, hn equals sqrt(analogPower(pi * fs)), the analog magnitude at Nyquist.
    auto hn = 2.0 / std::sqrt (square (fs / (f * q)) + square (2.0 - square (0.7071067811865476 * fs / f)));
    // alpha1 and alpha2 divide by (hn - 1)², so hn is moved off 1 while keeping its side.
    if (std::abs (hn - 1.0) < 1e-6)
        hn = hn < 1.0 ? 0.999999 : 1.000001;

    double x;
    if (q > 0.7071077811865476)
    {
        // This branch uses the analog resonance peak at w * sqrt(1 - 1/(2q²)), a value that is
        // real only for q² above one half. It is capped at a fixed fraction of the sample rate.
        const auto wp = std::min (w * std::sqrt (1.0 - 1.0 / (2.0 * q * q)), 3.1258846903218442 * fs);
        // Keeping hp above hn keeps hp² - hn² positive, and the clamp keeps the tangent away from
        // zero and infinity.
        const auto hp = std::max (std::sqrt (analogPower (wp)), 1.000001 * hn);
        const auto tp = std::clamp (std::abs (std::tan (wp / (2.0 * fs))), 1e-6, 1e6);
        x = std::pow ((hp * hp - hn * hn) / (hp * hp - 1.0), 0.25) * tp;
    }
    else
    {
        const auto x1 = std::tan (w * std::sqrt (0.5 * (2.0 - 1.0 / (q * q) + std::sqrt (4.0 / hn + (1.0 - 4.0 * q * q) / (q * q * q * q)))) / (2.0 * fs));
        const auto x2 = std::pow (1.0 - hn * hn, 0.25) * w / (2.0 * fs);
        // Without a resonance peak, x takes the smaller of two candidate warped corners.
        x = std::min (x2, x1);
    }

    // These are analog power samples at the frequencies whose bilinear tangents are x and x /
    // sqrt(hn). alpha1 and alpha2 are derived from them and hn.
    const auto p1 = analogPower (2.0 * fs * std::atan (x));
    const auto p2 = analogPower (2.0 * fs * std::atan (x / std::sqrt (hn)));
    const auto alpha1 = std::sqrt ((p1 - p2) * hn / (square (hn - 1.0) * (hn + p2)));
    const auto alpha2 = std::sqrt ((p1 - p2) * hn * hn / (square (hn - 1.0) * (hn + p1) * p2));
    const auto x2 = x * x;
    const auto rootHn = std::sqrt (hn);

    // At z = 1 the numerator and denominator sums are gain·4·alpha1·alpha2·x² and
    // 4·alpha1·alpha2·x², so the DC gain is exactly gain. At z = -1 they are
    // gain·4·alpha1·alpha2·hn and 4·alpha1·alpha2, so the Nyquist gain is gain·hn.
    normalise (record,
               gain * alpha1 * (alpha2 * (hn + x2) + rootHn * x),
               2.0 * gain * alpha1 * alpha2 * (x2 - hn),
               gain * alpha1 * (alpha2 * (hn + x2) - rootHn * x),
               alpha2 * (alpha1 * x2 + x + alpha1),
               2.0 * alpha1 * alpha2 * (x2 - 1.0),
               alpha2 * (alpha1 * x2 - x + alpha1));
}

// Second-order high-pass that meets the analog gain at the corner and at a second point below.
void prewarpedHighPass (double* record, double fs, double f, double q, double gain) noexcept
{
    const auto w = 2.0 * pi * f;
    const auto wc = std::min (w, 0.85 * pi * fs);
    // The second match point is the square root of wc in rad/s; for example, wc = 2π·1000 ≈ 6283
    // gives about 79.3.
    const auto wr = std::sqrt (wc);
    // This is the analog high-pass magnitude, which tends to 1 as omega grows.
    const auto analogGain = [&] (double omega) { return 1.0 / std::sqrt (square (w / (q * omega)) + square (1.0 - square (w / omega))); };

    const auto m1 = analogGain (wc);
    const auto m2 = analogGain (wr);
    const auto t1 = std::tan (wc / (2.0 * fs));
    const auto t2 = std::tan (wr / (2.0 * fs));
    // The floor keeps the square root's argument positive, and qh is the Q used in the digital
    // denominator.
    const auto qh = std::sqrt (std::max (square (m1 * t2 / m2) - t1 * t1, 1e-6)) * t2 / (t1 * t1 - t2 * t2);
    const auto d = m1 * gain / qh;

    // The numerator d·(1, -2, 1) places a double zero at z = 1, so the DC gain is zero. At z = -1
    // the numerator sum is 4d and the denominator sum is 4, so the Nyquist gain is m1·gain/qh.
    normalise (record, d, -2.0 * d, d, 1.0 + t1 * t1 + t1 / qh, 2.0 * (t1 * t1 - 1.0), 1.0 + t1 * t1 - t1 / qh);
}

// High shelf (gain >= 1) whose Nyquist gain is the analog shelf's; poles and zeros are
// placed by a fixed iteration so that the curve also meets the analog one near the corner.
void prewarpedHighShelf (double* record, double fs, double f, double q, double gain) noexcept
{
    const auto w = 2.0 * pi * f;
    const auto nyquist = pi * fs;
    const auto wc = std::min (w, 0.7 * nyquist);
    // This analog shelf magnitude is 1 at DC and tends to gain as omega grows.
    const auto analogGain = [&] (double omega)
    {
        const auto r2 = square (omega / w);
        return std::sqrt ((square (1.0 - gain * r2) + gain * square (omega / (q * w))) / (square (1.0 - r2) + square (omega / (q * w))));
    };

    const auto hn = analogGain (nyquist);
    const auto t = std::tan (wc / (2.0 * fs));
    const auto t2 = t / std::sqrt (hn);
    const auto h1 = analogGain (2.0 * fs * std::atan (t));
    const auto h2 = analogGain (2.0 * fs * std::atan (t2));
    const auto c1 = square (hn - 1.0);
    const auto c2 = square (1.0 / hn - 1.0);

    auto v = q;
    // Eight fixed passes solve qa from v and then v from qa, starting at q, with no convergence
    // test.
    for (int i = 0; i < 8; ++i)
    {
        const auto x = h1 / std::sqrt (hn / (v * v) + c1);
        v = (1.0 / h2) / std::sqrt ((1.0 / hn) / (x * x) + c2);
    }

    const auto qa = h1 / std::sqrt (hn / (v * v) + c1);
    const auto qb = (1.0 / h2) / std::sqrt ((1.0 / hn) / (qa * qa) + c2);

    // With t2 = t / sqrt(hn), the sums at z = 1 are 4·hn·t2² and 4t², which gives a DC gain of 1.
    // At z = -1 they are 4hn and 4, which gives a Nyquist gain of exactly hn.
    normalise (record,
               hn * (1.0 + t2 / qb + t2 * t2),
               2.0 * hn * (t2 * t2 - 1.0),
               hn * (1.0 - t2 / qb + t2 * t2),
               1.0 + t / qa + t * t,
               2.0 * (t * t - 1.0),
               1.0 - t / qa + t * t);
}

// Peaking equaliser with the analog prototype's Nyquist gain (Orfanidis 1997, reference
// gain 1). Cuts are the exact inverse of the matching boost.
void prewarpedPeak (double* record, double fs, double f, double q, double gain) noexcept
{
    // Gains of 0.5 and 2 both give a peak of 2. The floor keeps g above 1, so the divisions by gb2
    // - 1 and g2 - 1 stay finite.
    const auto peak = std::max (gain < 1.0 ? 1.0 / gain : gain, 1.000001);
    const auto w = 2.0 * pi * f;
    const auto omega0 = std::min (w, 3.1384510609362035 * fs);
    const auto q2 = q * q;
    const auto w2 = w * w;
    const auto peak2 = peak * peak;
    const auto analogPower = [&] (double omega)
    {
        const auto d = square (w2 - omega * omega);
        return (q2 * d + peak2 * w2 * omega * omega) / (q2 * d + w2 * omega * omega);
    };

    const auto t0 = std::tan (omega0 / (2.0 * fs));
    // At omega0 = w, analogPower is peak², so g equals peak unless the cap lowered omega0.
    const auto g = std::sqrt (analogPower (omega0));
    const auto gb2 = g;
    const auto g2 = g * g;

    const auto x = 2.0 * (2.0 * gb2 * q2 + peak2 - gb2 - 2.0 * q2 - std::sqrt ((peak2 - gb2 + 4.0 * q2 * (gb2 - 1.0)) * (peak2 - gb2))) / (gb2 - 1.0);
    const auto tb = std::tan (w * std::sqrt (x) / (2.0 * q) / (2.0 * fs));
    const auto tb2 = tb * tb;

    const auto nyquist2 = 9.869604401089358 * fs * fs;
    const auto d = square (w2 - nyquist2);
    const auto nyquistGain = std::sqrt ((peak2 * w2 * nyquist2 + q2 * d) / (w2 * nyquist2 + q2 * d));
    // nyquistGain repeats analogPower's formula at the frequency whose square is nyquist2. Capping
    // g1 just under g keeps g2 - g1² positive.
    const auto g1 = std::min (nyquistGain, 1.0 + 0.999999 * (g - 1.0));

    const auto ff = t0 * t0 * std::sqrt ((g2 - g1 * g1) / (g2 - 1.0));
    const auto dd = 2.0 * ff * (g2 - g1 - std::sqrt ((g2 - 1.0) * (g2 - g1 * g1)));
    const auto aq = std::sqrt ((dd * tb2 + gb2 * square (tb2 - ff) - square (g1 * tb2 - ff)) / ((g2 - gb2) * tb2));
    const auto bq = std::sqrt (aq * aq * g2 - dd);

    // At z = 1 both the boost and base sums are 4ff, so the DC gain is 1. At z = -1 they are 4g1
    // and 4, so the Nyquist gain of a boost is g1.
    const double boost[] = { g1 + ff + bq, -2.0 * (g1 - ff), g1 + ff - bq };
    const double base[] = { 1.0 + ff + aq, -2.0 * (1.0 - ff), 1.0 + ff - aq };

    if (gain >= 1.0)
        normalise (record, boost[0], boost[1], boost[2], base[0], base[1], base[2]);
    else
        normalise (record, base[0], base[1], base[2], boost[0], boost[1], boost[2]);
}

// Chebyshev polynomial of degree n, for the window's frequency samples (x >= 0 there).
double chebyshev (int n, double x) noexcept
{
    // The cosine form applies inside [-1, 1] and the cosh form above it, where acosh is defined
    // for the window's non-negative arguments.
    return std::abs (x) <= 1.0 ? std::cos (n * std::acos (x)) : std::cosh (n * std::acosh (x));
}
} // namespace

void invert (double* record) noexcept
{
    // b0 is saved because normalise overwrites record[b0]. The result is 1/H, normalised by the
    // old b0, which must be non-zero.
    const auto b0 = record[Coeff::b0];
    normalise (record, 1.0, record[Coeff::a1], record[Coeff::a2], b0, record[Coeff::b1], record[Coeff::b2]);
}

void prototype (double* record, PrototypeFilterType type, double sampleRate, double frequency, double q, double gain) noexcept
{
    // The frequency is limited to 0.995 of Nyquist: for example, a 48000 Hz rate and a 30000 Hz
    // request use 23880 Hz.
    const auto w = 2.0 * pi * std::min (frequency, 0.995 * sampleRate / 2.0) / sampleRate;
    const auto s = std::sin (w);
    const auto c = std::cos (w);
    const auto alpha = s / (2.0 * q);
    // The shelves and the peak take gain through its square root a, while the other types multiply
    // the numerator by gain.
    const auto a = std::sqrt (gain);
    const auto shelfAlpha = 2.0 * std::sqrt (a) * alpha;

    switch (type)
    {
        case PrototypeFilterType::HighPass1:
            // First-order types leave b2 and a2 at zero. Here the numerator sums to zero at z = 1,
            // so the DC gain is zero.
            return normalise (record, gain * (1.0 + c), -gain * (1.0 + c), 0.0, 1.0 + c + s, s - 1.0 - c, 0.0);
        case PrototypeFilterType::LowShelf1:
            return normalise (record, gain * s + 1.0 + c, gain * s - 1.0 - c, 0.0, 1.0 + c + s, s - 1.0 - c, 0.0);
        case PrototypeFilterType::HighShelf1:
            return normalise (record, s + gain * (1.0 + c), s - gain * (1.0 + c), 0.0, 1.0 + c + s, s - 1.0 - c, 0.0);
        case PrototypeFilterType::AllPass1:
            return normalise (record, gain * (s - 1.0 - c), gain * (1.0 + c + s), 0.0, 1.0 + c + s, s - 1.0 - c, 0.0);
        case PrototypeFilterType::LowPass:
            return normalise (record, gain * (1.0 - c) / 2.0, gain * (1.0 - c), gain * (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
        case PrototypeFilterType::HighPass:
            return normalise (record, gain * (1.0 + c) / 2.0, -gain * (1.0 + c), gain * (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
        case PrototypeFilterType::BandPass:
            return normalise (record, gain * alpha, 0.0, -gain * alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
        case PrototypeFilterType::Notch:
            return normalise (record, gain, -2.0 * c * gain, gain, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
        case PrototypeFilterType::AllPass:
            return normalise (record, gain * (1.0 - alpha), -2.0 * c * gain, gain * (1.0 + alpha), 1.0 + alpha, -2.0 * c, 1.0 - alpha);
        case PrototypeFilterType::LowShelf:
            return normalise (record,
                              a * ((a + 1.0) - (a - 1.0) * c + shelfAlpha),
                              2.0 * a * ((a - 1.0) - (a + 1.0) * c),
                              a * ((a + 1.0) - (a - 1.0) * c - shelfAlpha),
                              (a + 1.0) + (a - 1.0) * c + shelfAlpha,
                              -2.0 * ((a - 1.0) + (a + 1.0) * c),
                              (a + 1.0) + (a - 1.0) * c - shelfAlpha);
        case PrototypeFilterType::HighShelf:
            return normalise (record,
                              a * ((a + 1.0) + (a - 1.0) * c + shelfAlpha),
                              -2.0 * a * ((a - 1.0) + (a + 1.0) * c),
                              a * ((a + 1.0) + (a - 1.0) * c - shelfAlpha),
                              (a + 1.0) - (a - 1.0) * c + shelfAlpha,
                              2.0 * ((a - 1.0) - (a + 1.0) * c),
                              (a + 1.0) - (a - 1.0) * c - shelfAlpha);
        case PrototypeFilterType::Peak:
            return normalise (record, 1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c, 1.0 - alpha / a);
    }

    // An enumerator that the switch does not cover yields a pass-through record with b0 = 1 and
    // the rest 0.
    normalise (record, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0);
}

void prewarped (double* record, PrototypeFilterType type, double sampleRate, double frequency, double q, double gain) noexcept
{
    switch (type)
    {
        case PrototypeFilterType::LowPass:   return prewarpedLowPass (record, sampleRate, frequency, q, gain);
        case PrototypeFilterType::HighPass:  return prewarpedHighPass (record, sampleRate, frequency, q, gain);
        case PrototypeFilterType::HighShelf: return prewarpedHighShelf (record, sampleRate, frequency, q, gain);
        case PrototypeFilterType::Peak:      return prewarpedPeak (record, sampleRate, frequency, q, gain);
        // Every other type gets the plain design, with the same arguments.
        default:                             return prototype (record, type, sampleRate, frequency, q, gain);
    }
}

void toStateVariable (const double* record, double* parameters) noexcept
{
    const auto b0 = record[Coeff::b0];
    const auto b1 = record[Coeff::b1];
    const auto b2 = record[Coeff::b2];
    const auto a1 = record[Coeff::a1];
    const auto a2 = record[Coeff::a2];

    // Complex roots keep the conversion defined for records that are not stable.
    const auto z1 = std::sqrt (std::complex<double> (-(1.0 + a1 + a2), 0.0));
    // For a stable record, 1 + a1 + a2 and 1 - a1 + a2 are positive, so both roots are imaginary
    // and their ratio and product are real.
    const auto z2 = std::sqrt (std::complex<double> (-(1.0 - a1 + a2), 0.0));
    const auto p = (z1 * z2).real();

    // For example, a1 = -1 and a2 = 0.5 give sums of 0.5 and 2.5, g = sqrt(0.2) ≈ 0.447, p ≈
    // -1.118 and R ≈ 0.447.
    parameters[Svf::g] = (z1 / z2).real();
    parameters[Svf::R] = (a2 - 1.0) / p;
    // mHp is the record's gain at z = -1 and mLp its gain at z = 1.
    parameters[Svf::mHp] = (b0 - b1 + b2) / (1.0 - a1 + a2);
    parameters[Svf::mBp] = 2.0 * (b2 - b0) / p;
    parameters[Svf::mLp] = (b0 + b1 + b2) / (1.0 + a1 + a2);
}

void designResamplingFilters (int factor,
                              double (&upCoeffs)[maxOversampling][interpolatorTaps],
                              double (&downCoeffs)[maxDecimatorTaps]) noexcept
{
    // For example, factor 4 gives order 128, 129 decimator taps and centre 64. order + 1 must fit
    // maxDecimatorTaps, and factor must not exceed maxOversampling.
    const int order = 32 * factor;
    const double centre = order / 2;
    const double span = order + 1;
    // With factor 1, the sinc at pi is 1 at the centre and near zero at other integers, so the
    // filter is close to a single impulse.
    const auto cutoff = factor == 1 ? pi : 2.9845130209103035 / factor;

    // Dolph-Chebyshev window with 72 dB sidelobes, from its frequency samples.
    constexpr double ripple = 3981.0717055349733;
    constexpr double twoOverRipple = 0.0005023772863019159;
    // x0 is chosen so that chebyshev(order, x0) = cosh(acosh(ripple)) = ripple.
    const auto x0 = std::cosh (std::acosh (ripple) / order);

    // Only indices 1 to order/2 are filled; index 0 stays zero and is never read.
    std::array<double, maxDecimatorTaps / 2 + 1> spectrum {};
    auto spectrumSum = 0.0;
    for (int k = 1; k <= order / 2; ++k)
    {
        spectrum[(size_t) k] = chebyshev (order, x0 * std::cos (k * pi / span));
        spectrumSum += spectrum[(size_t) k];
    }

    const auto tap = [&] (int n)
    {
        // Taps past the filter are zero, which pads interpolator phases whose index factor·j + i
        // runs beyond order.
        if (n > order)
            return 0.0;

        auto sum = 0.0;
        for (int k = 1; k <= order / 2; ++k)
            sum += spectrum[(size_t) k] * std::cos (2.0 * pi * k * (n - centre) / span);

        // At n = centre every cosine is 1 and sum equals spectrumSum, so the window is 1 at the
        // centre.
        const auto window = (1.0 + twoOverRipple * sum) / (1.0 + twoOverRipple * spectrumSum);
        const auto phase = cutoff * (n - centre);
        // Near the centre, the limit value 1 replaces sin(phase)/phase.
        const auto sinc = std::abs (phase) > 2.220446049250313e-16 ? std::sin (phase) / phase : 1.0;
        return sinc * cutoff / pi * window;
    };

    // Phase i takes every factor-th tap starting at i. Each is scaled by factor, because
    // zero-stuffed input carries only one sample in factor.
    for (int i = 0; i < factor; ++i)
        for (int j = 0; j < interpolatorTaps; ++j)
            upCoeffs[i][j] = factor * tap (factor * j + i);

    // The decimator uses the whole filter, order + 1 taps, without scaling.
    for (int n = 0; n <= order; ++n)
        downCoeffs[n] = tap (n);
}
} // namespace DSP
} // namespace QMX
