// End-to-end tests of the built varnel12-render on small generated files.
#include "AudioFileReader.h"
#include "Varnel12Processor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
// What one run of the renderer left: its exit code and everything it printed to stdout and stderr.
struct Result
{
    int exitCode;
    std::string out, err;
};

std::string slurp (const juce::File& file)
{
    return file.loadFileAsString().toStdString();
}

// A file as read back. An unreadable file gives an empty buffer and a rate of 0, and isFloat stays
// false for FLAC.
struct Audio
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
    int bits = 0;
    bool isFloat = false;
};

// Each test works in its own temporary folder, made in SetUp and deleted with all its contents in
// TearDown. The renderer runs inside that folder, so plain names in its arguments refer to files
// there.
class Renderer : public ::testing::Test
{
protected:
    // createTempFile only picks an unused name; SetUp turns it into a directory.
    juce::File folder = juce::File::createTempFile ("varnel12-render-test");

    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        // The formats must be registered before write or read can look one up by extension.
        formats.registerBasicFormats();
    }

    void TearDown() override { folder.deleteRecursively(); }

    // limits is shell text run before the renderer in the same shell, such as a ulimit, so it
    // bounds only that run.
    Result run (const std::string& arguments, const std::string& limits = "")
    {
        const auto out = folder.getChildFile ("stdout.txt");
        const auto err = folder.getChildFile ("stderr.txt");
        // Each path is wrapped in single quotes, and the whole command then goes inside double
        // quotes for sh -c. That is why every double quote in it is escaped first.
        const auto command = limits + "cd '" + folder.getFullPathName().toStdString() + "' && '" + VARNEL12_RENDER + "' " + arguments
                             + " > '" + out.getFullPathName().toStdString() + "' 2> '" + err.getFullPathName().toStdString() + "'";
        const auto status = std::system (("/bin/sh -c \"" + juce::String (command).replace ("\"", "\\\"").toStdString() + "\"").c_str());
        // WEXITSTATUS turns the status from std::system into the renderer's own exit code.
        Result result { WEXITSTATUS (status), slurp (out), slurp (err) };
        // Removing the captured files leaves the folder as it was. The bad-input test depends on
        // this when it compares the folder's entries after every run.
        out.deleteFile();
        err.deleteFile();
        return result;
    }

    juce::File file (const char* name) const { return folder.getChildFile (name); }

    // Distinct content per channel and sample: a ramp-modulated sine with a click.
    void write (const char* name, int channels, int length, double sampleRate = 44100.0, int bits = 24)
    {
        juce::AudioBuffer<float> buffer (channels, length);
        // Channel c's sine runs c + 1 times as fast as channel 0's, and its amplitude ramps up
        // from 0 with i / length. The one sample at a third of the length gets 0.3 more. Peaks
        // stay below 0.8, under full scale.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, (float) (0.5 * std::sin (0.01 * i * (c + 1)) * i / length + (i == length / 3 ? 0.3 : 0.0)));

        // The format follows the name's extension, so one helper writes WAV, AIFF and FLAC.
        auto* format = formats.findFormatForFileExtension (file (name).getFileExtension());
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
            new juce::FileOutputStream (file (name)), sampleRate, (unsigned int) channels, bits, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer is destroyed when this method returns, and only then is the file's header
        // finished.
        writer->writeFromAudioSampleBuffer (buffer, 0, length);
    }

    Audio read (const char* name)
    {
        Audio audio;
        // The framework's FLAC reader shifts negative samples left, which sanitizers report.
        if (file (name).hasFileExtension ("flac"))
        {
            // The whole length is read with a single readNext call into a buffer of exactly that
            // size.
            const auto flac = varnel12render::AudioFileReader::open (file (name));
            audio.buffer.setSize (flac->numChannels, (int) flac->lengthInFrames);
            flac->readNext (audio.buffer, (int) flac->lengthInFrames);
            audio.sampleRate = flac->sampleRate;
            audio.bits = flac->bitsPerSample;
            return audio;
        }

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file (name)));
        if (reader == nullptr)
            return audio;
        audio.buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        // Both channel flags are true, so a stereo file fills both channels of the buffer.
        reader->read (&audio.buffer, 0, (int) reader->lengthInSamples, 0, true, true);
        audio.sampleRate = reader->sampleRate;
        audio.bits = (int) reader->bitsPerSample;
        audio.isFloat = reader->usesFloatingPointData;
        return audio;
    }

    // The largest difference between two files of the same shape.
    float difference (const char* a, const char* b)
    {
        // Mismatched shapes are reported, and the loops then compare only the common part, so the
        // shorter file is never read past its end.
        const auto x = read (a), y = read (b);
        EXPECT_EQ (x.buffer.getNumChannels(), y.buffer.getNumChannels());
        EXPECT_EQ (x.buffer.getNumSamples(), y.buffer.getNumSamples());
        EXPECT_EQ (x.sampleRate, y.sampleRate);
        float largest = 0.0f;
        for (int c = 0; c < std::min (x.buffer.getNumChannels(), y.buffer.getNumChannels()); ++c)
            for (int i = 0; i < std::min (x.buffer.getNumSamples(), y.buffer.getNumSamples()); ++i)
                largest = std::max (largest, std::abs (x.buffer.getSample (c, i) - y.buffer.getSample (c, i)));
        return largest;
    }

    // A stereo 24-bit file of 1000 frames whose header then declares more: the 32-bit number
    // at `offset` bytes from the start of `marker`, in the format's byte order, becomes `declared`.
    void lieAboutLength (const char* name, const char* marker, int offset, juce::uint32 declared)
    {
        // For lying.wav this builds source.wav: getFileExtension includes the dot, and substring
        // (1) drops it.
        const auto source = juce::String ("source.") + file (name).getFileExtension().substring (1);
        write (source.toRawUTF8(), 2, 1000);
        juce::MemoryBlock data;
        ASSERT_TRUE (file (source.toRawUTF8()).loadFileAsData (data));
        // The source is deleted so that only the altered copy remains in the folder.
        ASSERT_TRUE (file (source.toRawUTF8()).deleteFile());

        auto* bytes = static_cast<unsigned char*> (data.getData());
        // The marker is searched for as four raw bytes anywhere in the file, and offset counts
        // from its first byte.
        const auto* found = std::search (bytes, bytes + data.getSize(), marker, marker + 4);
        ASSERT_NE (found, bytes + data.getSize());
        const auto at = found - bytes;
        // A WAV data chunk stores numbers little-endian and FLAC stores them big-endian, so the
        // value is swapped only on a machine of the other order. For lying.wav, the four bytes
        // after data hold the chunk's size. 0xfffffff0 bytes at 6 bytes per stereo 24-bit frame
        // give the 715827880 frames that the expected message names.
        const auto value = juce::String (marker) == "data" ? juce::ByteOrder::swapIfBigEndian (declared) : juce::ByteOrder::swapIfLittleEndian (declared);
        std::memcpy (bytes + at + offset, &value, 4);
        ASSERT_TRUE (file (name).replaceWithData (data.getData(), data.getSize()));
    }

    std::vector<juce::String> filesInFolder()
    {
        std::vector<juce::String> names;
        // This lists only the folder's own entries, files and subfolders alike. Sorting makes two
        // listings comparable whatever order the iterator gives.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.push_back (entry.getFile().getFileName());
        std::sort (names.begin(), names.end());
        return names;
    }

    // Shared by write and read, and filled in SetUp.
    juce::AudioFormatManager formats;
};

