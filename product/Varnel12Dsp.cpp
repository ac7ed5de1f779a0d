#include "Varnel12Dsp.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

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

template <typename Lanes>
Lanes pow8 (Lanes x) noexcept
{
    const auto x2 = x * x;
    const auto x4 = x2 * x2;
    return x4 * x4;
}

// One transformer at the base rate: the flux integrates the high-passed signal and, as it
// nears saturation, squeezes the signal by 1 - flux^8. Worked so that the flux's loop from
// one sample to the next is short: the squeeze enters the high-pass's output as one
// multiply-add, and the flux's own leak is applied as a factor beside it.
template <typename Lanes>
Lanes transformer (const DSP::CoefficientRecord& highpass, Lanes& state, Lanes& flux,
                   double fluxGain, double fluxKeep, Lanes x) noexcept
{
    using namespace DSP::Coeff;
    const auto d = flux;
    const auto squeeze = pow8 (d);
    const Lanes squeezed = x - squeeze * x;
    const Lanes direct = highpass[b0] * x;
    const Lanes y = (direct + state) - squeeze * direct;
    state = highpass[b1] * squeezed - highpass[a1] * y;
    flux = DSP::clampLanes (d * fluxKeep + fluxGain * y, -1.0, 1.0);
    return y;
}

// A sample from a misbehaving upstream plug-in must not poison the filter states for good.
double finiteOrSilence (double x) noexcept
{
    return std::isfinite (x) ? x : 0.0;
}

// Digital silence on every channel; a sample that is not a number counts as silence, since
// the chain takes it as such.
template <typename Sample>
bool inputIsSilent (int numSamples, const Sample* const* inputs, int channels) noexcept
{
    constexpr auto largest = std::numeric_limits<Sample>::max();
    for (int c = 0; c < channels; ++c)
    {
        // Without an early exit, so that the test runs many samples per instruction.
        auto sound = false;
        for (int i = 0; i < numSamples; ++i)
        {
            const auto magnitude = std::abs (inputs[c][i]);
            sound |= (magnitude > Sample (0)) & (magnitude <= largest);
        }
        if (sound)
            return false;
    }
    return true;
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
    bank.moving = true;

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
    bank.moving = true;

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
    // Nothing the engine computes depends on how the host cuts its blocks, so a host that
    // prepares again with only another block size (as some do before an export) keeps the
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
        DSP::CircularBuffer::realloc (dryBuffer, channels, latency);
        resampler.design (oversampling);
        for (int pair = 0; pair < (channels + 1) / 2; ++pair)
        {
            // Spare room for a run of base-rate samples between the moves.
            upHistory[(size_t) pair].resize (DSP::interpolatorTaps, maxRun);
            downHistory[(size_t) pair].resize (resampler.decimatorWindow() + oversampling, maxRun * oversampling);
        }

        // Twenty times the slowest settling inside the chain, the first triode's cathode
        // (90 ms). The transformers' high-pass settles slower still (0.3 L s), but its
        // state is the processed output itself, which has to fall below -160 dBFS too.
        restAfter = (long long) std::ceil (20.0 * 0.09 * sampleRate);

        designFixedFilters();
        bank.targets[Slot::tubeGain] = 1.0;
        setDefaultParameters();
    }

    bank.smoothed = bank.targets;
    bank.moving = false;
    for (int pair = 0; pair < numPairs(); ++pair)
    {
        upHistory[(size_t) pair].clear();
        downHistory[(size_t) pair].clear();
    }
    dryBuffer->clear();
    meter.reset();
    resting = false;

    for (int c = 0; c < numChannels(); ++c)
        loadSteadyValues (c);
}

