// varnel12-render: runs Varnel-12 offline on audio files, exactly as a host creates it.
#include "AudioFileWriter.h"
#include "CommandLine.h"
#include "DemoClip.h"
#include "FileRenderer.h"
#include "PluginSettings.h"
#include "RenderError.h"
#include "SoundPlots.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <thread>

// The plug-in's factory function, the same entry point a host calls to create the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace varnel12render
{
namespace
{
std::unique_ptr<QMX::BaseProcessor> makeProcessor()
{
    // The cast yields an empty pointer when the created object is not a QMX::BaseProcessor.
    return std::unique_ptr<QMX::BaseProcessor> (dynamic_cast<QMX::BaseProcessor*> (createPluginFilter()));
}

juce::File fileFromArgument (const std::string& path)
{
    // A relative path resolves against the working directory, and an absolute path stays as given.
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
}

// Two names for the same file on disk, links included.
bool sameFile (const juce::File& a, const juce::File& b)
{
    // Compares the names directly, then the targets the two names resolve to, so a link and its
    // target count as one file.
    return a == b || a.getLinkedTarget() == b.getLinkedTarget();
}

struct Job
{
    juce::File input, output;
};

// Without an output folder every input maps to the single output path, so two or more inputs are
// refused by the duplicate-output check. With a folder, each input keeps its file name inside it,
// so same-named inputs from different folders also collide.
std::vector<Job> jobsFor (const CommandLine& commandLine)
{
    std::vector<Job> jobs;
    const auto outDir = commandLine.outDir.empty() ? juce::File() : fileFromArgument (commandLine.outDir);
    if (! commandLine.outDir.empty() && ! outDir.isDirectory())
        throw RenderError (RenderError::usage, "output folder " + commandLine.outDir + " does not exist");

    for (const auto& input : commandLine.inputs)
    {
        const auto in = fileFromArgument (input);
        const auto out = commandLine.outDir.empty() ? fileFromArgument (commandLine.output) : outDir.getChildFile (in.getFileName());
        if (! out.getParentDirectory().isDirectory())
            throw RenderError (RenderError::usage, "the folder of " + out.getFullPathName().toStdString() + " does not exist");

        for (const auto& job : jobs)
            if (sameFile (job.output, out))
                throw RenderError (RenderError::usage, "two inputs would both be written to " + out.getFullPathName().toStdString());

        jobs.push_back ({ in, out });
    }

    // Runs over every pair, including a job with itself, so an output that is any input, its own
    // or another's, is refused before anything is written.
    for (const auto& job : jobs)
        for (const auto& other : jobs)
            if (sameFile (job.output, other.input))
                throw RenderError (RenderError::usage, "the output " + job.output.getFullPathName().toStdString() + " is also an input");

    return jobs;
}

// One processor per worker; every file is rendered, and every failure reported.
int renderAll (const std::vector<Job>& jobs, const CommandLine& commandLine, const PluginSettings& settings)
{
    // Lengths are summed before any work starts, so one bar covers every file.
    int64_t totalSamples = 0;
    for (const auto& job : jobs)
        totalSamples += FileRenderer::lengthOf (job.input);
    ProgressBar progress (totalSamples);

    const auto cores = (int) std::max (1u, std::thread::hardware_concurrency());
    // There are never more workers than jobs, and a positive --jobs value overrides the core
    // count: 3 files on 8 cores give 3 workers. hardware_concurrency may report 0, hence the floor
    // of 1.
    const auto numWorkers = std::min ((int) jobs.size(), commandLine.jobs > 0 ? commandLine.jobs : cores);

    // Processors are created on this thread before any worker starts, and each worker uses only
    // its own.
    std::vector<std::unique_ptr<QMX::BaseProcessor>> processors;
    for (int w = 0; w < numWorkers; ++w)
        processors.push_back (makeProcessor());

    std::vector<std::optional<RenderError>> errors (jobs.size());
    std::atomic<size_t> next { 0 };
    std::atomic<int> finished { 0 };
    std::vector<std::thread> workers;

    for (auto& processor : processors)
        workers.emplace_back ([&, p = processor.get()] {
            FileRenderer renderer (*p, settings, commandLine.blockSize, commandLine.floatOutput);
            // The atomic counter hands each job index to exactly one worker. A worker stops once
            // it draws an index past the end.
            for (size_t i = next++; i < jobs.size(); i = next++)
            {
                try
                {
                    renderer.render (jobs[i].input, jobs[i].output, progress);
                }
                catch (const RenderError& e)
                {
                    // Each error slot is written only by the worker that took that index, so the
                    // vector needs no lock.
                    errors[i].emplace (e);
                }
                catch (const std::exception& e)
                {
                    // Any other exception becomes a failure prefixed with the input's path.
                    errors[i].emplace (RenderError::failure, jobs[i].input.getFullPathName().toStdString() + ": " + e.what());
                }
            }
            // Counted so the main thread knows when to stop drawing.
            ++finished;
        });

    // Only this thread calls draw, every 100 ms, while workers only call advance through the
    // renderer.
    while (finished.load() < numWorkers)
    {
        progress.draw();
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    for (auto& worker : workers)
        worker.join();
    progress.finish();

    // A usage problem outranks a failure: the command line itself needs changing.
    int exitCode = 0;
    // Errors are printed in input order rather than completion order, and the exit code is the
    // highest among them.
    for (const auto& error : errors)
        if (error.has_value())
        {
            std::cerr << "varnel12-render: " << error->what() << "\n";
            exitCode = std::max (exitCode, error->exitCode);
        }
    return exitCode;
}

void saveState (const std::string& path, const PluginSettings& settings)
{
    auto processor = makeProcessor();
    // A fresh processor is prepared and given one block of silence before the settings go on, and
    // its state is read only after they are applied.
    processor->prepareToPlay (48000.0, 1);
    juce::AudioBuffer<float> silence (2, 1);
    silence.clear();
    juce::MidiBuffer midi;
    processor->processBlock (silence, midi);
    settings.applyTo (*processor);

    juce::MemoryBlock state;
    processor->getStateInformation (state);

    const auto file = fileFromArgument (path);
    if (! file.getParentDirectory().isDirectory())
        throw RenderError (RenderError::usage, "the folder of " + path + " does not exist");

    // The data goes to a temporary file beside the target that then replaces it, so an existing
    // state file is replaced only by a complete write.
    juce::TemporaryFile temporary (file);
    if (! temporary.getFile().replaceWithData (state.getData(), state.getSize()) || ! temporary.overwriteTargetFileWithTemporary())
        throw RenderError (RenderError::failure, "cannot write the state file " + path);
}

juce::String fileStemFor (int program, const juce::String& name)
{
    // Numbers from 1 with two digits and hyphenates the lowercased name: program 0 "Tube A" gives
    // "01-tube-a".
    return juce::String (program + 1).paddedLeft ('0', 2) + "-" + name.toLowerCase().replaceCharacter (' ', '-');
}

juce::File folderFor (const std::string& path)
{
    const auto folder = fileFromArgument (path);
    // A folder that already exists also counts as success, so a second run writes into it.
    if (! folder.createDirectory())
        throw RenderError (RenderError::failure, "cannot create the folder " + path);
    return folder;
}

PlotOptions plotOptionsOf (const CommandLine& commandLine)
{
    PlotOptions options;
    options.sampleRate = commandLine.sampleRate;
    options.frequency = commandLine.frequency;
    options.levelDecibels = commandLine.levelDecibels;
    return options;
}

// Writes a dry clip, then renders it through every factory program with one reused processor,
// writing each result and its plots and printing levels and speed. The probe only supplies the
// program count and names and checks each preset.
int runDemo (const std::string& path, QMX::BaseProcessor& probe)
{
    const auto folder = folderFor (path);

    constexpr double sampleRate = 48000.0;
    const auto clip = makeDemoClip (sampleRate);
    const auto dryFile = folder.getChildFile ("00-dry.wav");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    AudioFileWriter dryWriter (formats, dryFile, sampleRate, clip.getNumChannels(), false);
    dryWriter.write (clip, 0, clip.getNumSamples());
    dryWriter.commit();

    LevelStats dryLevels;
    for (int c = 0; c < clip.getNumChannels(); ++c)
        for (int i = 0; i < clip.getNumSamples(); ++i)
            dryLevels.add (clip.getSample (c, i));

    std::printf ("%-18s %10s %10s %10s\n", "program", "peak dBFS", "RMS dBFS", "realtime");
    std::printf ("%-18s %10.2f %10.2f %10s\n", "(dry)", dryLevels.peakDecibels(), dryLevels.rmsDecibels(), "");

    auto processor = makeProcessor();
    ProgressBar progress (clip.getNumSamples() * (int64_t) probe.getNumPrograms());

    for (int program = 0; program < probe.getNumPrograms(); ++program)
    {
        // The program is passed as index text, the same form findProgram accepts from the command
        // line.
        const PluginSettings settings ({ { SettingArgument::Kind::preset, std::to_string (program) } }, probe);
        FileRenderer renderer (*processor, settings, 512, false);
        const auto name = probe.getProgramName (program);
        const auto stem = fileStemFor (program, name);
        // Every program renders from the dry file just written, so all get identical input.
        const auto stats = renderer.render (dryFile, folder.getChildFile (stem + ".wav"), progress);
        writeSoundPlots (*processor, settings, PlotOptions(), folder, stem + "-", name);

        std::printf ("%-18s %10.2f %10.2f %9.0fx\n", name.toRawUTF8(), stats.levels.peakDecibels(),
                     stats.levels.rmsDecibels(), stats.audioSeconds / stats.renderSeconds);
        std::fflush (stdout);
    }

    return 0;
}

int run (const std::vector<std::string>& arguments)
{
    // Help is answered before JUCE is initialised or any processor is made.
    const auto commandLine = parseCommandLine (arguments);
    if (commandLine.help)
    {
        std::cout << usageText;
        return 0;
    }

    // Declared before the probe, so it outlives every processor made in this function.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto probe = makeProcessor();

    if (commandLine.listPresets || commandLine.listParameters)
    {
        std::cout << (commandLine.listPresets ? PluginSettings::listPresets (*probe) : "")
                  << (commandLine.listParameters ? PluginSettings::listParameters (*probe) : "");
        return 0;
    }

    if (! commandLine.demoDir.empty())
        return runDemo (commandLine.demoDir, *probe);

    // Settings and jobs are checked before anything is written, so a bad argument stops the run
    // before a state file or plots appear.
    const PluginSettings settings (commandLine.settings, *probe);
    const auto jobs = jobsFor (commandLine);

    if (! commandLine.saveState.empty())
        saveState (commandLine.saveState, settings);

    if (! commandLine.plotDir.empty())
    {
        const auto program = settings.lastProgram();
        // With no preset the charts are headed "Varnel-12", otherwise by the last preset's name.
        const auto name = program < 0 ? juce::String ("Varnel-12") : "Varnel-12 " + probe->getProgramName (program);
        writeSoundPlots (*probe, settings, plotOptionsOf (commandLine), folderFor (commandLine.plotDir), "", name);
        // Plotting ends the run, and no input is rendered.
        return 0;
    }

    // With no inputs there is nothing to render, and the run succeeds.
    return jobs.empty() ? 0 : renderAll (jobs, commandLine, settings);
}
} // namespace
} // namespace varnel12render

int main (int argc, char** argv)
{
    // A file size limit then shows up as a failed write that we report, instead of a signal
    // that kills the process with a half-written temporary file.
    std::signal (SIGXFSZ, SIG_IGN);

    try
    {
        // argv + 1 skips the program's own name.
        return varnel12render::run ({ argv + 1, argv + argc });
    }
    catch (const varnel12render::RenderError& e)
    {
        std::cerr << "varnel12-render: " << e.what() << "\n";
        return e.exitCode;
    }
    catch (const std::exception& e)
    {
        std::cerr << "varnel12-render: " << e.what() << "\n";
        return varnel12render::RenderError::failure;
    }
}
