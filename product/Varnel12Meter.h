// The VU meter's ballistics: the rectified tap signal through a slow, over-damped two-pole
// low-pass, so the needle rises and falls like a moving-coil meter without overshoot.
#pragma once

#include "../shared/qmx_dsp/qmx_dsp.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace QMX
{
class VuMeter
{
public:
    // +14.5 dB from the mixed output to the tap: a sine of peak 0.2959 reads 1.0.
    static constexpr double tapGain = 5.3088444423098835;

    void design (double sampleRate) noexcept;
    void reset() noexcept;

    // Base-rate samples of the tap. Direct form I, so that the fed-back output can be held
    // to full scale: after a loud burst the needle leaves the peg at its normal rate. The
    // reading follows at the end of the samples.
    void update (const double* candidates, int count) noexcept
    {
        const auto* r = meterLowpass.data();
        auto x1 = meterX1, x2 = meterX2, y1 = meterY1, y2 = meterY2, y = meterValue.load (std::memory_order_relaxed);
        for (int i = 0; i < count; ++i)
        {
            const auto x = std::abs (candidates[i]);
            y = r[DSP::Coeff::b0] * x + r[DSP::Coeff::b1] * x1 + r[DSP::Coeff::b2] * x2 - r[DSP::Coeff::a1] * y1 - r[DSP::Coeff::a2] * y2;
            y2 = y1;
            y1 = fullScale (y);
            x2 = x1;
            x1 = x;
        }
        meterX1 = x1;
        meterX2 = x2;
        meterY1 = y1;
        meterY2 = y2;
        meterValue.store (y, std::memory_order_relaxed);
    }

    void update (double candidate) noexcept { update (&candidate, 1); }

    // With silence in, whether the needle has come down so far (below 1e-20) that it may as
    // well stop at 0: the filter alone would take about a minute to get there.
    bool atRest() const noexcept
    {
        constexpr double floor = 1e-20;
        return std::abs (meterX1) < floor && std::abs (meterX2) < floor && std::abs (meterY1) < floor && std::abs (meterY2) < floor;
    }

    // For the editor's thread: 0 to 1, and 0 for a reading that is not a number.
    double reading() const noexcept { return fullScale (meterValue.load (std::memory_order_relaxed)); }

    DSP::CoefficientRecord meterLowpass { 1.0, 0.0, 0.0, 0.0, 0.0 };
    double meterX1 = 0.0, meterX2 = 0.0, meterY1 = 0.0, meterY2 = 0.0;
    std::atomic<double> meterValue { 0.0 };

private:
    // Written so that a non-finite value lands on 0 and the meter recovers from it.
    static double fullScale (double y) noexcept { return y > 0.0 ? std::min (y, 1.0) : 0.0; }
};
} // namespace QMX