void Varnel12Dsp::designFixedFilters()
{
    const auto rate = oversampledRate();

    using Type = DSP::PrototypeFilterType;
    DSP::prototype (highpass16.data(), Type::HighPass1, rate, 15.915494309189533, 1.0, 1.0);
    DSP::prototype (highpass2.data(), Type::HighPass1, rate, 2.1922168469958034, 1.0, 1.0);
    DSP::prototype (highpass7.data(), Type::HighPass1, rate, 7.234315595086153, 1.0, 1.0);
    highpass16b = highpass16;

    stages.prepare (rate);

    outputXfmrGain = 1.0;
    const auto leak = 1.0 - std::exp (-1.0 / sampleRate);
    const auto invSampleRate = 1.0 / sampleRate;
    xfmrFluxKeep = 1.0 - leak;
    inputXfmrFluxGain = invSampleRate * inputXfmrDrive;
    outputXfmrFluxGain = invSampleRate * outputXfmrDrive;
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
    cathode1[c] = e[2];
    svfLineState[0][c] = lineBlock[3];
    svfLineState[1][c] = lineBlock[4];
    svfMicState[0][c] = micBlock[3];
    svfMicState[1][c] = micBlock[4];
    load (highpass16State, 5);
    load (bassState, 7);
    load (midState, 9);
    load (trebleState, 11);
    cathode3[c] = e[13];
    cathodeOut[c] = e[14];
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
        outputFilterState[k][0][c] = e[21 + 2 * k];
        outputFilterState[k][1][c] = e[22 + 2 * k];
    }
    outputXfmrState[c] = e[27];
    outputFlux[c] = e[28];

    // The states jump: the chain has to settle anew before it may rest.
    silentSamples = 0;
}

