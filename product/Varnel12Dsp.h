// The Varnel-12 tube preamp engine. Plain C++17: no framework types or headers.
#pragma once

#include "../shared/qmx_dsp/qmx_dsp.h"
#include "Varnel12Meter.h"
#include "Varnel12Triode.h"

#include <array>
#include <atomic>
#include <memory>

namespace QMX
{
// Where each control lives in the smoothing bank.
namespace Slot
{
enum : int
{
    power = 0,          // 1 on, 0 off
    phase = 1,          // 1 keeps the polarity, 0 inverts it
    micLine = 2,        // 1 Line, 0 Mic
    inputNetwork = 3,   // state-variable parameters g, R, m_hp, m_bp, m_lp
    mix = 8,
    outputLevel = 21,
    outputTaper = 22,
    bass = 23,          // coefficient records from here on
    mid = 28,
    treble = 33,
    outputFilterA = 38,
    outputFilterB = 43,
    outputFilterC = 48,
    tubeGain = 53,      // read as a target: it must change together with the curves
    switchEnvelope = 54, // one per channel
    switchMute = 62,
    count = 63
};
}

// Every control glides towards its target with a 50 ms one-pole response, coefficient by
// coefficient for the filter records, so that no knob move clicks.
struct SmoothingBank
{
    static constexpr int smoothCount = Slot::count;

    // Two slots per vector step; the last slot alone.
    static_assert (smoothCount % 2 == 1);
    void glide() noexcept
    {
        using DSP::Double2;
        for (size_t i = 0; i + 1 < smoothCount; i += 2)
        {
            const auto s = DSP::loadLanes<Double2> (&smoothed[i]);
            DSP::storeLanes (&smoothed[i], s + (DSP::loadLanes<Double2> (&targets[i]) - s) * smoothCoeff);
        }
        smoothed[smoothCount - 1] += (targets[smoothCount - 1] - smoothed[smoothCount - 1]) * smoothCoeff;
    }

    double smoothCoeff = 0.0;
    std::array<double, smoothCount> smoothed {};
    std::array<double, smoothCount> targets {};
};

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

    // Puts every control-derived value at its default and arms a tube switch, so that the
    // engine starts muted and fades in on its resting point.
    void setDefaultParameters();

    void setBass (float value);
    void setMid (float value);
    void setTreble (float value);
    void setInput (float value);
    void setOutput (float value);

    // The oversampling factor L for a host rate: 4 below 50 kHz, 2 below 100 kHz, else 1.
    static int oversamplingFor (double rate) noexcept;

    // Raw control values as last received.
    // Read by the editor's thread while audio runs, hence atomic (relaxed: a value one block
    // old is fine, a torn one is not).
    std::atomic<bool> powerOn { true };
    int tubeType = 0;
    int biasMode = 1;
    float micLineValue = 1.0f;
    float bassValue = 0.5f, midValue = 0.5f, trebleValue = 0.5f, inputValue = 0.5f, outputValue = 0.5f;

    SmoothingBank bank;
    double invSampleRate = 0.0;
    int oversampling = 1;

    // Resampling filters, stored in the order the delay line's window presents the samples
    // (oldest first), so that each output is one contiguous dot product.
    double upKernel[DSP::maxOversampling][DSP::interpolatorTaps] {};
    double downKernel[DSP::maxDecimatorTaps] {};

    // Transformers: a high-pass that drives a flux integrator, which squeezes the signal as it
    // nears saturation.
    double outputXfmrGain = 1.0;
    double inputXfmrDrive = 48.3412769135275;
    double outputXfmrDrive = 1.74028596888699;
    double xfmrLeak = 0.0;
    DSP::CoefficientRecord xfmrHighpass {};
    double inputFlux[maxChannels] {}, outputFlux[maxChannels] {};
    double inputXfmrState[maxChannels] {}, outputXfmrState[maxChannels] {};

    // The tube the stages run with changes only when a switch applies, under the mute.
    int activeMicLine = 0;
    int activeBias = 0;
    int activeTubeRow = 0;
    int pendingBias = 0;
    int pendingTubeRow = 0;

    double outputFilterState[maxChannels][3][2] {};

    // States of the oversampled section: row k holds state k of every channel, so that two
    // adjacent channels' states sit side by side for vector processing.
    using ChannelStates = double[2][maxChannels];

    TriodeStages stages;
    ChannelStates svfLineState {}, svfMicState {};

    DSP::CoefficientRecord highpass16 {}, highpass2 {}, highpass7 {}, highpass16b {};
    ChannelStates highpass16State {}, bassState {}, midState {}, trebleState {};
    ChannelStates highpass2State {}, highpass7State {}, highpass16bState {};

    bool switchPending[maxChannels] {};
    int switchCountdown[maxChannels] {};

    VuMeter meter;
    const SteadyValueTable& steady;

    std::unique_ptr<DSP::CircularBuffer> upBuffer = std::make_unique<DSP::CircularBuffer>();
    std::unique_ptr<DSP::CircularBuffer> downBuffer = std::make_unique<DSP::CircularBuffer>();
    std::unique_ptr<DSP::CircularBuffer> dryBuffer = std::make_unique<DSP::CircularBuffer>();

private:
    double oversampledRate() const noexcept { return oversampling * sampleRate; }
    int numChannels() const noexcept { return dryBuffer->numChannels; }

    void designFixedFilters();
    void armTubeSwitch() noexcept;
    void modeSwitch (int channel) noexcept;
    void loadSteadyValues (int channel) noexcept;

    // The L sub-samples of one base-rate sample, by sub-sample and channel.
    using SubSamples = double[DSP::maxOversampling][maxChannels];

    template <int factor>
    void upsample (const double* window, SubSamples& sub, int channel) const noexcept;

    template <typename Lanes>
    void oversampledSection (int firstChannel, const SubSamples& sub, SubSamples& wet, const TubeSelection& tube) noexcept;

    template <typename Sample>
    void process (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;

    template <typename Sample>
    void processBypassed (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;
};
} // namespace QMX
