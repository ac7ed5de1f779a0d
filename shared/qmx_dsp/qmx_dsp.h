// The maker's shared DSP: the engine interface every product implements, the delay line
// type and the filter design routines. Plain C++17 and the standard library only, so that
// engines build, test and benchmark without the plug-in framework.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace QMX
{
class BaseProcessor;

// The processor owns exactly one engine and talks to it only through this interface.
// Processing runs in place: the processor passes the same channel array as inputs and
// outputs, so an engine reads each input sample of a channel before writing its output.
class BaseDsp
{
public:
    explicit BaseDsp (BaseProcessor* owner) : processor (owner) {}
    virtual ~BaseDsp() = default;

    BaseDsp (const BaseDsp&) = delete;
    BaseDsp& operator= (const BaseDsp&) = delete;

    virtual void prepareToPlay (double newSampleRate, int newBlockSize, int numInputs, int numOutputs) = 0;
    virtual void releaseResources() = 0;
    virtual void parameterChanged (int index, float value) = 0;
    virtual void processFloat (int numSamples, const float* const* inputs, float* const* outputs) = 0;
    virtual void processDouble (int numSamples, const double* const* inputs, double* const* outputs) = 0;
    virtual void processBypassedFloat (int numSamples, const float* const* inputs, float* const* outputs) = 0;
    virtual void processBypassedDouble (int numSamples, const double* const* inputs, double* const* outputs) = 0;
    virtual double getMeterValue (int index) const = 0;
    virtual double getHostMeterValue (int index) const;

    // Read by the processor after every prepareToPlay and reported to the host.
    int latencySamples = 0;
    int blockSize = 0;
    double sampleRate = 0.0;
    int numInputChannels = 0;
    int numOutputChannels = 0;
    BaseProcessor* const processor;
};

namespace DSP
{
// Engines hold per-channel state in fixed arrays of this many channels.
constexpr int maxChannels = 8;

// The one rule by which a preparation counts as a change of sample rate, for the processor
// and its engine alike: equal within the smallest normal double or a relative double
// epsilon; non-finite rates only when identical.
bool sameSampleRate (double a, double b) noexcept;

// Multi-channel mirrored ring: every sample is stored twice, `length` apart, so the `length`
// most recent samples of a channel always lie contiguous in memory (filters read them as a
// plain array). With p the next write position, data[c][p + length - k] is the sample pushed
// k pushes ago, and data[c][p + length] (== data[c][p]) the one the next push overwrites.
class CircularBuffer
{
public:
    CircularBuffer() = default;

    // Replaces `buffer` by a new zeroed buffer of the given size. The replaced buffer stays
    // allocated as the new one's `retired` until the next realloc, so storage that a
    // processing call may still be reading is never freed under it; an older retired
    // generation is destroyed first. On allocation failure `buffer` is left as it was.
    static void realloc (std::unique_ptr<CircularBuffer>& buffer, int newNumChannels, int newLength);

    // Zeroes every sample and rewinds every channel; a buffer without storage is left alone.
    void clear();

    void push (int channel, double sample) noexcept
    {
        auto& p = writePos[(size_t) channel];
        auto* d = data[(size_t) channel].data();
        d[p] = sample;
        d[p + length] = sample;
        p = (p + 1 == length) ? 0 : p + 1;
    }

    // The sample pushed `length` pushes ago: the one the next push overwrites.
    double oldest (int channel) const noexcept { return data[(size_t) channel][(size_t) writePos[(size_t) channel]]; }

    // The `length` most recent samples of a channel, oldest first.
    const double* window (int channel) const noexcept { return data[(size_t) channel].data() + writePos[(size_t) channel]; }

    int numChannels = 0;
    int length = 0;
    std::vector<std::vector<double>> data;
    std::vector<int> writePos;
    std::unique_ptr<CircularBuffer> retired;
};

// A second-order (or degenerate first-order) section: b0, b1, a1, b2, a2 with a0 = 1, so
// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). Records are plain runs of five
// doubles because the engine glides them coefficient by coefficient in its smoothing bank.
using CoefficientRecord = std::array<double, 5>;
namespace Coeff
{
enum Index { b0, b1, a1, b2, a2 };
}

// Code with many multiply-adds can come in a second, wide form: the same source built for
// AVX2 and FMA, which every x86-64 processor of the last decade has but the plug-in's one
// binary cannot assume. Mark such a function QMX_WIDE_TARGET (it may inline anything) and
// call it only where processorHasWideForm() said yes.
#if defined(__x86_64__) || defined(__i386__)
#define QMX_WIDE_FORM 1
#define QMX_WIDE_TARGET __attribute__ ((target ("avx2,fma")))
#else
#define QMX_WIDE_FORM 0
#endif

// Whether this processor runs the wide form; asked once, the answer does not change.
bool processorHasWideForm() noexcept;

// Two channels side by side. GCC and Clang map it onto the target's vector registers; every
// operation works lane by lane with the same rounding as on a single double, so a pair of
// channels computes exactly what each channel computes alone, in half the instructions.
using Double2 = double __attribute__ ((vector_size (16)));

// One lane (double) or two adjacent lanes (Double2) of per-channel state.
template <typename Lanes>
Lanes loadLanes (const double* p) noexcept
{
    Lanes v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

template <typename Lanes>
void storeLanes (double* p, Lanes v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

// x held to low...high, lane by lane.
inline double clampLanes (double x, double low, double high) noexcept
{
    return x < low ? low : (high < x ? high : x);
}

inline Double2 clampLanes (Double2 x, double low, double high) noexcept
{
#if defined(__SSE2__)
    __m128d v;
    std::memcpy (&v, &x, sizeof (v));
    v = _mm_min_pd (_mm_max_pd (v, _mm_set1_pd (low)), _mm_set1_pd (high));
    std::memcpy (&x, &v, sizeof (v));
    return x;
#else
    return Double2 { clampLanes (x[0], low, high), clampLanes (x[1], low, high) };
#endif
}

// Transposed direct form II with the state z1, z2.
template <typename Lanes>
Lanes processRecord (const double* record, Lanes& z1, Lanes& z2, Lanes x) noexcept
{
    const Lanes y = record[Coeff::b0] * x + z1;
    z1 = record[Coeff::b1] * x - record[Coeff::a1] * y + z2;
    z2 = record[Coeff::b2] * x - record[Coeff::a2] * y;
    return y;
}

inline double processRecord (const double* record, double* state, double x) noexcept
{
    return processRecord (record, state[0], state[1], x);
}

// The same form for a first-order record (b2 = a2 = 0), which needs only z1.
template <typename Lanes>
Lanes processFirstOrder (const double* record, Lanes& z1, Lanes x) noexcept
{
    const Lanes y = record[Coeff::b0] * x + z1;
    z1 = record[Coeff::b1] * x - record[Coeff::a1] * y;
    return y;
}

// Swaps numerator and denominator, so a cut designed as a boost is its exact inverse.
void invert (double* record) noexcept;

enum class PrototypeFilterType
{
    HighPass1 = 2,
    LowShelf1 = 3,
    HighShelf1 = 4,
    AllPass1 = 5,
    LowPass = 6,
    HighPass = 7,
    BandPass = 8,
    Notch = 9,
    AllPass = 10,
    LowShelf = 11,
    HighShelf = 12,
    Peak = 13
};

// Cookbook designs; gain is linear. The frequency is held below 0.995 of Nyquist so that
// every design stays stable at any sample rate.
void prototype (double* record, PrototypeFilterType type, double sampleRate, double frequency, double q, double gain) noexcept;

// Designs matched to the analog prototype up to Nyquist, where the cookbook forms cramp:
// LowPass, HighPass, HighShelf (gain >= 1) and Peak. Other types go to `prototype`.
void prewarped (double* record, PrototypeFilterType type, double sampleRate, double frequency, double q, double gain) noexcept;

// Parameters g, R, m_hp, m_bp, m_lp of the trapezoidal state-variable filter that has the
// record's response. Unlike the record, it tolerates its coefficients gliding sample by
// sample, which is how the engine moves the input network.
using StateVariableParameters = std::array<double, 5>;
namespace Svf
{
enum Index { g, R, mHp, mBp, mLp };
}

void toStateVariable (const double* record, double* parameters) noexcept;

// One sample of the state-variable filter with states s1, s2.
template <typename Lanes>
Lanes processStateVariable (const double* parameters, Lanes& s1, Lanes& s2, Lanes u) noexcept
{
    const auto g = parameters[Svf::g];
    const auto r2 = 2.0 * parameters[Svf::R];
    // A reciprocal depends only on the parameters, which keeps the division off the path
    // from input to output.
    const auto inverse = 1.0 / (1.0 + r2 * g + g * g);
    const Lanes hp = (u - (g + r2) * s1 - s2) * inverse;
    const Lanes bp = g * hp + s1;
    const Lanes lp = g * bp + s2;
    s1 += 2.0 * g * hp;
    s2 += 2.0 * g * bp;
    return parameters[Svf::mHp] * hp + parameters[Svf::mBp] * bp + parameters[Svf::mLp] * lp;
}

// Linear-phase oversampling filters for factor L = 1, 2 or 4: the interpolator as L phases of
// 33 taps (phase-major, rows beyond L untouched) and the decimator as 32 L + 1 taps (the rest
// untouched). Each delays by 16 base-rate samples, so the round trip matches the 32-sample
// dry delay. The interpolator carries the factor L that zero-stuffing takes away.
constexpr int maxOversampling = 4;
constexpr int interpolatorTaps = 33;
constexpr int maxDecimatorTaps = 32 * maxOversampling + 1;

void designResamplingFilters (int factor,
                              double (&upCoeffs)[maxOversampling][interpolatorTaps],
                              double (&downCoeffs)[maxDecimatorTaps]) noexcept;
} // namespace DSP
} // namespace QMX