// The state block a --save-state run wrote, read back by a fresh instance.
std::unique_ptr<QMX::Varnel12Processor> processorFromState (const juce::File& state)
{
    // A fresh instance, so the values read back come from the block and not from any earlier run.
    std::unique_ptr<QMX::Varnel12Processor> processor (dynamic_cast<QMX::Varnel12Processor*> (createPluginFilter()));
    juce::MemoryBlock block;
    state.loadFileAsData (block);
    processor->setStateInformation (block.getData(), (int) block.getSize());
    return processor;
}

float valueOf (QMX::Varnel12Processor& processor, int index)
{
    // getValue is the host's 0 to 1 value, the scale that the expected numbers in the tests use.
    return processor.parameterAt (index).getValue();
}

// One step of 24-bit PCM: full scale of 1.0 is split into 2^23 steps each way, so a 24-bit round
// trip may be off by this much.
constexpr float quantum24 = 1.0f / 8388608.0f;

// The rows of numbers of a CSV file below its header, which must be `header`.
std::vector<std::vector<double>> readCsv (const juce::File& file, const char* header)
{
    juce::StringArray lines;
    // trimEnd drops the trailing newline, so no empty row is added at the end.
    lines.addLines (file.loadFileAsString().trimEnd());
    EXPECT_EQ (lines[0], header) << file.getFullPathName();

    std::vector<std::vector<double>> rows;
    for (int i = 1; i < lines.size(); ++i)
    {
        auto& row = rows.emplace_back();
        // Cells become doubles in column order, so row[0] is the first column.
        for (const auto& cell : juce::StringArray::fromTokens (lines[i], ",", ""))
            row.push_back (cell.getDoubleValue());
    }
    return rows;
}

