// The Varnel-12 tube preamp engine. Plain C++17: no framework types or headers.
#pragma once

#include "../shared/qmx_dsp/qmx_dsp.h"
#include "Varnel12Meter.h"
#include "Varnel12Resampler.h"
#include "Varnel12Triode.h"

#include <array>
#include <atomic>
#include <cmath>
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
//
// A glide ends where it is no longer measurable: a slot within 1e-14 of its target, or one
// that rounding has stalled a few hundred units in the last place short of it, takes the
// target itself (without this, a slot gliding towards 0 would go on shrinking for half a
// minute). Once every slot sits on its target the bank skips its steps until a target is
// written again: whoever writes one sets `moving`.
struct SmoothingBank
{
    static constexpr int smoothCount = Slot::count;
    // Stored in whole pairs, so that two slots glide at once; a spare slot rests at 0.
    static constexpr int storedCount = (smoothCount + 1) / 2 * 2;

    void glide() noexcept
    {
        if (! moving)
            return;

#if defined(__SSE2__)
        // Two slots at a time, without branches: a slot is close when the step no longer
        // changes it or leaves it within the tolerance of its target.
        const auto coeff = _mm_set1_pd (smoothCoeff);
        const auto tolerance = _mm_set1_pd (1e-14);
        const auto sign = _mm_set1_pd (-0.0);
        auto allClose = _mm_castsi128_pd (_mm_set1_epi32 (-1));
        for (size_t i = 0; i < storedCount; i += 2)
        {
            const auto s = _mm_loadu_pd (&smoothed[i]);
            const auto t = _mm_loadu_pd (&targets[i]);
            const auto next = _mm_add_pd (s, _mm_mul_pd (_mm_sub_pd (t, s), coeff));
            const auto distance = _mm_andnot_pd (sign, _mm_sub_pd (t, next));
            const auto close = _mm_or_pd (_mm_cmpeq_pd (next, s), _mm_cmplt_pd (distance, tolerance));
            _mm_storeu_pd (&smoothed[i], _mm_or_pd (_mm_and_pd (close, t), _mm_andnot_pd (close, next)));
            allClose = _mm_and_pd (allClose, close);
        }
        moving = _mm_movemask_pd (allClose) != 3;
#else
        auto arrived = true;
        for (size_t i = 0; i < smoothCount; ++i)
        {
            const auto next = smoothed[i] + (targets[i] - smoothed[i]) * smoothCoeff;
            const auto close = next == smoothed[i] || std::abs (targets[i] - next) < 1e-14;
            smoothed[i] = close ? targets[i] : next;
            arrived = arrived && close;
        }
        moving = ! arrived;
#endif
    }

    double smoothCoeff = 0.0;
    std::array<double, storedCount> smoothed {};
    std::array<double, storedCount> targets {};
    bool moving = true;
};

// The controls each sample of a run reads: a row of the bank's slots per sample while they
// glide, or one row for every sample while they hold still (stride 0).
struct ControlRows
{
    const double* first;
    int stride;

    const double* at (int sample) const noexcept { return first + stride * sample; }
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
    int oversampling = 1;
    Resampler resampler;

    // Transformers: a high-pass that drives a flux integrator, which squeezes the signal as it
    // nears saturation. Per sample the flux keeps `xfmrFluxKeep` of itself (it leaks) and
    // takes in the high-passed signal times the transformer's drive over the sample rate.
    double outputXfmrGain = 1.0;
    static constexpr double inputXfmrDrive = 48.3412769135275;
    static constexpr double outputXfmrDrive = 1.74028596888699;
    double xfmrFluxKeep = 1.0, inputXfmrFluxGain = 0.0, outputXfmrFluxGain = 0.0;
    DSP::CoefficientRecord xfmrHighpass {};
    double inputFlux[maxChannels] {}, outputFlux[maxChannels] {};
    double inputXfmrState[maxChannels] {}, outputXfmrState[maxChannels] {};

    // The tube the stages run with changes only when a switch applies, under the mute.
    int activeMicLine = 0;
    int activeBias = 0;
    int activeTubeRow = 0;
    int pendingBias = 0;
    int pendingTubeRow = 0;

    // Two-state filters: row k holds state k of every channel, so that two adjacent channels'
    // states sit side by side for vector processing.
    using ChannelStates = double[2][maxChannels];

    ChannelStates outputFilterState[3] {};

    TriodeStages stages;
    double cathode1[maxChannels] {}, cathode3[maxChannels] {}, cathodeOut[maxChannels] {};
    ChannelStates svfLineState {}, svfMicState {};

