#include "Varnel12Resampler.h"

#include <algorithm>
#include <cstring>

#if QMX_WIDE_FORM
#include <immintrin.h>
#endif

namespace QMX
{
using DSP::Double2;
using DSP::loadLanes;
using DSP::storeLanes;

void PairHistory::resize (int keptFrames, int spareFrames)
{
    kept = keptFrames;
    capacity = keptFrames + spareFrames;
    data.assign ((size_t) (2 * capacity), 0.0);
    end = kept;
}

void PairHistory::clear() noexcept
{
    std::fill (data.begin(), data.end(), 0.0);
    end = kept;
}

double* PairHistory::append (int frames) noexcept
{
    if (end + frames > capacity)
    {
        std::memmove (data.data(), data.data() + 2 * (end - kept), (size_t) (2 * kept) * sizeof (double));
        end = kept;
    }
    auto* where = data.data() + 2 * end;
    end += frames;
    return where;
}

namespace
{
constexpr int taps = DSP::interpolatorTaps;

// Two lanes: each tap meets a frame of both channels; even and odd taps sum apart so that
// the additions do not wait on each other.
template <int factor>
void upsampleLanes (const double (&kernel)[taps][DSP::maxOversampling], const double* history, int count, double* sub) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto* window = history + 2 * i;
        Double2 even[factor] {}, odd[factor] {};
        int m = 0;
        for (; m + 2 <= taps; m += 2)
        {
            const auto x0 = loadLanes<Double2> (window + 2 * m);
            const auto x1 = loadLanes<Double2> (window + 2 * m + 2);
            for (int j = 0; j < factor; ++j)
            {
                even[j] += kernel[m][j] * x0;
                odd[j] += kernel[m + 1][j] * x1;
            }
        }
        const auto last = loadLanes<Double2> (window + 2 * m);
        for (int j = 0; j < factor; ++j)
            storeLanes (sub + 2 * (factor * i + j), even[j] + kernel[m][j] * last + odd[j]);
    }
}

Double2 decimateLanes (const double* kernel, const double* window, int frames) noexcept
{
    Double2 s0 {}, s1 {}, s2 {}, s3 {};
    int k = 1; // frame 0 pads the window for the wide form
    for (; k + 4 <= frames; k += 4)
    {
        s0 += kernel[k] * loadLanes<Double2> (window + 2 * k);
        s1 += kernel[k + 1] * loadLanes<Double2> (window + 2 * k + 2);
        s2 += kernel[k + 2] * loadLanes<Double2> (window + 2 * k + 4);
        s3 += kernel[k + 3] * loadLanes<Double2> (window + 2 * k + 6);
    }
    for (; k < frames; ++k)
        s0 += kernel[k] * loadLanes<Double2> (window + 2 * k);
    return (s0 + s1) + (s2 + s3);
}

#if QMX_WIDE_FORM
// A frame of both lanes, twice, against two phases of a tap, each twice: every vector holds
// two output frames in their order, and a factor of 2 or 1 needs only the first vector. Even
// and odd taps sum apart. Leaf functions, so that no code built for AVX2 is shared with the rest.
template <int vectors>
QMX_WIDE_TARGET void upsampleWide (const double (&kernel)[taps][2 * DSP::maxOversampling], const double* history, int count,
                                   double* sub, int factor) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto* window = history + 2 * i;
        __m256d even[vectors], odd[vectors];
        for (int v = 0; v < vectors; ++v)
            even[v] = odd[v] = _mm256_setzero_pd();
        int m = 0;
        for (; m + 2 <= taps; m += 2)
        {
            const auto x0 = _mm256_broadcast_pd (reinterpret_cast<const __m128d*> (window + 2 * m));
            const auto x1 = _mm256_broadcast_pd (reinterpret_cast<const __m128d*> (window + 2 * m + 2));
            for (int v = 0; v < vectors; ++v)
            {
                even[v] = _mm256_fmadd_pd (_mm256_load_pd (kernel[m] + 4 * v), x0, even[v]);
                odd[v] = _mm256_fmadd_pd (_mm256_load_pd (kernel[m + 1] + 4 * v), x1, odd[v]);
            }
        }
        const auto last = _mm256_broadcast_pd (reinterpret_cast<const __m128d*> (window + 2 * m));
        for (int v = 0; v < vectors; ++v)
            _mm256_storeu_pd (sub + 2 * factor * i + 4 * v,
                              _mm256_add_pd (_mm256_fmadd_pd (_mm256_load_pd (kernel[m] + 4 * v), last, even[v]), odd[v]));
    }
}