// The gain of a response at the measured frequency nearest to `hertz`.
double gainNear (const std::vector<std::vector<double>>& response, double hertz)
{
    // Nearness is the absolute log of the ratio, so it is measured as a ratio rather than in
    // hertz: for 1000 Hz, 900 Hz and 1111 Hz are about equally near. The gain is read from the
    // second column.
    return std::min_element (response.begin(), response.end(), [hertz] (const auto& a, const auto& b) {
               return std::abs (std::log (a[0] / hertz)) < std::abs (std::log (b[0] / hertz));
           })->at (1);
}

// A chart of the expected size in which the data's colour covers a fair number of pixels.
void expectChart (const juce::File& file)
{
    const auto image = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (image.isValid()) << file.getFullPathName();
    EXPECT_EQ (image.getWidth(), 1200);
    EXPECT_EQ (image.getHeight(), 675);

    int inked = 0;
    // Every second pixel in each direction is checked, a quarter of the image, so 150 matches
    // stand for roughly 600 inked pixels. Alpha is masked off, and the colour must match exactly.
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            inked += (image.getPixelAt (x, y).getARGB() & 0xffffff) == 0x1f5fa8;
    EXPECT_GT (inked, 150) << file.getFullPathName() << " shows no data";
}
} // namespace

TEST_F (Renderer, OutputIsAlignedWithTheInputAndAsLong)
{
    struct Case
    {
        const char* in;
        const char* out;
        int channels;
        double rate;
        const char* options;
        bool isFloat;
    };

    // The cases cover WAV, AIFF and FLAC, mono and stereo, rates from 44.1 to 192 kHz, blocks of
    // 100 samples and of 1 sample, and 32-bit float output.
    const Case cases[] = {
        { "stereo.wav", "stereo-out.wav", 2, 44100.0, "", false },
        { "mono.aiff", "mono-out.aiff", 1, 96000.0, "--block 100", false },
        { "stereo.flac", "stereo-out.flac", 2, 192000.0, "--block 1", false },
        { "float.wav", "float-out.wav", 2, 48000.0, "--float", true },
    };

    for (const auto& c : cases)
    {
        write (c.in, c.channels, 3000, c.rate);
        // With the power off the engine hands the dry signal through its delay, so an aligned
        // render must give back the input itself.
        const auto result = run (std::string (c.options) + " --set Power=Off " + c.in + " " + c.out);
        ASSERT_EQ (result.exitCode, 0) << c.in << ": " << result.err;
        EXPECT_EQ (result.out, "");

        const auto output = read (c.out);
        // The output keeps 24 bits unless --float asks for 32-bit float. The difference check also
        // compares length and rate.
        EXPECT_EQ (output.bits, c.isFloat ? 32 : 24) << c.in;
        EXPECT_EQ (output.isFloat, c.isFloat) << c.in;
        EXPECT_LE (difference (c.in, c.out), quantum24) << c.in;
    }
}

TEST_F (Renderer, ProcessesAudioWithThePowerOn)
{
    write ("in.wav", 2, 4000);
    // Only the exit code and the length are checked here, not the processed sound itself.
    ASSERT_EQ (run ("in.wav out.wav").exitCode, 0);
    EXPECT_EQ (read ("out.wav").buffer.getNumSamples(), 4000);
}

