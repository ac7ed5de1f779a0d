// The maker's shared DSP: the engine interface every product implements, the delay line
// type and the filter design routines. Plain C++17 and the standard library only, so that
// engines build, test and benchmark without the plug-in framework.
#pragma once

#include <memory>
#include <vector>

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
} // namespace DSP
} // namespace QMX
