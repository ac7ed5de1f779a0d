// Speed of the engine and of the real processor, as realtime factors (seconds of audio per
// second of CPU). The engine runs stereo, 512-sample blocks, on a playing and on a silent
// track, alone and as one of 32 instances that take turns on the same block; built with an
// earlier commit's engine (scripts/bench-compare), it runs that one beside it, interleaved,
// and the closing table gives the ratio of the medians. Also: the cost of a decaying tail
// against the cost on signal, and the memory one prepared stereo engine holds.
#include "Varnel12Dsp.h"
#include "bench_engine.h"
#include "Varnel12Processor.h"

#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
constexpr int blockSize = 512;


std::unique_ptr<QMX::BaseProcessor> makePreparedProcessor (double rate)
{
    std::unique_ptr<QMX::BaseProcessor> processor (dynamic_cast<QMX::BaseProcessor*> (createPluginFilter()));
    processor->setPlayConfigDetails (2, 2, rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    return processor;
}

// A program-like signal: two partials around -12 dBFS, different per channel.
template <typename Sample>
void fillSignal (juce::AudioBuffer<Sample>& buffer, double rate, long long start, double amplitude)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto t = (double) (start + i) / rate;
            buffer.setSample (c, i, (Sample) (amplitude * (std::sin (2.0 * 3.141592653589793 * (110.0 + 30.0 * c) * t)
                                                          + 0.5 * std::sin (2.0 * 3.141592653589793 * 1870.0 * t))));
        }
    }
}

template <typename Sample>
void processBlock (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    auto processor = makePreparedProcessor (rate);
    juce::AudioBuffer<Sample> source (2, blockSize), buffer (2, blockSize);
    juce::MidiBuffer midi;
    long long position = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        fillSignal (source, rate, position, 0.17);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, 0, blockSize);
        position += blockSize;
        state.ResumeTiming();

        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["realtime"] = benchmark::Counter (blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
}

// Seconds of CPU per sample while `seconds` of audio pass, in blocks, with or without signal.
template <typename Process>
double costPerSample (Process process, double rate, double seconds, long long& position, bool withSignal)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto blocks = (int) (seconds * rate / blockSize);
    double elapsed = 0.0;

    for (int b = 0; b < blocks; ++b, position += blockSize)
    {
        if (withSignal)
            fillSignal (buffer, rate, position, 0.45);
        else
            buffer.clear();

        const auto start = std::chrono::steady_clock::now();
        process (buffer);
        elapsed += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
    return elapsed / (blocks * blockSize);
}

// 1 s of loud signal, then 10 s of silence while every filter and glide decays towards zero:
// without protection the decaying states become denormal numbers, which the processor
// computes on a slow path. `throughProcessor` runs the host's path (with the processor's
// denormal protection); otherwise the engine alone, unprotected. Reported: the tail's cost
// per sample against the signal's, over the whole tail and for its slowest second.
void tailAgainstSignal (benchmark::State& state)
{
    const auto throughProcessor = state.range (0) != 0;
    constexpr double rate = 48000.0;
    constexpr int tailSeconds = 10;
    double signalCost = 0.0, tailCost = 0.0, worstSecond = 0.0;

    for (auto _ : state)
    {
        auto processor = makePreparedProcessor (rate);
        juce::MidiBuffer midi;
        auto& engine = *processor->dsp;
        const auto process = [&] (juce::AudioBuffer<float>& buffer)
        {
            if (throughProcessor)
                processor->processBlock (buffer, midi);
            else
                engine.processFloat (buffer.getNumSamples(), buffer.getArrayOfWritePointers(), buffer.getArrayOfWritePointers());
        };

        long long position = 0;
        costPerSample (process, rate, 0.5, position, false); // the start-up switch fades in
        const auto signal = costPerSample (process, rate, 1.0, position, true);
        auto tail = 0.0;
        for (int second = 0; second < tailSeconds; ++second)
        {
            const auto cost = costPerSample (process, rate, 1.0, position, false);
            tail += cost / tailSeconds;
            worstSecond = std::max (worstSecond, cost / signal);
        }
        signalCost += signal;
        tailCost += tail;
        state.SetIterationTime ((signal + tail * tailSeconds) * rate);
    }

    const auto n = (double) state.iterations();
    state.counters["signal_ns_per_sample"] = 1e9 * signalCost / n;
    state.counters["tail_ns_per_sample"] = 1e9 * tailCost / n;
    state.counters["tail_over_signal"] = tailCost / signalCost;
    state.counters["worst_tail_second_over_signal"] = worstSecond;
}