TEST_F (Renderer, SettingsApplyInOrder)
{
    using Index = QMX::Varnel12Processor::ParameterIndex;

    // No audio files are given, so the state block is what the run leaves. The backslash keeps
    // Tube A as one shell word, and the later --set values override the preset's.
    auto result = run ("--preset 'Smooth Organ' --set Tube=Tube\\ A --set 'Output=0.25' --save-state a.state");
    ASSERT_EQ (result.exitCode, 0) << result.err;
    auto processor = processorFromState (file ("a.state"));
    EXPECT_FLOAT_EQ (valueOf (*processor, Index::bass), 0.340996f);
    EXPECT_FLOAT_EQ (valueOf (*processor, Index::tube), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (*processor, Index::output), 0.25f);

    // Options apply in their order, so preset 5 replaces the Bass value set before it.
    result = run ("--set Bass=0.2 --preset 5 --save-state b.state");
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_FLOAT_EQ (valueOf (*processorFromState (file ("b.state")), Index::bass), 0.340996f) << "the later preset wins";

    // Starting from a.state, only Mix changes; Output keeps that block's 0.25.
    result = run ("--state a.state --set Mix=0.75 --save-state c.state");
    ASSERT_EQ (result.exitCode, 0) << result.err;
    processor = processorFromState (file ("c.state"));
    EXPECT_FLOAT_EQ (valueOf (*processor, Index::mix), 0.75f);
    EXPECT_FLOAT_EQ (valueOf (*processor, Index::output), 0.25f);

    // In panel units, Mid +3 dB is (3 + 12) / 24 = 0.625, and Output -1.5 on the -15 to +15 span
    // is 13.5 / 30 = 0.45.
    result = run ("--set Bass=-6dB --set 'Mid=+3 dB' --set Mix=50% --set Input=+3 --set Output=-1.5 --save-state e.state");
    ASSERT_EQ (result.exitCode, 0) << result.err;
    processor = processorFromState (file ("e.state"));
    EXPECT_FLOAT_EQ (valueOf (*processor, Index::bass), 0.25f);
    EXPECT_FLOAT_EQ (valueOf (*processor, Index::mid), 0.625f);
    EXPECT_FLOAT_EQ (valueOf (*processor, Index::mix), 0.5f);
    EXPECT_FLOAT_EQ (valueOf (*processor, Index::input), 0.6f);
    EXPECT_FLOAT_EQ (valueOf (*processor, Index::output), 0.45f);

    // A preset given after --state replaces the state's Output.
    result = run ("--state a.state --preset 6 --save-state f.state");
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_FLOAT_EQ (valueOf (*processorFromState (file ("f.state")), Index::output), 0.33582f) << "a preset after a state";

    // Choice names match regardless of case: mic selects Mic, the first choice, which is 0.
    result = run ("--preset 12 --set MicLine=mic --save-state d.state");
    ASSERT_EQ (result.exitCode, 0) << result.err;
    processor = processorFromState (file ("d.state"));
    EXPECT_FLOAT_EQ (valueOf (*processor, Index::treble), 0.66582f);
    EXPECT_FLOAT_EQ (valueOf (*processor, Index::micLine), 0.0f);
}

TEST_F (Renderer, ListsPresetsAndParameters)
{
    const auto presets = run ("--list-presets");
    EXPECT_EQ (presets.exitCode, 0);
    // Indexes are right-aligned to two places, which is why a space comes before the 0.
    EXPECT_NE (presets.out.find (" 0  Default\n"), std::string::npos) << presets.out;
    EXPECT_NE (presets.out.find ("12  Buss Revival\n"), std::string::npos) << presets.out;

    const auto parameters = run ("--list-parameters");
    EXPECT_EQ (parameters.exitCode, 0);
    EXPECT_NE (parameters.out.find ("\"Output  \""), std::string::npos) << parameters.out;
    EXPECT_NE (parameters.out.find ("Tube A | Tube B | Tube C"), std::string::npos) << parameters.out;
    // The host's own text of a value is listed too, such as 100. %.
    EXPECT_NE (parameters.out.find ("100. %"), std::string::npos) << parameters.out;
    for (const char* range : { "0 % to 100 %", "-12 dB to +12 dB", "-15 to +15" })
        EXPECT_NE (parameters.out.find (range), std::string::npos) << range << " in " << parameters.out;
}

