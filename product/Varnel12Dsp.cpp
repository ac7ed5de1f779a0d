#include "Varnel12Dsp.h"

#include <algorithm>

namespace QMX
{
Varnel12Dsp::Varnel12Dsp (BaseProcessor* owner) : BaseDsp (owner)
{
    latencySamples = latency;
}

void Varnel12Dsp::prepareToPlay (double newSampleRate, int newBlockSize, int numInputs, int numOutputs)
{
    if (newSampleRate != sampleRate || newBlockSize != blockSize
        || numInputs != numInputChannels || numOutputs != numOutputChannels)
    {
        sampleRate = newSampleRate;
        blockSize = newBlockSize;
        numInputChannels = numInputs;
        numOutputChannels = numOutputs;

        const auto channels = std::clamp (std::min (numInputs, numOutputs), 0, maxChannels);
        DSP::CircularBuffer::realloc (dryBuffer, channels, latency);
        meter.design (newSampleRate);
    }

    dryBuffer->clear();
    meter.reset();
}

void Varnel12Dsp::releaseResources() {}

void Varnel12Dsp::parameterChanged (int, float) {}

template <typename Sample>
void Varnel12Dsp::delayDry (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    auto& dry = *dryBuffer;

    for (int c = 0; c < dry.numChannels; ++c)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto delayed = dry.oldest (c);
            dry.push (c, (double) inputs[c][i]);
            outputs[c][i] = (Sample) delayed;
        }
    }
}

void Varnel12Dsp::processFloat (int numSamples, const float* const* inputs, float* const* outputs)
{
    delayDry (numSamples, inputs, outputs);
}

void Varnel12Dsp::processDouble (int numSamples, const double* const* inputs, double* const* outputs)
{
    delayDry (numSamples, inputs, outputs);
}

void Varnel12Dsp::processBypassedFloat (int numSamples, const float* const* inputs, float* const* outputs)
{
    delayDry (numSamples, inputs, outputs);
}

void Varnel12Dsp::processBypassedDouble (int numSamples, const double* const* inputs, double* const* outputs)
{
    delayDry (numSamples, inputs, outputs);
}

double Varnel12Dsp::getMeterValue (int) const
{
    return powerOn.load (std::memory_order_relaxed) ? meter.reading() : 0.0;
}
} // namespace QMX