// The triode section alone, stereo at 44.1 kHz four times oversampled: four stages per
// channel per sub-sample, as realtime factor.
void triodeSection (benchmark::State& state)
{
    constexpr double rate = 44100.0;
    constexpr int factor = 4;
    QMX::TriodeStages stages;
    stages.prepare (rate * factor);
    const QMX::TubeSelection tube { 0, 1, 1.0 };
    long long n = 0;
    double cathodes[2][3] {};

    for (auto _ : state)
    {
        const auto x = (double) (n++ % 401) * 0.01 - 2.0;
        for (auto& cathode : cathodes)
        {
            const auto y = stages.triode2 (stages.triode1 (x, cathode[0], tube) * 0.05 - 5.0, tube);
            benchmark::DoNotOptimize (stages.outputStage (stages.triode3 (y * 0.01, cathode[1], tube) * 0.01, cathode[2], tube));
        }
    }

    state.counters["realtime"] = benchmark::Counter (1.0 / (rate * factor), benchmark::Counter::kIsIterationInvariantRate);
}

// A Mid or Treble move designs one record on the audio thread, an Input move one record and
// its state-variable form: the time per change, against the 667 us of a 32-sample block at
// 48 kHz.
void controlChangeDesign (benchmark::State& state)
{
    using QMX::DSP::PrototypeFilterType;
    QMX::DSP::CoefficientRecord record;
    QMX::DSP::StateVariableParameters svf;
    int i = 0;

    for (auto _ : state)
    {
        const auto gain = 1.0 + (i % 100) * 0.03;
        QMX::DSP::prewarped (record.data(), PrototypeFilterType::Peak, 176400.0, 400.0, 0.6, gain);
        benchmark::DoNotOptimize (record);
        QMX::DSP::prewarped (record.data(), PrototypeFilterType::HighShelf, 176400.0, 1000.0 + i % 7000, 0.6, gain);
        QMX::DSP::toStateVariable (record.data(), svf.data());
        benchmark::DoNotOptimize (svf);
        ++i;
    }
}

// Every byte one engine takes from the heap while it is built and prepared for stereo at
// 48 kHz, its own object included.
void reportEngineMemory()
{
#if defined(__GLIBC__)
    const auto before = mallinfo2().uordblks;
    auto engine = std::make_unique<QMX::Varnel12Dsp> (nullptr);
    engine->prepareToPlay (48000.0, blockSize, 2, 2);
    std::cout << "A prepared stereo engine holds " << mallinfo2().uordblks - before << " bytes beyond the shared tables ("
              << sizeof (*engine) << " in the engine object).\n";
#endif
}

//==============================================================================
// Engines straight through the small interface, as the processor drives them (denormals
// flushed), with the default program and the start-up tube switch already applied.
struct EngineKind
{
    const char* name;
    std::function<std::unique_ptr<bench::Engine>()> make;
};

std::vector<EngineKind> engineKinds()
{
    std::vector<EngineKind> kinds { { "this", bench::makeCurrentEngine } };
#if VARNEL12_HAS_BASELINE
    kinds.push_back ({ "baseline", bench::makeBaselineEngine });
#endif
    return kinds;
}

// Past the start-up tube switch and the glides it sets off; a silent track has been silent
// for a while, long enough for an engine to rest, if it does.
std::unique_ptr<bench::Engine> makeSettledEngine (const EngineKind& kind, double rate, bool playing)
{
    auto engine = kind.make();
    engine->prepare (rate, blockSize, 2);
    juce::AudioBuffer<float> silence (2, blockSize);
    const auto seconds = playing ? 3.0 : 8.0;
    for (int i = 0; i < (int) (seconds * rate / blockSize) + 1; ++i)
    {
        silence.clear();
        engine->process (blockSize, silence.getArrayOfWritePointers());
    }
    return engine;
}

// One second of the program-like signal, or of silence, to loop through.
juce::AudioBuffer<float> loopSource (double rate, bool playing)
{
    juce::AudioBuffer<float> source (2, (int) rate / blockSize * blockSize);
    source.clear();
    if (playing)
        fillSignal (source, rate, 0, 0.17);
    return source;
}

// Every engine processes the block at `position`. Kept out of line so that scripts/engine-profile
// can count the instructions of the timed work alone.
[[gnu::noinline]] void processTurn (std::vector<std::unique_ptr<bench::Engine>>& engines, const juce::AudioBuffer<float>& source,
                                    int position, juce::AudioBuffer<float>& buffer)
{
    for (auto& engine : engines)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, position, blockSize);
        engine->process (blockSize, buffer.getArrayOfWritePointers());
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