TEST_F (Renderer, BatchRendersEveryInputIntoTheFolder)
{
    // --out-dir writes each output under its input's name, so each render is compared with its own
    // input.
    ASSERT_TRUE (file ("out").createDirectory());
    write ("a.wav", 2, 2000);
    write ("b.wav", 1, 1500, 48000.0);
    write ("c.flac", 2, 1000, 96000.0);

    const auto result = run ("--jobs 2 --set Power=Off a.wav b.wav c.flac --out-dir out");
    ASSERT_EQ (result.exitCode, 0) << result.err;
    for (const char* name : { "a.wav", "b.wav", "c.flac" })
        EXPECT_LE (difference (name, ("out/" + std::string (name)).c_str()), quantum24) << name;
}

TEST_F (Renderer, BadInputIsReportedAndLeavesNoFileBehind)
{
    write ("in.wav", 2, 1000);
    // big.wav holds 200000 stereo 24-bit frames, 1.2 MB of samples; the ulimit row makes its
    // output too large to write.
    write ("big.wav", 2, 200000);
    write ("three.wav", 3, 1000);
    file ("text.wav").replaceWithText ("not audio");
    file ("existing.wav").replaceWithText ("precious");
    lieAboutLength ("lying.wav", "data", 4, 0xfffffff0u);
    lieAboutLength ("lying.flac", "fLaC", 22, 0x0fffffffu);
    // Found by fuzzing: its channel count overflowed the check of its length.
    const unsigned char damagedAiff[] = { 'F', 'O', 'R', 'M', 0x00, 0x2a, 0x01, 0xae, 'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M',
                                          0x00, 0x00, 0x00, 0x11, 0xf8, 0x02, 0x85, 0x00, 0xe4, 0xff, 0xff, 0xff, 0x40, 0x0e,
                                          0xac, 0x44, 0x00, 0x00, 0x00 };
    file ("damaged.aiff").replaceWithData (damagedAiff, sizeof (damagedAiff));
    // This state file repeats <a> 200000 times after its leading bytes. It must be refused like
    // any text that is not a state block.
    file ("deep.state").replaceWithText ("VC2!\x7f\x7f\x7f\x7f<OK>" + juce::String::repeatedString ("<a>", 200000));
    ASSERT_TRUE (file ("out").createDirectory());

    struct Case
    {
        const char* arguments;
        int exitCode;
        const char* message;
        const char* limits;
    };

    // In this table, exit code 1 goes with inputs that cannot be read and outputs that cannot be
    // created or written. Exit code 2 goes with refused arguments, including an output path whose
    // folder does not exist. In the last row, ulimit -f caps the size of files the renderer may
    // write, so its render fails partway through writing.
    const Case cases[] = {
        { "missing.wav existing.wav", 1, "missing.wav: no such file", "" },
        { "text.wav existing.wav", 1, "not an audio file", "" },
        { "three.wav existing.wav", 1, "3 channels; only mono and stereo", "" },
        { "--preset Loud in.wav existing.wav", 2, "unknown preset 'Loud'; the presets are: 0 Default", "" },
        { "--set Drive=1 in.wav existing.wav", 2, "unknown parameter 'Drive'; the parameters are: Power", "" },
        { "--set Mix=1.5 in.wav existing.wav", 2, "Mix: '1.5' is not a value from 0 % to 100 %", "" },
        { "--set Input=3 in.wav existing.wav", 2, "Input: '3' is not a signed value from -15 to +15", "" },
        { "--set Mix in.wav existing.wav", 2, "--set needs ID=VALUE", "" },
        { "--set Bias=Medium in.wav existing.wav", 2, "one of: Low, High", "" },
        { "--state text.wav in.wav existing.wav", 1, "not a Varnel-12 state block", "" },
        { "--state deep.state in.wav existing.wav", 1, "not a Varnel-12 state block", "" },
        { "damaged.aiff existing.wav", 1, "damaged.aiff: the file's header is damaged", "" },
        { "lying.wav existing.wav", 1, "lying.wav: the header declares 715827880 frames, more than the file's 6104 bytes can hold", "" },
        { "lying.flac existing.wav", 1, "lying.flac: the audio ends after 1000 frames, but the header declares", "" },
        { "in.wav in.wav", 2, "is also an input", "" },
        { "in.wav out/../in.wav", 2, "is also an input", "" },
        { "in.wav nowhere/out.wav", 2, "does not exist", "" },
        { "in.wav --out-dir nowhere", 2, "output folder nowhere does not exist", "" },
        { "--float in.wav existing.flac", 2, "32-bit float output needs a .wav file", "" },
        { "in.wav existing.mp9", 2, "cannot tell the output format", "" },
        { "--block 0 in.wav existing.wav", 2, "--block needs a whole number", "" },
        { "--bogus in.wav existing.wav", 2, "unknown option --bogus", "" },
        { "--plot plots in.wav", 2, "--plot takes no input or output files", "" },
        { "--plot plots --rate 1000", 2, "--rate needs a number from 44100 to 192000 Hz, not '1000'", "" },
        { "--plot plots --level +20", 2, "--level needs a number from -60 to 12 dBFS", "" },
        { "--plot plots --frequency 3000", 2, "--frequency 3000 Hz is not below a twentieth of the rate", "" },
        { "--plot plots --set Bass=+20dB", 2, "Bass: '+20dB' is not a value from -12 dB to +12 dB", "" },
        { "--plot existing.wav", 1, "cannot create the folder existing.wav", "" },
        { "in.wav", 2, "no output file given", "" },
        { "big.wav existing.wav", 1, "writing failed (is the disk full?)", "ulimit -f 200; " },
    };

    const auto before = filesInFolder();
    for (const auto& c : cases)
    {
        // After every case there must be one line on stderr and nothing on stdout. The folder's
        // entries must be unchanged and existing.wav must still hold its text, so a failed run
        // neither overwrites its target nor leaves a partial file.
        const auto result = run (c.arguments, c.limits);
        EXPECT_EQ (result.exitCode, c.exitCode) << c.arguments << ": " << result.err;
        EXPECT_NE (result.err.find (c.message), std::string::npos) << c.arguments << ": " << result.err;
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << c.arguments << ": " << result.err;
        EXPECT_EQ (result.out, "") << c.arguments;
        EXPECT_EQ (filesInFolder(), before) << c.arguments;
        EXPECT_EQ (file ("existing.wav").loadFileAsString(), "precious") << c.arguments;
    }
}

