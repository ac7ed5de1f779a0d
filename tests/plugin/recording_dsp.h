// An engine double that records what the processor hands it, and helpers to build processors.
#pragma once

#include "Varnel12Processor.h"
#include "qmx_dsp.h"

#include <memory>
#include <utility>
#include <vector>

struct RecordingDsp final : QMX::BaseDsp
{
    struct Prepare
    {
        double sampleRate;
        int blockSize, numInputs, numOutputs;
    };

    struct Process
    {
        bool bypassed, isDouble;
        int numSamples;
        const void* inputs;
        const void* outputs;
    };

    RecordingDsp() : QMX::BaseDsp (nullptr) { latencySamples = 32; }

    void prepareToPlay (double rate, int block, int ins, int outs) override { prepares.push_back ({ rate, block, ins, outs }); }
    void releaseResources() override { ++releases; }
    void parameterChanged (int index, float value) override { changes.emplace_back (index, value); }
    void processFloat (int n, const float* const* in, float* const* out) override { processes.push_back ({ false, false, n, in, out }); }
    void processDouble (int n, const double* const* in, double* const* out) override { processes.push_back ({ false, true, n, in, out }); }
    void processBypassedFloat (int n, const float* const* in, float* const* out) override { processes.push_back ({ true, false, n, in, out }); }
    void processBypassedDouble (int n, const double* const* in, double* const* out) override { processes.push_back ({ true, true, n, in, out }); }
    double getMeterValue (int) const override { return 0.0; }

    std::vector<Prepare> prepares;
    std::vector<std::pair<int, float>> changes;
    std::vector<Process> processes;
    int releases = 0;
};

// A processor exactly as a host gets it.
std::unique_ptr<QMX::Varnel12Processor> makeProcessor();

// A processor whose engine is a RecordingDsp, returned through `recorder`.
std::unique_ptr<QMX::Varnel12Processor> makeRecordingProcessor (RecordingDsp*& recorder);

// Runs one float block of `numSamples` silent stereo samples.
void processSilentBlock (QMX::BaseProcessor& processor, int numSamples = 64);