// `instances` engines take turns on each block, the way a host runs one plug-in per track.
void engineBlocks (benchmark::State& state, EngineKind kind, double rate, bool playing, int instances)
{
    const juce::ScopedNoDenormals noDenormals;
    std::vector<std::unique_ptr<bench::Engine>> engines;
    for (int i = 0; i < instances; ++i)
        engines.push_back (makeSettledEngine (kind, rate, playing));

    const auto source = loopSource (rate, playing);
    juce::AudioBuffer<float> buffer (2, blockSize);
    int position = 0;

    for (auto _ : state)
    {
        processTurn (engines, source, position, buffer);
        position = (position + blockSize) % source.getNumSamples();
    }

    // Per instance, so that the many-instances figure compares with the single one.
    state.counters["realtime"] = benchmark::Counter (instances * blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
}

constexpr double tableRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
constexpr int manyInstances = 32;

std::string engineRunName (const char* kind, double rate, bool playing, int instances)
{
    return std::string ("engine/") + kind + "/" + std::to_string ((int) rate) + (playing ? "/playing" : "/silent")
         + (instances > 1 ? "/instances:" + std::to_string (instances) : std::string());
}

void registerEngineBenchmarks()
{
    for (const auto& kind : engineKinds())
    {
        for (auto rate : tableRates)
            for (bool playing : { true, false })
                benchmark::RegisterBenchmark (engineRunName (kind.name, rate, playing, 1).c_str(), engineBlocks, kind, rate, playing, 1)
                    ->Unit (benchmark::kMicrosecond);

        for (bool playing : { true, false })
            benchmark::RegisterBenchmark (engineRunName (kind.name, 48000.0, playing, manyInstances).c_str(), engineBlocks, kind,
                                          48000.0, playing, manyInstances)
                ->Unit (benchmark::kMillisecond);
    }
}

// Prints every run as usual and keeps each realtime factor (the median when runs repeat) for
// the closing table.
class TableReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            const auto counter = run.counters.find ("realtime");
            if (counter == run.counters.end())
                continue;
            if (run.run_type == Run::RT_Iteration)
                single[run.run_name.str()] = counter->second.value;
            else if (run.aggregate_name == "median")
                median[run.run_name.str()] = counter->second.value;
        }
    }

    void printTable() const
    {
        const auto kinds = engineKinds();
        const auto baseline = kinds.size() > 1;
        std::cout << "\nRealtime factor of one stereo engine, 512-sample blocks"
                  << (baseline ? " (ratio: this engine over the baseline, same run)" : "") << ":\n"
                  << std::setw (22) << "rate" << std::setw (12) << "playing" << (baseline ? "  baseline  ratio" : "")
                  << std::setw (12) << "silent" << (baseline ? "  baseline  ratio" : "") << "\n";

        const auto row = [&] (const std::string& label, double rate, int instances)
        {
            std::cout << std::setw (22) << label << std::fixed << std::setprecision (1);
            for (bool playing : { true, false })
            {
                const auto mine = value (engineRunName ("this", rate, playing, instances));
                std::cout << std::setw (12) << mine;
                if (baseline)
                {
                    const auto theirs = value (engineRunName ("baseline", rate, playing, instances));
                    std::cout << std::setw (10) << theirs << std::setw (7) << std::setprecision (2) << mine / theirs
                              << std::setprecision (1);
                }
            }
            std::cout << "\n";
        };
        for (auto rate : tableRates)
            row (std::to_string ((int) rate) + " Hz", rate, 1);
        row (std::to_string (manyInstances) + " x 48000 Hz", 48000.0, manyInstances);
        std::cout << "(" << manyInstances << " instances take turns on each block; their figure is per instance.)\n";
    }

private:
    double value (const std::string& name) const
    {
        if (const auto m = median.find (name); m != median.end())
            return m->second;
        const auto s = single.find (name);
        return s != single.end() ? s->second : 0.0;
    }

    std::map<std::string, double> single, median;
};
} // namespace

BENCHMARK_TEMPLATE (processBlock, float)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond);
BENCHMARK_TEMPLATE (processBlock, double)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond);
BENCHMARK (triodeSection);
BENCHMARK (controlChangeDesign)->Unit (benchmark::kNanosecond);
BENCHMARK (tailAgainstSignal)->ArgName ("throughProcessor")->Arg (0)->Arg (1)->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    reportEngineMemory();
    registerEngineBenchmarks();
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printTable();
    benchmark::Shutdown();
    return 0;
}
