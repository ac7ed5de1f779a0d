/*
 * Sets the needle's low-pass for the sample rate, and clears the filter history and the shown
 * reading.
 */
#include "Varnel12Meter.h"

namespace QMX
{
void VuMeter::design (double sampleRate) noexcept
{
    DSP::prototype (meterLowpass.data(), DSP::PrototypeFilterType::LowPass, sampleRate, 2.0, 0.45, 1.0);
}

void VuMeter::reset() noexcept
{
    meterX1 = meterX2 = meterY1 = meterY2 = 0.0;
    meterValue.store (0.0, std::memory_order_relaxed);
}
} // namespace QMX
