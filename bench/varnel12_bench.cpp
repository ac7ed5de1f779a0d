// Speed of the engine and of the real processor, as realtime factors (seconds of audio per
// second of CPU). The engine runs stereo, 512-sample blocks, on a playing track, on one whose
// automation keeps a knob gliding and on a silent one, alone and as one of 32 instances that
// take turns on the same block, in the form this processor runs and in the plain form; built
// with an earlier commit's engine (scripts/bench-compare), it runs that one beside it,
// interleaved, and the closing tables give the ratio of the medians. Each section of the
// engine's runs is also timed alone, for where a playing track's time goes. Also: the cost of
// a decaying tail against the cost on signal, and the memory one prepared stereo engine holds.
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
    const QMX::TriodeRun run (stages, { 0, 1, 1.0 });
    long long n = 0;
    double cathodes[2][3] {};

    for (auto _ : state)
    {
        const auto x = (double) (n++ % 401) * 0.01 - 2.0;
        for (auto& cathode : cathodes)
        {
            const auto y = run.triode2 (run.triode1 (x, cathode[0]) * 0.05 - 5.0);
            benchmark::DoNotOptimize (run.outputStage (run.triode3 (y * 0.01, cathode[1]) * 0.01, cathode[2]));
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
    if (QMX::DSP::processorHasWideForm())
        kinds.push_back ({ "plain", bench::makeCurrentPlainEngine });
#if VARNEL12_HAS_BASELINE
    kinds.push_back ({ "baseline", bench::makeBaselineEngine });
#endif
    return kinds;
}

// A value of an enumeration with the name it goes by in the benchmarks' names.
template <typename Enum>
struct Named
{
    Enum value;
    const char* name;
};

template <typename Enum, size_t count>
const char* nameOf (const Named<Enum> (&names)[count], Enum value)
{
    for (const auto& named : names)
        if (named.value == value)
            return named.name;
    return "";
}

// A playing track with its controls still; one whose automation moves a knob in every
// block, so that the controls glide all the time; a track that has been silent for a while.
enum class Activity
{
    playing,
    gliding,
    silent
};

constexpr Named<Activity> activityNames[] = { { Activity::playing, "playing" }, { Activity::gliding, "gliding" },
                                              { Activity::silent, "silent" } };
constexpr Activity activities[] = { Activity::playing, Activity::gliding, Activity::silent };

const char* activityName (Activity activity)
{
    return nameOf (activityNames, activity);
}

// Past the start-up tube switch and the glides it sets off; a silent track has been silent
// for a while, long enough for an engine to rest, if it does.
std::unique_ptr<bench::Engine> makeSettledEngine (const EngineKind& kind, double rate, Activity activity)
{
    auto engine = kind.make();
    engine->prepare (rate, blockSize, 2);
    juce::AudioBuffer<float> silence (2, blockSize);
    const auto seconds = activity == Activity::silent ? 8.0 : 3.0;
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
void engineBlocks (benchmark::State& state, EngineKind kind, double rate, Activity activity, int instances)
{
    const juce::ScopedNoDenormals noDenormals;
    std::vector<std::unique_ptr<bench::Engine>> engines;
    for (int i = 0; i < instances; ++i)
        engines.push_back (makeSettledEngine (kind, rate, activity));

    const auto source = loopSource (rate, activity != Activity::silent);
    juce::AudioBuffer<float> buffer (2, blockSize);
    int position = 0, block = 0;

    for (auto _ : state)
    {
        // Bass and Treble sweep slowly, the way drawn automation reaches a plug-in.
        if (activity == Activity::gliding)
        {
            const auto x = 0.5f + 0.3f * (float) std::sin (0.05 * block++);
            for (auto& engine : engines)
            {
                engine->parameterChanged (6, x);
                engine->parameterChanged (8, 1.0f - x);
            }
        }
        processTurn (engines, source, position, buffer);
        position = (position + blockSize) % source.getNumSamples();
    }

    // Per instance, so that the many-instances figure compares with the single one.
    state.counters["realtime"] = benchmark::Counter (instances * blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
}

constexpr double tableRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
constexpr int manyInstances = 32;

std::string engineRunName (const char* kind, double rate, Activity activity, int instances)
{
    return std::string ("engine/") + kind + "/" + std::to_string ((int) rate) + "/" + activityName (activity)
         + (instances > 1 ? "/instances:" + std::to_string (instances) : std::string());
}
} // namespace

//==============================================================================
namespace QMX
{
// The benchmark's way to the sections of the engine's runs, to time each alone on a playing
// track: the input section with the interpolator, the oversampled chain, the decimator with
// the output section. A run is as long as the engine makes it while no control moves.
struct EngineSections
{
    static constexpr int runLength = Varnel12Dsp::maxRun;

    // Controls that hold still, as on a track without automation.
    static ControlRows held (const Varnel12Dsp& dsp) { return { dsp.bank.smoothed.data(), 0 }; }

    static void input (Varnel12Dsp& dsp, const float* const* inputs)
    {
        for (int pair = 0; pair < dsp.numPairs(); ++pair)
            dsp.inputSection (pair, inputs, 0, runLength, held (dsp));
    }

    static void chain (Varnel12Dsp& dsp)
    {
        const TubeSelection tube { dsp.activeTubeRow, dsp.activeBias, dsp.bank.targets[Slot::tubeGain] };
        for (int pair = 0; pair < dsp.numPairs(); ++pair)
            dsp.chainSection (pair, runLength * dsp.oversampling, tube, held (dsp));
    }

    static void output (Varnel12Dsp& dsp, float* const* outputs)
    {
        for (int pair = 0; pair < dsp.numPairs(); ++pair)
            dsp.outputSection (pair, outputs, 0, runLength, held (dsp));
    }
};
} // namespace QMX

namespace
{
enum class Section
{
    input,
    chain,
    output
};

constexpr Named<Section> sectionNames[] = { { Section::input, "input" }, { Section::chain, "chain" }, { Section::output, "output" } };
constexpr Section sections[] = { Section::input, Section::chain, Section::output };

std::string sectionRunName (Section section, double rate)
{
    return std::string ("section/") + nameOf (sectionNames, section) + "/" + std::to_string ((int) rate);
}

// One section of this tree's engine in the form it runs here, run after run, on a stereo
// track that has been playing for a second. Its counter is seconds of audio per second of
// CPU, like the whole engine's, so that the sections' inverses add up to the engine's.
void sectionRuns (benchmark::State& state, Section section, double rate)
{
    using QMX::EngineSections;
    const juce::ScopedNoDenormals noDenormals;
    QMX::Varnel12Dsp dsp (nullptr);
    dsp.prepareToPlay (rate, blockSize, 2, 2);

    const auto source = loopSource (rate, true);
    juce::AudioBuffer<float> buffer (2, source.getNumSamples());
    buffer.makeCopyOf (source);
    dsp.processFloat (buffer.getNumSamples(), buffer.getArrayOfReadPointers(), buffer.getArrayOfWritePointers());

    int position = 0;
    for (auto _ : state)
    {
        const float* inputs[] = { source.getReadPointer (0, position), source.getReadPointer (1, position) };
        float* outputs[] = { buffer.getWritePointer (0, position), buffer.getWritePointer (1, position) };
        switch (section)
        {
            case Section::input: EngineSections::input (dsp, inputs); break;
            case Section::chain: EngineSections::chain (dsp); break;
            case Section::output: EngineSections::output (dsp, outputs); break;
        }
        benchmark::DoNotOptimize (outputs[0]);
        position = (position + EngineSections::runLength) % (source.getNumSamples() - EngineSections::runLength);
    }

    state.counters["realtime"] = benchmark::Counter (EngineSections::runLength / rate, benchmark::Counter::kIsIterationInvariantRate);
}

void registerEngineBenchmarks()
{
    for (const auto& kind : engineKinds())
    {
        for (auto rate : tableRates)
            for (auto activity : activities)
                benchmark::RegisterBenchmark (engineRunName (kind.name, rate, activity, 1).c_str(), engineBlocks, kind, rate, activity, 1)
                    ->Unit (benchmark::kMicrosecond);

        for (auto activity : activities)
            benchmark::RegisterBenchmark (engineRunName (kind.name, 48000.0, activity, manyInstances).c_str(), engineBlocks, kind,
                                          48000.0, activity, manyInstances)
                ->Unit (benchmark::kMillisecond);
    }

    for (auto rate : tableRates)
        for (auto section : sections)
            benchmark::RegisterBenchmark (sectionRunName (section, rate).c_str(), sectionRuns, section, rate)->Unit (benchmark::kMicrosecond);
}

// Prints every run as usual and keeps each realtime factor (the median when runs repeat) for
// the closing tables.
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

    void printTables() const
    {
        printEngineTable ("this");
        if (QMX::DSP::processorHasWideForm())
            printEngineTable ("plain");
        printSectionTable();
    }

private:
    // Realtime factors by rate and activity, beside the baseline's when it runs.
    void printEngineTable (const char* kind) const
    {
        const auto baseline = hasBaseline();
        std::cout << "\nRealtime factor of one stereo engine, 512-sample blocks"
                  << (std::string (kind) == "plain" ? ", held to the plain form" : "")
                  << (baseline ? " (ratio: over the baseline, same run)" : "") << ":\n"
                  << std::setw (22) << "rate";
        for (auto activity : activities)
            std::cout << std::setw (10) << activityName (activity) << (baseline ? "  baseline  ratio" : "");
        std::cout << "\n";

        const auto row = [&] (const std::string& label, double rate, int instances)
        {
            std::cout << std::setw (22) << label << std::fixed << std::setprecision (1);
            for (auto activity : activities)
            {
                const auto mine = value (engineRunName (kind, rate, activity, instances));
                std::cout << std::setw (10) << mine;
                if (baseline)
                {
                    const auto theirs = value (engineRunName ("baseline", rate, activity, instances));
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

    // Where a playing track's time goes, in nanoseconds per stereo sample: each section alone,
    // and the glides as what a gliding track costs beyond a still one.
    void printSectionTable() const
    {
        std::cout << "\nCost of this engine by section, ns per stereo sample:\n"
                  << std::setw (22) << "rate" << std::setw (14) << "input+up" << std::setw (10) << "chain" << std::setw (14)
                  << "down+output" << std::setw (10) << "glides" << std::setw (14) << "whole engine" << "\n";
        const auto nanoseconds = [] (double realtime, double rate) { return realtime > 0.0 ? 1e9 / (realtime * rate) : 0.0; };
        for (auto rate : tableRates)
        {
            std::cout << std::setw (22) << std::to_string ((int) rate) + " Hz" << std::fixed << std::setprecision (1);
            for (auto section : sections)
                std::cout << std::setw (section == Section::chain ? 10 : 14) << nanoseconds (value (sectionRunName (section, rate)), rate);
            const auto still = nanoseconds (value (engineRunName ("this", rate, Activity::playing, 1)), rate);
            const auto gliding = nanoseconds (value (engineRunName ("this", rate, Activity::gliding, 1)), rate);
            std::cout << std::setw (10) << gliding - still << std::setw (14) << still << "\n";
        }
    }

    static bool hasBaseline()
    {
#if VARNEL12_HAS_BASELINE
        return true;
#else
        return false;
#endif
    }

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
    reporter.printTables();
    benchmark::Shutdown();
    return 0;
}