// Two frames per vector against the taps doubled; a window is a whole number of vectors.
QMX_WIDE_TARGET void decimateWide (const double* kernelPairs, const double* history, int count, Double2* outputs, int frames,
                                   int factor) noexcept
{
    const auto n = 2 * frames;
    for (int i = 0; i < count; ++i)
    {
        const auto* window = history + 2 * factor * i;
        auto s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd(), s2 = _mm256_setzero_pd(), s3 = _mm256_setzero_pd();
        int k = 0;
        for (; k + 16 <= n; k += 16)
        {
            s0 = _mm256_fmadd_pd (_mm256_loadu_pd (window + k), _mm256_load_pd (kernelPairs + k), s0);
            s1 = _mm256_fmadd_pd (_mm256_loadu_pd (window + k + 4), _mm256_load_pd (kernelPairs + k + 4), s1);
            s2 = _mm256_fmadd_pd (_mm256_loadu_pd (window + k + 8), _mm256_load_pd (kernelPairs + k + 8), s2);
            s3 = _mm256_fmadd_pd (_mm256_loadu_pd (window + k + 12), _mm256_load_pd (kernelPairs + k + 12), s3);
        }
        for (; k < n; k += 4)
            s0 = _mm256_fmadd_pd (_mm256_loadu_pd (window + k), _mm256_load_pd (kernelPairs + k), s0);

        const auto sum = _mm256_add_pd (_mm256_add_pd (s0, s1), _mm256_add_pd (s2, s3));
        const auto lanes = _mm_add_pd (_mm256_castpd256_pd128 (sum), _mm256_extractf128_pd (sum, 1));
        std::memcpy (&outputs[i], &lanes, sizeof (lanes));
    }
}
#endif
} // namespace

Resampler::Resampler() : wide (DSP::processorHasWideForm()) {}

void Resampler::design (int newFactor) noexcept
{
    oversampling = newFactor;
    double up[DSP::maxOversampling][taps] {}, down[DSP::maxDecimatorTaps] {};
    DSP::designResamplingFilters (oversampling, up, down);

    // Oldest input first: tap k of the design meets the input pushed k samples ago.
    for (auto& row : upKernel)
        std::fill (std::begin (row), std::end (row), 0.0);
    for (int j = 0; j < oversampling; ++j)
        for (int m = 0; m < taps; ++m)
            upKernel[m][j] = up[j][taps - 1 - m];
    for (int m = 0; m < taps; ++m)
        for (int j = 0; j < DSP::maxOversampling; ++j)
            upKernelPairs[m][2 * j] = upKernelPairs[m][2 * j + 1] = upKernel[m][j];

    // The decimator's tap 0 meets the oldest held sample, tap k the one pushed k pushes ago.
    const auto len = 32 * oversampling + 1;
    std::fill (std::begin (downKernel), std::end (downKernel), 0.0);
    downKernel[1] = down[0];
    for (int m = 1; m < len; ++m)
        downKernel[m + 1] = down[len - m];
    for (int k = 0; k <= len; ++k)
        downKernelPairs[2 * k] = downKernelPairs[2 * k + 1] = downKernel[k];
}

void Resampler::upsample (const double* history, int count, double* sub) const noexcept
{
#if QMX_WIDE_FORM
    if (wide)
        return oversampling == 4 ? upsampleWide<2> (upKernelPairs, history, count, sub, oversampling)
                                 : upsampleWide<1> (upKernelPairs, history, count, sub, oversampling);
#endif
    switch (oversampling)
    {
        case 4: return upsampleLanes<4> (upKernel, history, count, sub);
        case 2: return upsampleLanes<2> (upKernel, history, count, sub);
        default: return upsampleLanes<1> (upKernel, history, count, sub);
    }
}

void Resampler::decimate (const double* history, int count, Double2* outputs) const noexcept
{
#if QMX_WIDE_FORM
    if (wide)
        return decimateWide (downKernelPairs, history, count, outputs, decimatorWindow(), oversampling);
#endif
    for (int i = 0; i < count; ++i)
        outputs[i] = decimateLanes (downKernel, history + 2 * oversampling * i, decimatorWindow());
}
} // namespace QMX