TEST_F (Renderer, DemoRendersEveryProgram)
{
    const auto result = run ("--demo demo");
    ASSERT_EQ (result.exitCode, 0) << result.err;

    std::istringstream lines (result.out);
    std::string line;
    int rows = 0;
    while (std::getline (lines, line))
        ++rows;
    EXPECT_EQ (rows, 15) << result.out; // header, dry, thirteen programs
    EXPECT_NE (result.out.find ("Buss Revival"), std::string::npos);

    // The dry take is at 48 kHz and longer than three seconds, and every program must be rendered
    // to exactly its length.
    const auto dry = read ("demo/00-dry.wav");
    EXPECT_EQ (dry.sampleRate, 48000.0);
    EXPECT_GT (dry.buffer.getNumSamples(), 48000 * 3);
    for (const char* name : { "demo/01-default.wav", "demo/03-vintagevocals.wav", "demo/13-buss-revival.wav" })
        EXPECT_EQ (read (name).buffer.getNumSamples(), dry.buffer.getNumSamples()) << name;

    // Three programs are checked: each must leave all three plots as both PNG and CSV.
    for (const char* program : { "01-default", "03-vintagevocals", "13-buss-revival" })
        for (const char* plot : { "-response", "-harmonics", "-thd" })
            for (const char* extension : { ".png", ".csv" })
                EXPECT_TRUE (file ("demo").getChildFile (juce::String (program) + plot + extension).existsAsFile())
                    << program << plot << extension;
}

