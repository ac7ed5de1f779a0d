#include "Varnel12Dsp.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace QMX
{
namespace
{
constexpr double pi = 3.141592653589793;

// Level into the oversampled section; taken out again after decimation.
constexpr double inputGain = 8.70142984443495;
constexpr double lineLaneGain = -1.9952623149688795; // +6 dB, inverted
constexpr double micPadGain = 0.06823386941416697;   // -23.32 dB
constexpr double micLaneGain = 1.9952623149688795;   // +6 dB
constexpr double lineOutputGain = 1.5848931924611136; // +4 dB
constexpr double micOutputGain = 0.3981071705534972;  // -8 dB

double fromDecibels (double decibels)
{
    return std::pow (10.0, decibels / 20.0);
}

// Knob position x over a table of N evenly spaced points; x beyond 0..1 gives the end points.
template <size_t N>
double interpolate (const double (&table)[N], double x) noexcept
{
    constexpr int segments = (int) N - 1;
    const auto p = x > 1.0 ? (double) segments : std::max (0.0, x) * segments;
    const auto i = (int) p;
    const auto i2 = std::min (i, segments - 1);
    return table[i] + (table[i2 + 1] - table[i]) * (p - i);
}

// A boost or cut of linear gain g: the boost of max(g, 1/g), inverted for a cut, so that a
// cut is the exact inverse of the matching boost.
template <typename Design>
void designBoostOrCut (double* record, double g, Design design)
{
    design (record, g > 1.0 ? g : 1.0 / g);
    if (g < 1.0)
        DSP::invert (record);
}

// Partial vector sums keep the multiply-adds of the oversampler's long filters independent.
double dot (const double* a, const double* b, int n) noexcept
{
    using DSP::Double2;
    using DSP::loadLanes;
    Double2 s0 {}, s1 {}, s2 {}, s3 {};
    int k = 0;
    for (; k + 8 <= n; k += 8)
    {
        s0 += loadLanes<Double2> (a + k) * loadLanes<Double2> (b + k);
        s1 += loadLanes<Double2> (a + k + 2) * loadLanes<Double2> (b + k + 2);
        s2 += loadLanes<Double2> (a + k + 4) * loadLanes<Double2> (b + k + 4);
        s3 += loadLanes<Double2> (a + k + 6) * loadLanes<Double2> (b + k + 6);
    }
    const auto total = (s0 + s1) + (s2 + s3);
    auto sum = total[0] + total[1];
    for (; k < n; ++k)
        sum += a[k] * b[k];
    return sum;
}

double pow8 (double x) noexcept
{
    const auto x2 = x * x;
    const auto x4 = x2 * x2;
    return x4 * x4;
}

// One transformer at the base rate: the flux integrates the high-passed signal and, as it
// nears saturation, squeezes the signal by 1 - flux^8.
double transformer (const DSP::CoefficientRecord& highpass, double& state, double& flux,
                    double drive, double invSampleRate, double leak, double x) noexcept
{
    const auto d = flux;
    const auto y = DSP::processFirstOrder (highpass.data(), state, (1.0 - pow8 (d)) * x);
    flux = std::clamp (d + invSampleRate * y * drive - leak * d, -1.0, 1.0);
    return y;
}

// A sample from a misbehaving upstream plug-in must not poison the filter states for good.
double finiteOrSilence (double x) noexcept
{
    return std::isfinite (x) ? x : 0.0;
}
} // namespace

Varnel12Dsp::Varnel12Dsp (BaseProcessor* owner) : BaseDsp (owner), steady (steadyValues())
{
    latencySamples = latency;
    setDefaultParameters();
}

int Varnel12Dsp::oversamplingFor (double rate) noexcept
{
    if (rate < 50000.0)
        return 4;
    return rate < 100000.0 ? 2 : 1;
}

//==============================================================================
void Varnel12Dsp::setDefaultParameters()
{
    auto& t = bank.targets;

    powerOn.store (true, std::memory_order_relaxed);
    tubeType = 0;
    t[Slot::power] = 1.0;
    t[Slot::phase] = 1.0;

    activeMicLine = 1;
    t[Slot::micLine] = 1.0;
    pendingTubeRow = 0;
    biasMode = 1;
    micLineValue = 1.0f;
    setBass (0.5f);

    armTubeSwitch();
    pendingBias = 1;

    t[Slot::mix] = 1.0;
    setMid (0.5f);
    setTreble (0.5f);
    setInput (0.5f);
    setOutput (0.5f);
}

void Varnel12Dsp::parameterChanged (int index, float value)
{
    auto& t = bank.targets;

    switch (index)
    {
        case 0:
            powerOn.store (value > 0.5f, std::memory_order_relaxed);
            t[Slot::power] = value > 0.5f ? 1.0 : 0.0;
            break;
        case 1:
            t[Slot::phase] = value == 1.0f ? 1.0 : 0.0;
            break;
        case 2:
            micLineValue = value;
            activeMicLine = value == 1.0f ? 1 : 0;
            t[Slot::micLine] = activeMicLine;
            setBass (bassValue);
            // The mode changes the input circuit itself (grid resistor, filter order), so the
            // network follows at once; the bank's glide keeps the change click-free.
            setInput (inputValue);
            break;
        case 3:
            tubeType = std::clamp ((int) value, 0, 2);
            armTubeSwitch();
            pendingTubeRow = 2 * tubeType;
            break;
        case 4:
            biasMode = std::clamp ((int) value, 0, 1);
            armTubeSwitch();
            pendingBias = biasMode;
            break;
        case 5: t[Slot::mix] = value; break;
        case 6: setBass (value); break;
        case 7: setMid (value); break;
        case 8: setTreble (value); break;
        case 9: setInput (value); break;
        case 10: setOutput (value); break;
        default: break;
    }
}

void Varnel12Dsp::setBass (float value)
{
    static constexpr double LEVELTABLE[2][3] = { { 0.0, 0.65, 1.0 }, { 0.0, 0.56, 1.0 } };

    bassValue = value;
    const auto level = interpolate (LEVELTABLE[micLineValue >= 0.5f ? 1 : 0], bassValue);
    const auto rate = oversampledRate();
    designBoostOrCut (&bank.targets[Slot::bass], fromDecibels (40.0 * level - 20.0), [rate] (double* record, double gain)
    {
        DSP::prototype (record, DSP::PrototypeFilterType::LowShelf1, rate, 50.0, 1.0, gain);
    });
}

void Varnel12Dsp::setMid (float value)
{
    midValue = value;
    const auto rate = oversampledRate();
    designBoostOrCut (&bank.targets[Slot::mid], fromDecibels (24.0 * midValue - 12.0), [rate] (double* record, double gain)
    {
        DSP::prewarped (record, DSP::PrototypeFilterType::Peak, rate, 400.0, 0.6, gain);
    });
}

void Varnel12Dsp::setTreble (float value)
{
    // The boost at the centre differs per tube; fully open, every tube gives +7.2 dB.
    static constexpr double TUBETABLE[3][3] = { { 0.0, 0.5, 0.68 }, { 0.0, 0.55, 0.68 }, { 0.0, 0.45, 0.68 } };

    trebleValue = value;
    const auto level = interpolate (TUBETABLE[tubeType], trebleValue);
    const auto corner = (double) (8000.0f - 7000.0f * trebleValue);
    const auto rate = oversampledRate();
    designBoostOrCut (&bank.targets[Slot::treble], fromDecibels (40.0 * level - 20.0), [rate, corner] (double* record, double gain)
    {
        DSP::prewarped (record, DSP::PrototypeFilterType::HighShelf, rate, corner, 0.6, gain);
    });
}

void Varnel12Dsp::setOutput (float value)
{
    static constexpr double POTTAPER[11] = { 0.00164417, 0.0026, 0.0036, 0.0046, 0.0056, 0.00802685,
                                             0.01, 0.02, 0.04, 0.1, 0.3 };
    static constexpr double DB[13] = { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -0.96, -3.32, -5.86, -9.06, -10.17, -11.0, -11.61 };

    outputValue = value;
    const auto b = std::clamp ((double) outputValue, 0.0, 1.0);
    bank.targets[Slot::outputTaper] = interpolate (POTTAPER, b);
    bank.targets[Slot::outputLevel] = fromDecibels (interpolate (DB, b));
}

// The input potentiometer, grid resistor and coupling network as an analog filter, turned
// into the state-variable form that tolerates its coefficients gliding.
void Varnel12Dsp::setInput (float value)
{
    static constexpr double POTTAPER[3] = { 0.0352133, 0.25435, 1.0 };

    inputValue = value;
    const auto line = micLineValue >= 0.5f;
    const auto taper = interpolate (POTTAPER, inputValue);
    const auto ra = 250000.0 * taper;
    const auto rb = 250000.0 * (1.0 - taper);
    const auto rg = line ? 220000.0 : 330000.0;
    const auto s = ra * rb + rg * rb + 3.3e6 * rb + ra * rg + 3.3e6 * ra;

    const auto rate = oversampledRate();
    const auto fw = std::min (1.0 / (2.0 * pi * (ra + rb) * 1e-7), 0.995 * rate / 2.0);
    const auto k = 2.0 * pi * fw / std::tan (pi * fw / rate);

    // Bilinear transform of N(s)/D(s), coefficients by ascending power of s.
    double b[3], a[3];
    if (line)
    {
        const double n[2] = { 0.0, 2.2e-8 * 3.3e6 * ra };
        const double d[2] = { ra + rb, 2.2e-8 * s };
        b[0] = n[0] + n[1] * k; b[1] = n[0] - n[1] * k; b[2] = 0.0;
        a[0] = d[0] + d[1] * k; a[1] = d[0] - d[1] * k; a[2] = 0.0;
    }
    else
    {
        const double n[3] = { 0.0, 0.0, 2.2e-15 * 3.3e6 * ra };
        const double d[3] = { 1.0, 2.2e-8 * ra + 2.2e-8 * rg + 1e-7 * (ra + rb) + 0.0726, 2.2e-15 * s };
        const auto k2 = k * k;
        b[0] = n[0] + n[1] * k + n[2] * k2; b[1] = 2.0 * (n[0] - n[2] * k2); b[2] = n[0] - n[1] * k + n[2] * k2;
        a[0] = d[0] + d[1] * k + d[2] * k2; a[1] = 2.0 * (d[0] - d[2] * k2); a[2] = d[0] - d[1] * k + d[2] * k2;
    }

    DSP::CoefficientRecord record;
    record[DSP::Coeff::b0] = b[0] / a[0];
    record[DSP::Coeff::b1] = b[1] / a[0];
    record[DSP::Coeff::b2] = b[2] / a[0];
    record[DSP::Coeff::a1] = a[1] / a[0];
    record[DSP::Coeff::a2] = a[2] / a[0];
    DSP::toStateVariable (record.data(), &bank.targets[Slot::inputNetwork]);
}

void Varnel12Dsp::armTubeSwitch() noexcept
{
    for (int c = 0; c < maxChannels; ++c)
    {
        bank.targets[(size_t) (Slot::switchEnvelope + c)] = 1.0;
        switchCountdown[c] = (int) (0.4 * sampleRate);
        switchPending[c] = true;
    }
    bank.targets[Slot::switchMute] = 0.0;
}

//==============================================================================
void Varnel12Dsp::prepareToPlay (double newSampleRate, int newBlockSize, int numInputs, int numOutputs)
{
    // The engine runs sample by sample and nothing in it depends on the block size, so a host
    // that prepares again with only another block size (as some do before an export) keeps the
    // running controls instead of starting over muted on the defaults.
    blockSize = newBlockSize;

    if (! DSP::sameSampleRate (newSampleRate, sampleRate)
        || numInputs != numInputChannels || numOutputs != numOutputChannels)
    {
        sampleRate = newSampleRate;
        numInputChannels = numInputs;
        numOutputChannels = numOutputs;
        bank.smoothCoeff = 1.0 - std::exp (-1.0 / (0.05 * sampleRate));
        oversampling = oversamplingFor (sampleRate);

        const auto channels = std::clamp (std::min (numInputs, numOutputs), 0, maxChannels);
        DSP::CircularBuffer::realloc (upBuffer, channels, DSP::interpolatorTaps);
        DSP::CircularBuffer::realloc (downBuffer, channels, 32 * oversampling + 1);
        DSP::CircularBuffer::realloc (dryBuffer, channels, latency);

        invSampleRate = 1.0 / sampleRate;
        designFixedFilters();
        bank.targets[Slot::tubeGain] = 1.0;
        setDefaultParameters();
    }

    bank.smoothed = bank.targets;
    upBuffer->clear();
    downBuffer->clear();
    dryBuffer->clear();
    meter.reset();

    for (int c = 0; c < numChannels(); ++c)
        loadSteadyValues (c);
}

void Varnel12Dsp::designFixedFilters()
{
    const auto rate = oversampledRate();
    const auto len = 32 * oversampling + 1;

    double up[DSP::maxOversampling][DSP::interpolatorTaps] {}, down[DSP::maxDecimatorTaps] {};
    DSP::designResamplingFilters (oversampling, up, down);
    for (int j = 0; j < oversampling; ++j)
        for (int m = 0; m < DSP::interpolatorTaps; ++m)
            upKernel[j][m] = up[j][DSP::interpolatorTaps - 1 - m];

    // The decimator's tap 0 meets the oldest held sample, tap k the one pushed k pushes ago.
    downKernel[0] = down[0];
    for (int m = 1; m < len; ++m)
        downKernel[m] = down[len - m];

    using Type = DSP::PrototypeFilterType;
    DSP::prototype (highpass16.data(), Type::HighPass1, rate, 15.915494309189533, 1.0, 1.0);
    DSP::prototype (highpass2.data(), Type::HighPass1, rate, 2.1922168469958034, 1.0, 1.0);
    DSP::prototype (highpass7.data(), Type::HighPass1, rate, 7.234315595086153, 1.0, 1.0);
    highpass16b = highpass16;

    stages.prepare (rate);

    outputXfmrGain = 1.0;
    xfmrLeak = 1.0 - std::exp (-1.0 / sampleRate);
    DSP::prototype (xfmrHighpass.data(), Type::HighPass1, rate, 0.53, 1.0, 1.0);

    // Output filters at the base rate, designed as boosts and inverted: -12 dB at 700 Hz,
    // -4.7 dB at 150 Hz, a -10 dB shelf far up.
    auto& t = bank.targets;
    DSP::prewarped (&t[Slot::outputFilterA], Type::Peak, sampleRate, 700.0, 0.05, 3.9810717055349727);
    DSP::prewarped (&t[Slot::outputFilterB], Type::Peak, sampleRate, 150.0, 0.9, 1.7179083871575882);
    DSP::prewarped (&t[Slot::outputFilterC], Type::HighShelf, sampleRate, 26000.0, 0.8, 3.162277660168379);
    for (auto slot : { Slot::outputFilterA, Slot::outputFilterB, Slot::outputFilterC })
        DSP::invert (&t[(size_t) slot]);

    meter.design (sampleRate);
}

void Varnel12Dsp::releaseResources() {}

// Puts channel c on the resting point of the active mode, bias and tube.
void Varnel12Dsp::loadSteadyValues (int c) noexcept
{
    const auto tube = activeTubeRow / 2;
    const auto* e = steady[activeMicLine][activeBias][tube];
    const auto* lineBlock = steady[1][activeBias][tube];
    const auto* micBlock = steady[0][activeBias][tube];

    const auto load = [e, c] (ChannelStates& state, int entry)
    {
        state[0][c] = e[entry];
        state[1][c] = e[entry + 1];
    };

    inputXfmrState[c] = e[0];
    inputFlux[c] = e[1];
    stages.cathode1[(size_t) c] = e[2];
    svfLineState[0][c] = lineBlock[3];
    svfLineState[1][c] = lineBlock[4];
    svfMicState[0][c] = micBlock[3];
    svfMicState[1][c] = micBlock[4];
    load (highpass16State, 5);
    load (bassState, 7);
    load (midState, 9);
    load (trebleState, 11);
    stages.cathode3[(size_t) c] = e[13];
    stages.cathodeOut[(size_t) c] = e[14];
    load (highpass2State, 15);
    load (highpass7State, 17);
    load (highpass16bState, 19);

    // The shared table holds these two high-passes' resting states for one reference rate;
    // the state is -b0 times the direct current the stage before delivers, and b0 depends on
    // the rate, so they are set for the rate running here. Otherwise every preparation at
    // another rate would start with an offset that takes seconds to die away.
    const auto plate3 = VRAILS_TRIODE2[activeBias] - e[13] / stages.cathode3Ratio;
    const auto plateOut = 305.0 - e[14] / stages.cathodeOutRatio;
    highpass7State[0][c] = -highpass7[DSP::Coeff::b0] * plate3;
    highpass16bState[0][c] = -highpass16b[DSP::Coeff::b0] * 0.3 * plateOut;
    for (int k = 0; k < 3; ++k)
    {
        outputFilterState[c][k][0] = e[21 + 2 * k];
        outputFilterState[c][k][1] = e[22 + 2 * k];
    }
    outputXfmrState[c] = e[27];
    outputFlux[c] = e[28];
}

//==============================================================================
// A Tube or Bias change: the envelope starts the count, the new tube applies under the mute
// after 0.3 s, and the count ends 0.1 s later.
void Varnel12Dsp::modeSwitch (int c) noexcept
{
    auto& t = bank.targets;
    if (bank.smoothed[(size_t) (Slot::switchEnvelope + c)] <= 0.05)
        return;

    --switchCountdown[c];

    if (0.1 * sampleRate >= switchCountdown[c] && switchPending[c])
    {
        t[Slot::tubeGain] = tubeGain (tubeType);
        setTreble (trebleValue);
        activeBias = pendingBias;
        activeTubeRow = pendingTubeRow;
        outputXfmrGain = std::pow (10.0, OUTPUTXFMRGAINDB[activeTubeRow / 2] * 0.05);
        loadSteadyValues (c);
        t[Slot::switchMute] = 1.0;
        switchPending[c] = false;
    }

    if (switchCountdown[c] <= 0)
        t[(size_t) (Slot::switchEnvelope + c)] = 0.0;
}

// The L interpolator phases for the newest input of channel c: each phase is a dot product
// with the same window, so the window is read once, two taps per vector step.
template <int factor>
void Varnel12Dsp::upsample (const double* window, SubSamples& sub, int c) const noexcept
{
    using DSP::Double2;
    using DSP::loadLanes;
    Double2 sums[factor] {};
    int m = 0;
    for (; m + 2 <= DSP::interpolatorTaps; m += 2)
    {
        const auto x = loadLanes<Double2> (window + m);
        for (int j = 0; j < factor; ++j)
            sums[j] += loadLanes<Double2> (&upKernel[j][m]) * x;
    }

    for (int j = 0; j < factor; ++j)
        sub[j][c] = sums[j][0] + sums[j][1] + upKernel[j][m] * window[m];
}

// The L sub-samples of the oversampled chain for channel c (Lanes = double) or for channels c
// and c + 1 side by side (Lanes = DSP::Double2).
template <typename Lanes>
void Varnel12Dsp::oversampledSection (int c, const SubSamples& sub, SubSamples& wet, const TubeSelection& tube) noexcept
{
    using DSP::loadLanes;
    using DSP::storeLanes;
    const auto& s = bank.smoothed;

    // The controls hold still within a base-rate sample. Local copies of them and of the
    // states let the compiler keep both in registers across the sub-samples instead of
    // going back to memory after every store.
    const auto copyRecord = [&s] (int slot)
    {
        DSP::CoefficientRecord record;
        std::copy_n (&s[(size_t) slot], record.size(), record.begin());
        return record;
    };
    DSP::StateVariableParameters network;
    std::copy_n (&s[Slot::inputNetwork], network.size(), network.begin());
    const auto bass = copyRecord (Slot::bass), mid = copyRecord (Slot::mid), treble = copyRecord (Slot::treble);
    const auto hp16 = highpass16, hp2 = highpass2, hp7 = highpass7, hp16b = highpass16b;
    const auto micLine = s[Slot::micLine], taper = s[Slot::outputTaper], level = s[Slot::outputLevel];

    ChannelStates* const states[] = { &svfLineState, &svfMicState, &highpass16State, &bassState, &midState,
                                      &trebleState, &highpass2State, &highpass7State, &highpass16bState };
    constexpr int numStates = (int) std::size (states);
    Lanes z[numStates][2];
    for (int k = 0; k < numStates; ++k)
        for (int row = 0; row < 2; ++row)
            z[k][row] = loadLanes<Lanes> (&(*states[k])[row][c]);
    auto& [line, mic, hp16z, bassZ, midZ, trebleZ, hp2z, hp7z, hp16bz] = z;

    // Input stage to tone stack, and taper to output stage: each half has its own states, so
    // the first half of one sub-sample is independent of the second half of the one before.
    // Written next to each other they run overlapped, and the result is the same.
    const auto firstHalf = [&] (int j)
    {
        const auto x = loadLanes<Lanes> (&sub[j][c]);
        const auto plate1 = stages.triode1 (x, c, tube);
        const auto lineLane = DSP::processStateVariable (network.data(), line[0], line[1], lineLaneGain * x);
        const auto micLane = DSP::processStateVariable (network.data(), mic[0], mic[1], micLaneGain * (micPadGain * plate1));
        auto t = stages.triode2 (micLane + (lineLane - micLane) * micLine, tube);
        t = DSP::processFirstOrder (hp16.data(), hp16z[0], t);
        t = DSP::processFirstOrder (bass.data(), bassZ[0], t); // a first-order shelf
        t = DSP::processRecord (mid.data(), midZ[0], midZ[1], t);
        return DSP::processRecord (treble.data(), trebleZ[0], trebleZ[1], t);
    };
    const auto secondHalf = [&] (int j, Lanes t)
    {
        t = DSP::processFirstOrder (hp2.data(), hp2z[0], t * taper);
        t = stages.triode3 (t, c, tube);
        t = DSP::processFirstOrder (hp7.data(), hp7z[0], t);
        t = stages.outputStage (t, c, tube);
        t = DSP::processFirstOrder (hp16b.data(), hp16bz[0], t);
        storeLanes (&wet[j][c], t * level);
    };

    auto toneStackOutput = firstHalf (0);
    for (int j = 1; j < oversampling; ++j)
    {
        const auto next = firstHalf (j);
        secondHalf (j - 1, toneStackOutput);
        toneStackOutput = next;
    }
    secondHalf (oversampling - 1, toneStackOutput);

    for (int k = 0; k < numStates; ++k)
        for (int row = 0; row < 2; ++row)
            storeLanes (&(*states[k])[row][c], z[k][row]);
}

template <typename Sample>
void Varnel12Dsp::process (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    const auto channels = numChannels();
    const Sample* in[maxChannels] {};
    Sample* out[maxChannels] {};
    for (int c = 0; c < channels; ++c)
    {
        in[c] = inputs[c];
        out[c] = outputs[c];
    }

    const auto factor = oversampling;
    const auto decimatorTaps = 32 * factor + 1;
    auto& up = *upBuffer;
    auto& down = *downBuffer;
    auto& dryLine = *dryBuffer;
    const auto& s = bank.smoothed;

    for (int i = 0; i < numSamples; ++i)
    {
        bank.glide();
        auto candidate = 0.0;

        if (channels >= 1)
        {
            double dry[maxChannels];
            SubSamples sub, wet;
            const auto line = s[Slot::micLine];

            // Input section, at the base rate.
            const auto polarity = 2.0 * s[Slot::phase] - 1.0;
            for (int c = 0; c < channels; ++c)
            {
                const auto x = finiteOrSilence ((double) in[c][i]);
                dry[c] = dryLine.oldest (c);
                dryLine.push (c, x);

                const auto m = x * polarity;
                const auto y = transformer (xfmrHighpass, inputXfmrState[c], inputFlux[c], inputXfmrDrive, invSampleRate, xfmrLeak, m);
                up.push (c, ((m - y) * line + y) * inputGain);

                switch (factor)
                {
                    case 4: upsample<4> (up.window (c), sub, c); break;
                    case 2: upsample<2> (up.window (c), sub, c); break;
                    default: upsample<1> (up.window (c), sub, c); break;
                }
            }

            // Oversampled section, two channels side by side in vector registers; each
            // channel's arithmetic is exactly what it would be alone.
            const TubeSelection tube { activeTubeRow, activeBias, bank.targets[Slot::tubeGain] };
            const auto pairs = channels / 2;
            for (int pair = 0; pair < pairs; ++pair)
                oversampledSection<DSP::Double2> (2 * pair, sub, wet, tube);
            if (channels % 2 != 0)
                oversampledSection<double> (channels - 1, sub, wet, tube);

            // Output section, at the base rate.
            for (int c = 0; c < channels; ++c)
            {
                auto decimated = dot (downKernel, down.window (c), decimatorTaps);
                for (int j = 0; j < factor; ++j)
                    down.push (c, wet[j][c]);
                decimated /= inputGain;

                auto* filters = outputFilterState[c];
                const auto a = DSP::processRecord (&s[Slot::outputFilterA], filters[0], decimated);
                const auto b = micOutputGain * DSP::processRecord (&s[Slot::outputFilterC], filters[2],
                                                                   DSP::processRecord (&s[Slot::outputFilterB], filters[1], decimated));
                const auto o = (a * lineOutputGain - b) * line + b;

                const auto processed = outputXfmrGain * transformer (xfmrHighpass, outputXfmrState[c], outputFlux[c],
                                                                     outputXfmrDrive, invSampleRate, xfmrLeak, o);
                const auto mixed = dry[c] + (processed - dry[c]) * s[Slot::mix];
                modeSwitch (c);
                const auto muted = mixed * s[Slot::switchMute];
                out[c][i] = (Sample) (dry[c] + (muted - dry[c]) * s[Slot::power]);

                const auto tap = muted * VuMeter::tapGain;
                if (std::abs (tap) >= std::abs (candidate))
                    candidate = tap;
            }
        }

        meter.update (candidate);
    }
}

// Only the dry delay runs, so the output keeps the latency and the chain resumes where it was.
template <typename Sample>
void Varnel12Dsp::processBypassed (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    auto& dry = *dryBuffer;
    const auto channels = std::min (numOutputChannels, dry.numChannels);

    for (int c = 0; c < channels; ++c)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto delayed = dry.oldest (c);
            dry.push (c, finiteOrSilence ((double) inputs[c][i]));
            outputs[c][i] = (Sample) delayed;
        }
    }
}

void Varnel12Dsp::processFloat (int numSamples, const float* const* inputs, float* const* outputs)
{
    process (numSamples, inputs, outputs);
}

void Varnel12Dsp::processDouble (int numSamples, const double* const* inputs, double* const* outputs)
{
    process (numSamples, inputs, outputs);
}

void Varnel12Dsp::processBypassedFloat (int numSamples, const float* const* inputs, float* const* outputs)
{
    processBypassed (numSamples, inputs, outputs);
}

void Varnel12Dsp::processBypassedDouble (int numSamples, const double* const* inputs, double* const* outputs)
{
    processBypassed (numSamples, inputs, outputs);
}

double Varnel12Dsp::getMeterValue (int) const
{
    return powerOn.load (std::memory_order_relaxed) ? meter.reading() : 0.0;
}
} // namespace QMX