    DSP::CoefficientRecord highpass16 {}, highpass2 {}, highpass7 {}, highpass16b {};
    ChannelStates highpass16State {}, bassState {}, midState {}, trebleState {};
    ChannelStates highpass2State {}, highpass7State {}, highpass16bState {};

    bool switchPending[maxChannels] {};
    int switchCountdown[maxChannels] {};

    VuMeter meter;
    const SteadyValueTable& steady;

    // The oversampler's delay lines, one per pair of channels (channels 2k and 2k + 1).
    static constexpr int maxPairs = maxChannels / 2;
    std::array<PairHistory, maxPairs> upHistory, downHistory;
    std::unique_ptr<DSP::CircularBuffer> dryBuffer = std::make_unique<DSP::CircularBuffer>();

    // Rest in digital silence: once the input has been silent long enough for every state to
    // have settled and the processed signal has fallen far below anything audible, the chain
    // stops until a sample that is not zero arrives; the dry path, the mix, the power
    // crossfade and the meter keep running. Tests turn it off to compare with an engine that
    // never rests.
    bool restsInSilence = true;
    bool resting = false;

private:
    // The benchmark times the sections of a run one by one.
    friend struct EngineSections;

    double oversampledRate() const noexcept { return oversampling * sampleRate; }
    int numChannels() const noexcept { return dryBuffer->numChannels; }
    int numPairs() const noexcept { return (numChannels() + 1) / 2; }

    void designFixedFilters();
    void armTubeSwitch() noexcept;
    void modeSwitch (int channel) noexcept;
    void loadSteadyValues (int channel) noexcept;
    bool settledForRest() const noexcept;

    // A run of base-rate samples: each section takes the whole run at once, so that its
    // states stay in registers from one sample to the next. While the controls hold still a
    // run is up to maxRun long and they stay in registers too; while they glide, up to
    // glideRun, each sample reading its own row of glided controls; while a tube switch runs,
    // a single sample, since the switch changes the stages' tube and states as it goes.
    static constexpr int maxRun = 64;
    static constexpr int glideRun = 16;
    bool switchRunning() const noexcept;

    // The sections of a run for one pair of channels. Each runs in the plain form or the
    // wide one (see QMX_WIDE_TARGET), as the resampler does: the same code, inlined into both.
    template <typename Sample>
    void inputSection (int pair, const Sample* const* inputs, int start, int length, ControlRows controls) noexcept;
    void chainSection (int pair, int subSamples, const TubeSelection& tube, ControlRows controls) noexcept;
    template <typename Sample>
    void outputSection (int pair, Sample* const* outputs, int start, int length, ControlRows controls) noexcept;

    template <typename Sample>
    [[gnu::always_inline]] inline void inputRun (int pair, const Sample* const* inputs, int start, int length, ControlRows controls) noexcept;
    template <bool controlsGlide>
    [[gnu::always_inline]] inline void oversampledRun (int pair, int subSamples, const TubeSelection& tube, ControlRows controls) noexcept;
    template <typename Sample>
    [[gnu::always_inline]] inline void outputRun (int pair, Sample* const* outputs, int start, int length, ControlRows controls) noexcept;
#if QMX_WIDE_FORM
    template <typename Sample>
    QMX_WIDE_TARGET void inputRunWide (int pair, const Sample* const* inputs, int start, int length, ControlRows controls) noexcept;
    template <bool controlsGlide>
    QMX_WIDE_TARGET void oversampledRunWide (int pair, int subSamples, const TubeSelection& tube, ControlRows controls) noexcept;
    template <typename Sample>
    QMX_WIDE_TARGET void outputRunWide (int pair, Sample* const* outputs, int start, int length, ControlRows controls) noexcept;
#endif

    // The glided controls of a run, sample by sample.
    double glidedRows[glideRun][SmoothingBank::storedCount] {};

    // The run's interpolated input by pair of channels, frame by frame (the interpolator may
    // write up to four frames per sample), its dry samples and its meter candidates.
    double runSub[maxPairs][2 * DSP::maxOversampling * (maxRun + 1)] {};
    double runDry[maxChannels][maxRun] {};
    DSP::Double2 runTransformed[maxRun] {};
    double runCandidate[maxRun] {};

    template <typename Sample>
    void process (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;
    template <typename Sample>
    void rest (int numSamples, Sample* const* outputs) noexcept;

    // Input samples in a row that were digital silence, and how many make a settled chain.
    long long silentSamples = 0;
    long long restAfter = 0;
    // The largest processed (wet) sample of the last block.
    double processedPeak = 0.0;

    template <typename Sample>
    void processBypassed (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;
};
} // namespace QMX
