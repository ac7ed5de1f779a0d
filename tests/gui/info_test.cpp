// The information box, the manual and the maker's pages.
#include "gui_helpers.h"

#include "../plugin/recording_dsp.h"

#include <qmx_info.h>
#include <qmx_links.h>
#include <qmx_manual.h>

#include <gtest/gtest.h>

// Each wrapper type maps to the short format name shown in the info text, and a value that no
// listed wrapper uses maps to an empty name.
TEST (Info, NamesThePluginFormatOfEachWrapper)
{
    using Wrapper = juce::AudioProcessor::WrapperType;
    // The last row casts a value that none of the named wrappers above has, so it checks the
    // fallback rather than a real format.
    const std::pair<Wrapper, const char*> cases[] = {
        { juce::AudioProcessor::wrapperType_Undefined, "Undefined" }, { juce::AudioProcessor::wrapperType_VST, "VST" },
        { juce::AudioProcessor::wrapperType_VST3, "VST3" },           { juce::AudioProcessor::wrapperType_AudioUnit, "AU" },
        { juce::AudioProcessor::wrapperType_AudioUnitv3, "AUv3" },    { juce::AudioProcessor::wrapperType_AAX, "AAX" },
        { juce::AudioProcessor::wrapperType_Standalone, "Standalone" }, { juce::AudioProcessor::wrapperType_Unity, "Unity" },
        { juce::AudioProcessor::wrapperType_LV2, "LV2" },             { static_cast<Wrapper> (9), "" },
    };
    // Streaming the wrapper as an int names the failing row, because the expected name may be
    // empty.
    for (const auto& [wrapper, name] : cases)
        EXPECT_EQ (QMX::Info::formatName (wrapper), name) << (int) wrapper;
}

// The text is built from the wrapper type fixed at construction, the host, the system, and the
// layout, block size and rate of the latest prepareToPlay call.
TEST (Info, DescribesTheInstanceAsTheHostLastPreparedIt)
{
    // setTypeOfNextNewPlugin only marks the next processor to be constructed, so it is set back to
    // Undefined straight after, before any later test builds one.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    RecordingDsp* engine = nullptr;
    auto processor = makeRecordingProcessor (engine);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // The expected system line is built from the same SystemStats calls, so the test passes on any
    // machine.
    const auto system = juce::SystemStats::getOperatingSystemName() + " (" + juce::SystemStats::getCpuModel() + " "
                      + juce::SystemStats::getCpuVendor() + ")";
    // Outside a host, the host line reads Unknown; only the part after this head changes with
    // preparation.
    const auto head = "Plugin: Varnel-12\nVersion: 3.0.0 BUILD 336\nFormat: LV2\n\nOS: " + system + "\n\nHost: Unknown\n\n";

    // Before any preparation the text shows the unprepared values.
    EXPECT_EQ (QMX::Info::text (*processor), head + "Channel Config: 0-0\nBlocksize: 0 Samples\nSamplerate: 0 Hz");

    // The default layout is stereo, so preparing shows 2-2 along with the block size and rate
    // passed here.
    processor->prepareToPlay (48000.0, 512);
    EXPECT_EQ (QMX::Info::text (*processor), head + "Channel Config: 2-2\nBlocksize: 512 Samples\nSamplerate: 48000 Hz");

    // A fractional rate is truncated, not rounded; a mono layout shows one channel each way.
    const auto mono = juce::AudioChannelSet::mono();
    // Only if the mono layout is accepted does the 1-1 check mean anything; ASSERT ends the test
    // otherwise.
    ASSERT_TRUE (processor->setBusesLayout ({ { mono }, { mono } }));
    // 44100.9 must show as 44100, so a rounding implementation would fail here.
    processor->prepareToPlay (44100.9, 256);
    EXPECT_TRUE (QMX::Info::text (*processor).endsWith ("Channel Config: 1-1\nBlocksize: 256 Samples\nSamplerate: 44100 Hz"));
}

TEST (Manual, LivesInTheMakersFolderOrOnItsWebSite)
{
    // The installed manual sits under the folder that is passed in, in the maker's Manuals
    // subfolder, named after the product.
    EXPECT_EQ (QMX::Manual::installedFile (juce::File ("/Applications")).getFullPathName(),
               "/Applications/Quillmarsh/Manuals/Varnel-12.pdf");
    // The manual link is built from the product name that is passed in.
    EXPECT_EQ (QMX::Links::manual ("Varnel-12"),
               "https://quillmarsh.audio/files/content/products/varnel-12/Quillmarsh_Varnel-12_Manual.pdf");
    EXPECT_EQ (QMX::Links::updates(), "https://quillmarsh.audio/account/products");
}
