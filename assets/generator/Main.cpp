// Draws every image of the two resource catalogues into the build folder:
//   varnel12_artwork <product folder> <common folder> <regular font> <semibold font> <bold font>
#include "Branding.h"
#include "Controls.h"
#include "Faceplate.h"
#include "IconFiles.h"
#include "VuMeter.h"

#include "../../product/Varnel12PanelLayout.h"

#include <iostream>

namespace
{
namespace Layout = QMX::Varnel12Layout;

// Reads the whole font file into memory and builds a typeface from those bytes. Returns null when
// the file cannot be read, and main checks all three fonts for that.
juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

// Replaces the file with the block and passes on whether the write succeeded.
bool write (const juce::File& file, const juce::MemoryBlock& data)
{
    return file.replaceWithData (data.getData(), data.getSize());
}

// The image is encoded into memory first, so a failed encode leaves the file untouched, because
// the && never reaches the write.
bool writePng (const juce::File& file, const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    return juce::PNGImageFormat().writeImageToStream (image, stream) && write (file, stream.getMemoryBlock());
}

// Draws one emblem at eight sizes, from 16 to 256 pixels, as the entries of one Windows icon. The
// 256 entry's dimensions end up written as 0 by windowsIcon.
juce::Array<juce::Image> emblemSizes (const std::function<juce::Image (int)>& draw)
{
    juce::Array<juce::Image> images;
    for (auto size : { 16, 24, 32, 40, 48, 64, 128, 256 })
        images.add (draw (size));
    return images;
}
} // namespace

int main (int argc, char* argv[])
{
    // Five arguments plus the program name. A wrong count exits with 2, and every later failure
    // exits with 1.
    if (argc != 6)
    {
        std::cerr << "usage: varnel12_artwork <product folder> <common folder> <regular font> <semibold font> <bold font>\n";
        return 2;
    }

    // Kept alive for the whole of main, so every typeface, image and PNG encoder below is used
    // while JUCE is initialised.
    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::File product (juce::String::fromUTF8 (argv[1]));
    const juce::File common (juce::String::fromUTF8 (argv[2]));
    const Artwork::Fonts fonts { loadTypeface (juce::File (juce::String::fromUTF8 (argv[3]))),
                                 loadTypeface (juce::File (juce::String::fromUTF8 (argv[4]))),
                                 loadTypeface (juce::File (juce::String::fromUTF8 (argv[5]))) };

    if (fonts.regular == nullptr || fonts.semibold == nullptr || fonts.bold == nullptr)
    {
        std::cerr << "varnel12_artwork: cannot load the fonts\n";
        return 1;
    }

    // Both output folders must exist before any file is written into them.
    if (! product.createDirectory() || ! common.createDirectory())
    {
        std::cerr << "varnel12_artwork: cannot create the output folders\n";
        return 1;
    }

    using Artwork::KnobCap;
    // Each knob filmstrip is drawn once and written under several file names below.
    const auto toneKnob = Artwork::flutedKnob (172, 101, KnobCap::aluminium);
    const auto gainKnob = Artwork::flutedKnob (142, 101, KnobCap::red);
    // The angle lists handed to pointerKnob below: three positions for the tube type, two for the
    // bias.
    const auto step = Layout::tubeStepDegrees;
    const auto spread = Layout::biasHalfSpreadDegrees;
    const auto lever = Artwork::leverSwitch (88);
    // A 256-pixel emblem for the product's single-entry Windows icon. The Apple icon draws its own
    // at 1024.
    const auto productIcon = Artwork::productEmblem (fonts, 256);

    // The && chain stops at the first write that fails, so the files after it are not written, and
    // one message reports the failure. The faceplate is drawn twice, lit and unlit.
    const bool written =
        writePng (product.getChildFile ("Background.png"), Artwork::faceplate (fonts, true))
        && writePng (product.getChildFile ("BackgroundOff.png"), Artwork::faceplate (fonts, false))
        && writePng (product.getChildFile ("About.png"), Artwork::aboutPicture (fonts, VARNEL12_VERSION))
        && write (product.getChildFile ("QMIcon.icns"), Artwork::appleIcon1024 (Artwork::productEmblem (fonts, 1024)))
        && write (product.getChildFile ("QMIcon.ico"), Artwork::windowsIcon ({ productIcon }))
        && writePng (product.getChildFile ("KnobBass.png"), toneKnob)
        && writePng (product.getChildFile ("KnobMid.png"), toneKnob)
        && writePng (product.getChildFile ("KnobTreble.png"), toneKnob)
        && writePng (product.getChildFile ("KnobMix.png"), toneKnob)
        && writePng (product.getChildFile ("KnobInput.png"), gainKnob)
        && writePng (product.getChildFile ("KnobOutput.png"), gainKnob)
        && writePng (product.getChildFile ("KnobTubeType.png"), Artwork::pointerKnob (172, { -step, 0.0, step }))
        && writePng (product.getChildFile ("KnobBias.png"), Artwork::pointerKnob (172, { -spread, spread }))
        && writePng (product.getChildFile ("SwitchInOut.png"), lever)
        && writePng (product.getChildFile ("SwitchLineMic.png"), lever)
        && writePng (product.getChildFile ("SwitchPower.png"), lever)
        && writePng (product.getChildFile ("VUNeedle.png"), Artwork::vuNeedle())
        && writePng (common.getChildFile ("banner.png"), Artwork::banner (fonts))
        && writePng (common.getChildFile ("settings.png"), Artwork::settingsButton())
        && write (common.getChildFile ("QMIcon.ico"), Artwork::windowsIcon (emblemSizes (Artwork::makerEmblem)))
        && write (common.getChildFile ("QMFolderIcon.ico"), Artwork::windowsIcon (emblemSizes (Artwork::folderEmblem)));

    if (! written)
    {
        std::cerr << "varnel12_artwork: cannot write the artwork\n";
        return 1;
    }
    return 0;
}
