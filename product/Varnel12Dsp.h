// The Varnel-12 tube preamp engine. Plain C++17: no framework types or headers.
#pragma once

#include "../shared/qmx_dsp/qmx_dsp.h"
#include "Varnel12Meter.h"

#include <atomic>
#include <memory>

namespace QMX
{
class Varnel12Dsp final : public BaseDsp
{
public:
    // The engine keeps per-channel state in fixed arrays of this size.
    static constexpr int maxChannels = DSP::maxChannels;
    static constexpr int latency = 32;

    explicit Varnel12Dsp (BaseProcessor* owner);

    void prepareToPlay (double newSampleRate, int newBlockSize, int numInputs, int numOutputs) override;
    void releaseResources() override;
    void parameterChanged (int index, float value) override;
    void processFloat (int numSamples, const float* const* inputs, float* const* outputs) override;
    void processDouble (int numSamples, const double* const* inputs, double* const* outputs) override;
    void processBypassedFloat (int numSamples, const float* const* inputs, float* const* outputs) override;
    void processBypassedDouble (int numSamples, const double* const* inputs, double* const* outputs) override;
    // The engine has one meter: any index reads it; it reads 0 while the power is off.
    double getMeterValue (int index) const override;

    // Read by the editor's thread while audio runs, hence atomic (relaxed: a value one block
    // old is fine, a torn one is not).
    std::atomic<bool> powerOn { true };
    VuMeter meter;

    std::unique_ptr<DSP::CircularBuffer> upBuffer = std::make_unique<DSP::CircularBuffer>();
    std::unique_ptr<DSP::CircularBuffer> downBuffer = std::make_unique<DSP::CircularBuffer>();
    std::unique_ptr<DSP::CircularBuffer> dryBuffer = std::make_unique<DSP::CircularBuffer>();

private:
    template <typename Sample>
    void delayDry (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;
};
} // namespace QMX