//==============================================================================
// A Tube or Bias change: the envelope starts the count, the new tube applies under the mute
// after 0.3 s, and the count ends 0.1 s later. Counts one sample of channel c while its
// envelope is up.
void Varnel12Dsp::modeSwitch (int c) noexcept
{
    auto& t = bank.targets;
    bank.moving = true;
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

// Polarity, input transformer and mode blend for channels c and c + 1 (the second a silent
// stand-in when the channel count is odd), then the interpolator.
template <typename Sample>
void Varnel12Dsp::inputRun (int pair, const Sample* const* inputs, int start, int length, ControlRows controls) noexcept
{
    using DSP::Double2;
    const auto c = 2 * pair;
    const auto lanes = std::min (2, numChannels() - c);
    auto& up = upHistory[(size_t) pair];
    auto& dryLine = *dryBuffer;

    auto state = DSP::loadLanes<Double2> (&inputXfmrState[c]);
    auto flux = DSP::loadLanes<Double2> (&inputFlux[c]);
    auto* transformed = up.append (length);
    for (int i = 0; i < length; ++i)
    {
        Double2 x {};
        for (int lane = 0; lane < lanes; ++lane)
        {
            x[lane] = finiteOrSilence ((double) inputs[c + lane][start + i]);
            runDry[c + lane][i] = dryLine.oldest (c + lane);
            dryLine.push (c + lane, x[lane]);
            if (x[lane] != 0.0)
                silentSamples = std::min (silentSamples, (long long) (length - 1 - i));
        }

        const auto* s = controls.at (i);
        const auto m = x * (2.0 * s[Slot::phase] - 1.0);
        const auto line = s[Slot::micLine];
        const auto y = transformer (xfmrHighpass, state, flux, inputXfmrFluxGain, xfmrFluxKeep, m);
        DSP::storeLanes (transformed + 2 * i, ((m - y) * line + y) * inputGain);
    }
    DSP::storeLanes (&inputXfmrState[c], state);
    DSP::storeLanes (&inputFlux[c], flux);

    resampler.upsample (up.newest (DSP::interpolatorTaps - 1 + length), length, runSub[pair]);
}

// The oversampled chain for channels c and c + 1 side by side, sub-sample after sub-sample;
// each channel's arithmetic is exactly what it would be alone. The results go straight into
// the decimator's delay line.
template <bool controlsGlide>
void Varnel12Dsp::oversampledRun (int pair, int subSamples, const TubeSelection& selection, ControlRows controls) noexcept
{
    using DSP::Double2;
    using DSP::loadLanes;
    using DSP::storeLanes;
    const auto c = 2 * pair;

    // Local copies of the controls, coefficients and states: nothing the loop writes can
    // reach them, so they stay in registers. Gliding controls are read per sample instead,
    // each sub-sample taking those of the sample it belongs to.
    const TriodeRun triodes (stages, selection);
    std::array<double, SmoothingBank::storedCount> held;
    if (! controlsGlide)
        std::copy_n (controls.first, held.size(), held.begin());
    const auto subSampleShift = oversampling / 2; // log2 of the factor: 1, 2 or 4
    const auto controlsOf = [&] (int j) __attribute__ ((always_inline))
    {
        return controlsGlide ? controls.at (j >> subSampleShift) : held.data();
    };
    const auto hp16 = highpass16, hp2 = highpass2, hp7 = highpass7, hp16b = highpass16b;

    const auto load = [c] (const ChannelStates& state, int row) { return loadLanes<Double2> (&state[row][c]); };
    auto line1 = load (svfLineState, 0), line2 = load (svfLineState, 1);
    auto mic1 = load (svfMicState, 0), mic2 = load (svfMicState, 1);
    auto hp16z = load (highpass16State, 0), bassZ = load (bassState, 0);
    auto mid1 = load (midState, 0), mid2 = load (midState, 1);
    auto treble1 = load (trebleState, 0), treble2 = load (trebleState, 1);
    auto hp2z = load (highpass2State, 0), hp7z = load (highpass7State, 0), hp16bz = load (highpass16bState, 0);
    auto k1 = loadLanes<Double2> (&cathode1[c]), k3 = loadLanes<Double2> (&cathode3[c]), kOut = loadLanes<Double2> (&cathodeOut[c]);

    // Six groups of stages, each a step behind the one before: in one pass group k takes
    // sub-sample j - k. The chain's recurrences (three cathodes, a dozen filter states) then
    // run side by side instead of each sub-sample waiting for the last one's way through the
    // whole chain, and no group's own way is much longer than a pass; every stage still
    // computes exactly what it would unpipelined.
    const auto* in = runSub[pair];
    auto* wet = downHistory[(size_t) pair].append (subSamples);

    // The first triode, and beside it the Line lane, which needs only the input.
    struct FirstGroup
    {
        Double2 plate, line;
    };
    const auto firstStages = [&] (int j) __attribute__ ((always_inline))
    {
        const auto x = loadLanes<Double2> (in + 2 * j);
        const auto line = DSP::processStateVariable (controlsOf (j) + Slot::inputNetwork, line1, line2, lineLaneGain * x);
        return FirstGroup { triodes.triode1 (x, k1), line };
    };
    const auto micStages = [&] (FirstGroup first, int j) __attribute__ ((always_inline))
    {
        const auto* s = controlsOf (j);
        const auto mic = DSP::processStateVariable (s + Slot::inputNetwork, mic1, mic2, micLaneGain * (micPadGain * first.plate));
        return mic + (first.line - mic) * s[Slot::micLine];
    };
    const auto bassStages = [&] (Double2 r, int j) __attribute__ ((always_inline))
    {
        auto t = triodes.triode2 (r);
        t = DSP::processFirstOrder (hp16.data(), hp16z, t);
        return DSP::processFirstOrder (controlsOf (j) + Slot::bass, bassZ, t); // a first-order shelf
    };
    const auto midTrebleStages = [&] (Double2 t, int j) __attribute__ ((always_inline))
    {
        const auto* s = controlsOf (j);
        t = DSP::processRecord (s + Slot::mid, mid1, mid2, t);
        t = DSP::processRecord (s + Slot::treble, treble1, treble2, t);
        return DSP::processFirstOrder (hp2.data(), hp2z, t * s[Slot::outputTaper]);
    };
    const auto thirdStage = [&] (Double2 t) __attribute__ ((always_inline)) { return DSP::processFirstOrder (hp7.data(), hp7z, triodes.triode3 (t, k3)); };
    const auto outputStages = [&] (Double2 t, int j) __attribute__ ((always_inline))
    {
        const auto y = DSP::processFirstOrder (hp16b.data(), hp16bz, triodes.outputStage (t, kOut));
        storeLanes (wet + 2 * j, y * controlsOf (j)[Slot::outputLevel]);
    };

    // Pass j, with the groups that have a sub-sample (all of them once the pipeline is full).
    // Each group takes what the group before it left in the pass before, so the groups run
    // last first.
    constexpr int depth = 5;
    FirstGroup first {};
    Double2 mixed {}, toned {}, shaped {}, third {};
    const auto pass = [&] (int j, bool full) __attribute__ ((always_inline))
    {
        const auto has = [&] (int k) { return full || (j - k >= 0 && j - k < subSamples); };
        if (has (5))
            outputStages (third, j - 5);
        if (has (4))
            third = thirdStage (shaped);
        if (has (3))
            shaped = midTrebleStages (toned, j - 3);
        if (has (2))
            toned = bassStages (mixed, j - 2);
        if (has (1))
            mixed = micStages (first, j - 1);
        if (has (0))
            first = firstStages (j);
    };
    const auto filled = std::min (depth, subSamples);
    for (int j = 0; j < filled; ++j)
        pass (j, false);
    for (int j = depth; j < subSamples; ++j)
        pass (j, true);
    for (int j = subSamples; j < subSamples + depth; ++j)
        pass (j, false);

    const auto store = [c] (ChannelStates& state, int row, Double2 value) { storeLanes (&state[row][c], value); };
    store (svfLineState, 0, line1);
    store (svfLineState, 1, line2);
    store (svfMicState, 0, mic1);
    store (svfMicState, 1, mic2);
    store (highpass16State, 0, hp16z);
    store (bassState, 0, bassZ);
    store (midState, 0, mid1);
    store (midState, 1, mid2);
    store (trebleState, 0, treble1);
    store (trebleState, 1, treble2);
    store (highpass2State, 0, hp2z);
    store (highpass7State, 0, hp7z);
    store (highpass16bState, 0, hp16bz);
    storeLanes (&cathode1[c], k1);
    storeLanes (&cathode3[c], k3);
    storeLanes (&cathodeOut[c], kOut);
}

// Decimation, output filters, output transformer, mix, tube switch, mute and power for
// channels c and c + 1, and their meter candidates.
template <typename Sample>
void Varnel12Dsp::outputRun (int pair, Sample* const* outputs, int start, int length, ControlRows controls) noexcept
{
    using DSP::Double2;
    using DSP::loadLanes;
    using DSP::storeLanes;
    const auto c = 2 * pair;
    const auto& down = downHistory[(size_t) pair];

    Double2 z[3][2];
    for (int k = 0; k < 3; ++k)
        for (int row = 0; row < 2; ++row)
            z[k][row] = loadLanes<Double2> (&outputFilterState[k][row][c]);
    auto state = loadLanes<Double2> (&outputXfmrState[c]);
    auto flux = loadLanes<Double2> (&outputFlux[c]);

    // The run's sub-samples are already in the line.
    resampler.decimate (down.newest (resampler.decimatorWindow() + length * oversampling), length, runTransformed);
    for (int i = 0; i < length; ++i)
    {
        const auto decimated = runTransformed[i] / inputGain;
        const auto* s = controls.at (i);
        const auto a = DSP::processRecord (s + Slot::outputFilterA, z[0][0], z[0][1], decimated);
        const auto b = micOutputGain * DSP::processRecord (s + Slot::outputFilterC, z[2][0], z[2][1],
                                                           DSP::processRecord (s + Slot::outputFilterB, z[1][0], z[1][1], decimated));
        const auto o = (a * lineOutputGain - b) * s[Slot::micLine] + b;
        runTransformed[i] = transformer (xfmrHighpass, state, flux, outputXfmrFluxGain, xfmrFluxKeep, o);
    }

    for (int k = 0; k < 3; ++k)
        for (int row = 0; row < 2; ++row)
            storeLanes (&outputFilterState[k][row][c], z[k][row]);
    storeLanes (&outputXfmrState[c], state);
    storeLanes (&outputFlux[c], flux);

    // Channel by channel from here: a tube switch that applies on the first channel already
    // changes the transformer gain of the second (and may reload their states).
    const auto lanes = std::min (2, numChannels() - c);
    auto peak = processedPeak;
    for (int i = 0; i < length; ++i)
    {
        const auto* s = controls.at (i);
        auto candidate = runCandidate[i];
        for (int lane = 0; lane < lanes; ++lane)
        {
            const auto d = runDry[c + lane][i];
            const auto processed = outputXfmrGain * runTransformed[i][lane];
            peak = std::max (peak, std::abs (processed));
            const auto mixed = d + (processed - d) * s[Slot::mix];
            if (bank.smoothed[(size_t) (Slot::switchEnvelope + c + lane)] > 0.05)
                modeSwitch (c + lane);
            const auto muted = mixed * s[Slot::switchMute];
            outputs[c + lane][start + i] = (Sample) (d + (muted - d) * s[Slot::power]);

            const auto tap = muted * VuMeter::tapGain;
            if (std::abs (tap) >= std::abs (candidate))
                candidate = tap;
        }
        runCandidate[i] = candidate;
    }
    processedPeak = peak;
}

template <typename Sample>
void Varnel12Dsp::inputSection (int pair, const Sample* const* inputs, int start, int length, ControlRows controls) noexcept
{
#if QMX_WIDE_FORM
    if (resampler.wide)
        return inputRunWide (pair, inputs, start, length, controls);
#endif
    inputRun (pair, inputs, start, length, controls);
}

void Varnel12Dsp::chainSection (int pair, int subSamples, const TubeSelection& tube, ControlRows controls) noexcept
{
    const auto glides = controls.stride != 0;
#if QMX_WIDE_FORM
    if (resampler.wide)
        return glides ? oversampledRunWide<true> (pair, subSamples, tube, controls)
                      : oversampledRunWide<false> (pair, subSamples, tube, controls);
#endif
    if (glides)
        return oversampledRun<true> (pair, subSamples, tube, controls);
    oversampledRun<false> (pair, subSamples, tube, controls);
}

template <typename Sample>
void Varnel12Dsp::outputSection (int pair, Sample* const* outputs, int start, int length, ControlRows controls) noexcept
{
#if QMX_WIDE_FORM
    if (resampler.wide)
        return outputRunWide (pair, outputs, start, length, controls);
#endif
    outputRun (pair, outputs, start, length, controls);
}

#if QMX_WIDE_FORM
template <typename Sample>
void Varnel12Dsp::inputRunWide (int pair, const Sample* const* inputs, int start, int length, ControlRows controls) noexcept
{
    inputRun (pair, inputs, start, length, controls);
}

template <bool controlsGlide>
void Varnel12Dsp::oversampledRunWide (int pair, int subSamples, const TubeSelection& tube, ControlRows controls) noexcept
{
    oversampledRun<controlsGlide> (pair, subSamples, tube, controls);
}

template <typename Sample>
void Varnel12Dsp::outputRunWide (int pair, Sample* const* outputs, int start, int length, ControlRows controls) noexcept
{
    outputRun (pair, outputs, start, length, controls);
}
#endif

// A switch runs while a channel's envelope is up, and is about to from the moment it is
// armed: its count starts in the middle of a run once the envelope rises past 0.05.
bool Varnel12Dsp::switchRunning() const noexcept
{
    for (int c = 0; c < numChannels(); ++c)
    {
        const auto slot = (size_t) (Slot::switchEnvelope + c);
        if (bank.smoothed[slot] > 0.05 || bank.targets[slot] > 0.05)
            return true;
    }
    return false;
}

template <typename Sample>
void Varnel12Dsp::process (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    const auto channels = numChannels();
    const auto pairs = numPairs();
    const Sample* in[maxChannels] {};
    Sample* out[maxChannels] {};
    for (int c = 0; c < channels; ++c)
    {
        in[c] = inputs[c];
        out[c] = outputs[c];
    }

    if (resting)
    {
        if (! bank.moving && inputIsSilent (numSamples, in, channels))
            return rest (numSamples, out);
        resting = false;
    }

    processedPeak = 0.0;
    for (int start = 0; start < numSamples;)
    {
        auto length = std::min (numSamples - start, maxRun);
        ControlRows controls { bank.smoothed.data(), 0 };
        if (switchRunning())
        {
            bank.glide();
            length = 1;
        }
        else if (bank.moving)
        {
            length = std::min (length, glideRun);
            for (int i = 0; i < length; ++i)
            {
                bank.glide();
                std::copy (bank.smoothed.begin(), bank.smoothed.end(), glidedRows[i]);
            }
            controls = { glidedRows[0], SmoothingBank::storedCount };
        }
        std::fill_n (runCandidate, length, 0.0);

        if (channels >= 1)
        {
            silentSamples += length;
            for (int pair = 0; pair < pairs; ++pair)
                inputSection (pair, in, start, length, controls);

            const TubeSelection tube { activeTubeRow, activeBias, bank.targets[Slot::tubeGain] };
            for (int pair = 0; pair < pairs; ++pair)
                chainSection (pair, length * oversampling, tube, controls);

            for (int pair = 0; pair < pairs; ++pair)
                outputSection (pair, out, start, length, controls);
        }

        meter.update (runCandidate, length);
        start += length;
    }

    resting = restsInSilence && settledForRest();
}

// Whether the chain has settled on silence so far that stopping it changes nothing that
// can be heard or measured: the input has been silent for twenty of the chain's slowest time
// constants, the processed signal stays below -160 dBFS, no control glides and no tube switch
// is under way, and both transformers' cores have let go of their flux (it squeezes the
// signal by its eighth power, so below 0.05 it no longer counts).
bool Varnel12Dsp::settledForRest() const noexcept
{
    if (numChannels() < 1 || silentSamples < restAfter || processedPeak > 1e-8 || bank.moving)
        return false;

    for (int c = 0; c < numChannels(); ++c)
    {
        if (switchPending[c] || bank.smoothed[(size_t) (Slot::switchEnvelope + c)] > 0.05
            || std::abs (inputFlux[c]) > 0.05 || std::abs (outputFlux[c]) > 0.05)
            return false;
    }
    return true;
}

// The chain rests: the dry path, the mix with a processed signal of exact silence, the
// mute, the power crossfade and the meter run on. With the input silent, the dry delay only
// has zeros to take in; once it holds nothing else, the output is exact silence.
template <typename Sample>
void Varnel12Dsp::rest (int numSamples, Sample* const* outputs) noexcept
{
    const auto& s = bank.smoothed;
    const auto channels = numChannels();
    auto& dryLine = *dryBuffer;

    // Until the dry delay has let out its last sample that is not zero, sample by sample.
    const auto dryLeft = (int) std::clamp<long long> (latency - silentSamples, 0, numSamples);
    for (int i = 0; i < dryLeft; ++i)
    {
        auto candidate = 0.0;
        for (int c = 0; c < channels; ++c)
        {
            const auto d = dryLine.oldest (c);
            dryLine.push (c, 0.0);
            const auto muted = (d - d * s[Slot::mix]) * s[Slot::switchMute];
            outputs[c][i] = (Sample) (d + (muted - d) * s[Slot::power]);

            const auto tap = muted * VuMeter::tapGain;
            if (std::abs (tap) >= std::abs (candidate))
                candidate = tap;
        }
        meter.update (candidate);
    }

    for (int c = 0; c < channels; ++c)
        std::fill (outputs[c] + dryLeft, outputs[c] + numSamples, Sample (0));
    for (int i = dryLeft; i < numSamples && ! meter.atRest(); ++i)
        meter.update (0.0);
    if (meter.atRest())
        meter.reset();
    silentSamples += numSamples;
}

// Only the dry delay runs, so the output keeps the latency and the chain resumes where it was.
template <typename Sample>
void Varnel12Dsp::processBypassed (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    auto& dry = *dryBuffer;
    const auto channels = std::min (numOutputChannels, dry.numChannels);

    // What enters the dry delay now comes out after the bypass: the chain wakes and has to
    // settle on silence anew.
    resting = false;
    silentSamples = 0;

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

// The benchmark times the float sections on their own.
template void Varnel12Dsp::inputSection<float> (int, const float* const*, int, int, ControlRows) noexcept;
template void Varnel12Dsp::outputSection<float> (int, float* const*, int, int, ControlRows) noexcept;

double Varnel12Dsp::getMeterValue (int) const
{
    return powerOn.load (std::memory_order_relaxed) ? meter.reading() : 0.0;
}
} // namespace QMX