TEST_F (Renderer, PlotsMeasureTheSettings)
{
    // With the power off the plug-in is a pure delay: every instrument must read 0 dB and no
    // distortion at all.
    auto result = run ("--plot off --set Power=Off");
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto bypassed = readCsv (file ("off/response.csv"), "frequency_hz,gain_db");
    // Twelve points an octave from 10 Hz put the 132nd point at 10 × 2^(131/12), about 19.3 kHz;
    // one more point would pass 20 kHz.
    ASSERT_EQ (bypassed.size(), 132u) << "12 points an octave from 10 Hz to 20 kHz";
    EXPECT_NEAR (bypassed.front()[0], 10.0, 0.01);
    EXPECT_GT (bypassed.back()[0], 19000.0);
    EXPECT_LE (bypassed.back()[0], 20000.0);
    for (const auto& row : bypassed)
        EXPECT_NEAR (row[1], 0.0, 0.001) << row[0] << " Hz";

    const auto clean = readCsv (file ("off/harmonics.csv"), "harmonic,frequency_hz,level_dbfs,below_fundamental_db");
    ASSERT_EQ (clean.size(), 10u);
    // Column 2 is the level in dBFS and column 3 the level below the fundamental. Row k is
    // harmonic k + 1, at 1000 Hz × (k + 1).
    EXPECT_NEAR (clean[0][2], -18.0, 0.001) << "the fundamental passes at its level";
    for (size_t k = 1; k < clean.size(); ++k)
    {
        EXPECT_DOUBLE_EQ (clean[k][1], 1000.0 * (double) (k + 1));
        EXPECT_LT (clean[k][3], -200.0) << "harmonic " << k + 1;
    }

    const auto cleanThd = readCsv (file ("off/thd.csv"), "input_dbfs,output_dbfs,thd_percent,thd_db");
    // From -40 to +6 dBFS in 2 dB steps gives 46 / 2 + 1 = 24 rows. Bypassed, the output level
    // equals the input level and THD stays under a millionth of a percent.
    ASSERT_EQ (cleanThd.size(), 24u) << "-40 to +6 dBFS in steps of 2 dB";
    for (const auto& row : cleanThd)
    {
        EXPECT_NEAR (row[1], row[0], 0.001);
        EXPECT_LT (row[2], 1.0e-6) << row[0] << " dBFS";
    }

    // Powered at the panel's defaults: a flat tone stack through the middle of the band, tube
    // harmonics led by the second, and distortion that grows with the level.
    result = run ("--plot on --rate 44100 --save-state on.state");
    ASSERT_EQ (result.exitCode, 0) << result.err;
    for (const char* chart : { "on/response.png", "on/harmonics.png", "on/thd.png" })
        expectChart (file (chart));
    EXPECT_TRUE (file ("on.state").existsAsFile()) << "--save-state goes with --plot too";

    const auto flat = readCsv (file ("on/response.csv"), "frequency_hz,gain_db");
    for (const auto& row : flat)
    {
        // Between 100 Hz and 5 kHz, every point must be within 1 dB of the gain at 1 kHz.
        if (row[0] >= 100.0 && row[0] <= 5000.0)
        {
            EXPECT_NEAR (row[1], gainNear (flat, 1000.0), 1.0) << row[0] << " Hz";
        }
    }

    const auto tube = readCsv (file ("on/harmonics.csv"), "harmonic,frequency_hz,level_dbfs,below_fundamental_db");
    // Row 1 is the second harmonic. It must be within 60 dB of the fundamental and above every
    // higher harmonic.
    EXPECT_GT (tube[1][3], -60.0);
    for (size_t k = 2; k < tube.size(); ++k)
        EXPECT_LT (tube[k][3], tube[1][3]) << "harmonic " << k + 1;

    const auto driven = readCsv (file ("on/thd.csv"), "input_dbfs,output_dbfs,thd_percent,thd_db");
    // The last row, at +6 dBFS, must show more than ten times the THD of the first row, at -40
    // dBFS.
    EXPECT_GT (driven.back()[2], 10.0 * driven.front()[2]);

    // The knobs at their extremes move their own band by many dB and leave the others.
    result = run ("--plot bass-up --set Bass=+12dB");
    ASSERT_EQ (result.exitCode, 0) << result.err;
    result = run ("--plot treble-down --set Treble=-12dB");
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto bassUp = readCsv (file ("bass-up/response.csv"), "frequency_hz,gain_db");
    const auto trebleDown = readCsv (file ("treble-down/response.csv"), "frequency_hz,gain_db");

    // Each knob is judged against the powered default run: its own band moves by more than 10 dB,
    // and the far band by less than 1 dB.
    EXPECT_GT (gainNear (bassUp, 50.0) - gainNear (flat, 50.0), 10.0);
    EXPECT_NEAR (gainNear (bassUp, 5000.0), gainNear (flat, 5000.0), 1.0);
    EXPECT_LT (gainNear (trebleDown, 10000.0) - gainNear (flat, 10000.0), -10.0);
    EXPECT_NEAR (gainNear (trebleDown, 100.0), gainNear (flat, 100.0), 1.0);
}
