// The two compiled-in catalogues: lookup rules and the shape of every asset.
#include "Varnel12PanelLayout.h"

#include <CommonBinaryData.h>
#include <PluginBinaryData.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using Lookup = const char* (*) (const char*, int&);

// An image expected in one of the two catalogues: which lookup finds it, its resource name, its
// decoded size in pixels and how many equal-height frames are stacked top to bottom in it.
struct Asset
{
    Lookup lookup;
    const char* name;
    // Height divided by frames gives one frame's height, e.g. KnobBass_png is 17372 / 101 = 172
    // rows per frame, a square matching its 172-pixel width.
    int width, height, frames;
};

// Short names for the two catalogues' getNamedResource functions; both fit Lookup, taking a
// resource name and an int that receives the byte count.
const auto product = PluginBinaryData::getNamedResource;
const auto common = CommonBinaryData::getNamedResource;

// Every image of both catalogues; the controls derive their frame size from these.
const Asset images[] = {
    { product, "About_png", 2560, 700, 1 },
    { product, "Background_png", 2560, 700, 1 },
    { product, "BackgroundOff_png", 2560, 700, 1 },
    { product, "KnobBass_png", 172, 17372, 101 },
    { product, "KnobBias_png", 172, 344, 2 },
    { product, "KnobInput_png", 142, 14342, 101 },
    { product, "KnobMid_png", 172, 17372, 101 },
    { product, "KnobMix_png", 172, 17372, 101 },
    { product, "KnobOutput_png", 142, 14342, 101 },
    { product, "KnobTreble_png", 172, 17372, 101 },
    { product, "KnobTubeType_png", 172, 516, 3 },
    { product, "SwitchInOut_png", 88, 176, 2 },
    { product, "SwitchLineMic_png", 88, 176, 2 },
    { product, "SwitchPower_png", 88, 176, 2 },
    { product, "VUNeedle_png", 246, 15756, 101 },
    { common, "banner_png", 342, 108, 2 },
    { common, "settings_png", 46, 108, 2 },
};

// Finds the bytes by name and lets JUCE pick the image format that recognises them; a name the
// catalogue lacks gives a null image, so callers test isValid instead of touching null data.
juce::Image decode (Lookup lookup, const char* name)
{
    int size = 0;
    const auto* data = lookup (name, size);
    // The null check comes first, so size is only read after a successful lookup.
    return data == nullptr ? juce::Image() : juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

// Cuts frame number `frame` out of a vertical filmstrip of `frames` equal frames; for VUNeedle_png
// each frame is 15756 / 101 = 156 rows, so frame 50 starts at row 7800.
juce::Image frameOf (const juce::Image& strip, int frames, int frame)
{
    const auto height = strip.getHeight() / frames;
    return strip.getClippedImage ({ 0, frame * height, strip.getWidth(), height });
}

// The angle, in degrees clockwise from noon, of the centroid of the pixels that `select`
// accepts within the ring between `inner` and `outer` around `centre`.
template <typename Select>
double angleOfPixels (const juce::Image& image, juce::Point<float> centre, float inner, float outer, Select select)
{
    // Unit vectors are summed rather than raw offsets, so each accepted pixel weighs the same
    // whatever its distance, and the sum points along the mean direction of the selected paint.
    double sumX = 0.0, sumY = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Measures from the pixel's centre rather than its top-left corner, so the ring test
            // is symmetric about `centre`.
            const auto offset = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f) - centre;
            const auto distance = offset.getDistanceFromOrigin();
            // The ring test runs before `select`, so only pixels inside the ring are classified;
            // every call here passes a positive inner radius, so `distance` is never zero in the
            // division below.
            if (distance >= inner && distance <= outer && select (image.getPixelAt (x, y)))
            {
                sumX += offset.x / distance;
                sumY += offset.y / distance;
            }
        }
    }
    // Image y grows downward, so atan2(x, -y) reads clockwise from straight up: an offset of (0,
    // -r) gives 0, (r, 0) gives 90 and (-r, 0) gives -90; with no matching pixel both sums are
    // zero and atan2(+0, -0) yields 180.
    return juce::radiansToDegrees (std::atan2 (sumX, -sumY));
}

// Accepts fully opaque, light, warm-tinted pixels: (230, 220, 200) passes, while a neutral (240,
// 240, 240) fails because red must exceed blue by more than 8.
bool isPointerPaint (juce::Colour c)
{
    return c.getAlpha() == 255 && c.getRed() > 200 && c.getGreen() > 190 && c.getBlue() > 150 && c.getRed() > c.getBlue() + 8;
}

// Accepts mostly opaque pixels (alpha above 200) that are dark (brightness below 0.2).
bool isNeedle (juce::Colour c)
{
    return c.getAlpha() > 200 && c.getBrightness() < 0.2f;
}
} // namespace

TEST (Catalogue, FindsEveryAssetByExactNameWithItsBytesAndATrailingZero)
{
    const std::pair<Lookup, std::vector<const char*>> catalogues[] = {
        { PluginBinaryData::getNamedResource,
          { "About_png", "QMIcon_icns", "QMIcon_ico", "Background_png", "BackgroundOff_png", "KnobBass_png", "KnobBias_png",
            "KnobInput_png", "KnobMid_png", "KnobMix_png", "KnobOutput_png", "KnobTreble_png", "KnobTubeType_png",
            "SwitchInOut_png", "SwitchLineMic_png", "SwitchPower_png", "VUNeedle_png" } },
        { CommonBinaryData::getNamedResource,
          { "QMFolderIcon_ico", "QMIcon_ico", "banner_png", "settings_png", "source_sans_pro_otf" } },
    };

    for (const auto& [lookup, names] : catalogues)
    {
        for (const auto* name : names)
        {
            // Starts at -1 so a lookup that leaves size untouched fails the EXPECT_GT below.
            int size = -1;
            const auto* data = lookup (name, size);
            // ASSERT stops at the first missing name, because data[size] below would otherwise
            // read through a null pointer.
            ASSERT_NE (data, nullptr) << name;
            EXPECT_GT (size, 0) << name;
            // Reads one byte past the reported size, so each catalogue must store a zero byte
            // after every asset.
            EXPECT_EQ (data[size], 0) << name;
        }
    }

    int size = 0;
    const auto* about = PluginBinaryData::getNamedResource ("About_png", size);
    // The first eight bytes must be the standard PNG file signature.
    EXPECT_EQ (std::memcmp (about, "\x89PNG\r\n\x1a\n", 8), 0);
    // Lookup by name must hand back the very array published under that symbol and its size
    // constant, not other storage.
    EXPECT_EQ (about, PluginBinaryData::About_png);
    EXPECT_EQ (size, PluginBinaryData::About_pngSize);
}

TEST (Catalogue, AnswersNothingForNamesItDoesNotHold)
{
    // Names must match exactly: a different case ("about_png", "Banner_png"), the dotted file
    // name, the empty string and null all miss, and neither catalogue answers for the other's
    // assets.
    const std::pair<Lookup, const char*> misses[] = {
        { PluginBinaryData::getNamedResource, "about_png" },
        { PluginBinaryData::getNamedResource, "About.png" },
        { PluginBinaryData::getNamedResource, "" },
        { PluginBinaryData::getNamedResource, nullptr },
        { PluginBinaryData::getNamedResource, "settings_png" },
        { PluginBinaryData::getNamedResource, "source_sans_pro_otf" },
        { CommonBinaryData::getNamedResource, "KnobMix_png" },
        { CommonBinaryData::getNamedResource, "Banner_png" },
        { CommonBinaryData::getNamedResource, "" },
        { CommonBinaryData::getNamedResource, nullptr },
    };

    for (const auto& [lookup, name] : misses)
    {
        // Starts at 123 so a miss is seen to write 0 rather than leave size alone.
        int size = 123;
        // The message prints "null" for the null case instead of streaming a null char pointer.
        EXPECT_EQ (lookup (name, size), nullptr) << (name == nullptr ? "null" : name);
        EXPECT_EQ (size, 0) << (name == nullptr ? "null" : name);
    }
}

// Both catalogues hold an asset named QMIcon_ico, and each lookup must return its own catalogue's
// array, so the same name gives different data depending on which function is asked.
TEST (Catalogue, EachCatalogueHasItsOwnIcon)
{
    int productSize = 0, commonSize = 0;
    const auto* productIcon = product ("QMIcon_ico", productSize);
    const auto* commonIcon = common ("QMIcon_ico", commonSize);
    ASSERT_NE (productIcon, nullptr);
    ASSERT_NE (commonIcon, nullptr);
    EXPECT_EQ (productIcon, PluginBinaryData::QMIcon_ico);
    EXPECT_EQ (commonIcon, CommonBinaryData::QMIcon_ico);
    EXPECT_NE (productIcon, commonIcon);
}

TEST (Catalogue, NamesTheOriginalFiles)
{
    // The original filename turns the name's underscore back into a dot; an unknown name or one
    // from the other catalogue gives null.
    EXPECT_STREQ (PluginBinaryData::getNamedResourceOriginalFilename ("KnobMix_png"), "KnobMix.png");
    EXPECT_STREQ (CommonBinaryData::getNamedResourceOriginalFilename ("source_sans_pro_otf"), "source_sans_pro.otf");
    EXPECT_EQ (PluginBinaryData::getNamedResourceOriginalFilename ("Nothing_png"), nullptr);
    EXPECT_EQ (PluginBinaryData::getNamedResourceOriginalFilename ("settings_png"), nullptr);
}

TEST (Artwork, EveryImageHasItsSizeAndFrameCount)
{
    for (const auto& asset : images)
    {
        const auto image = decode (asset.lookup, asset.name);
        ASSERT_TRUE (image.isValid()) << asset.name;
        EXPECT_EQ (image.getWidth(), asset.width) << asset.name;
        EXPECT_EQ (image.getHeight(), asset.height) << asset.name;
        // frameOf divides with integers, so a remainder would misalign every frame boundary after
        // the first.
        EXPECT_EQ (image.getHeight() % asset.frames, 0) << asset.name;
    }
}

TEST (Artwork, IconsAndTheFontAreValidFiles)
{
    // Windows icons: the maker's two with eight sizes, the product's with one 256-pixel image.
    const auto iconSizes = [] (const char* data)
    {
        std::vector<int> sizes;
        // An ICO file keeps its image count as a little-endian 16-bit word at byte 4, followed
        // from byte 6 by 16-byte directory entries.
        const auto count = (int) juce::ByteOrder::littleEndianShort (data + 4);
        for (int i = 0; i < count; ++i)
        {
            const auto* entry = reinterpret_cast<const juce::uint8*> (data + 6 + 16 * i);
            // A width byte of 0 stands for 256 pixels.
            sizes.push_back (entry[0] == 0 ? 256 : entry[0]);
            // Each entry stores the image's byte offset at entry byte 12 and its length at byte 8;
            // the embedded image is decoded and its width must agree with the directory.
            const auto offset = (int) juce::ByteOrder::littleEndianInt (entry + 12);
            const auto length = (int) juce::ByteOrder::littleEndianInt (entry + 8);
            const auto image = juce::ImageFileFormat::loadFrom (data + offset, (size_t) length);
            EXPECT_EQ (image.getWidth(), sizes.back());
        }
        return sizes;
    };
    const std::vector<int> eight { 16, 24, 32, 40, 48, 64, 128, 256 };
    EXPECT_EQ (iconSizes (CommonBinaryData::QMIcon_ico), eight);
    EXPECT_EQ (iconSizes (CommonBinaryData::QMFolderIcon_ico), eight);
    EXPECT_EQ (iconSizes (PluginBinaryData::QMIcon_ico), std::vector<int> { 256 });

    const auto* icns = PluginBinaryData::QMIcon_icns;
    EXPECT_EQ (std::memcmp (icns, "icns", 4), 0);
    // The big-endian length after the tag must equal the whole asset's size, so the header
    // describes the entire file.
    EXPECT_EQ ((int) juce::ByteOrder::bigEndianInt (icns + 4), PluginBinaryData::QMIcon_icnsSize);
    EXPECT_EQ (std::memcmp (icns + 8, "ic10", 4), 0);
    // Decoding starts at byte 16, past the file header and the first element's own tag and length.
    const auto retina = juce::ImageFileFormat::loadFrom (icns + 16, (size_t) PluginBinaryData::QMIcon_icnsSize - 16);
    EXPECT_EQ (retina.getWidth(), 1024);
    EXPECT_EQ (retina.getHeight(), 1024);

    // Builds a typeface straight from the embedded bytes; null would mean the font could not be
    // parsed.
    const auto typeface = juce::Typeface::createSystemTypefaceFor (CommonBinaryData::source_sans_pro_otf,
                                                                   (size_t) CommonBinaryData::source_sans_pro_otfSize);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Source Sans Pro");
    EXPECT_EQ (typeface->getStyle(), "Regular");
}

TEST (Artwork, KnobPointersSweep300DegreesAndChoiceKnobsPointAtTheirLegends)
{
    namespace Layout = QMX::Varnel12Layout;
    const struct
    {
        const char* name;
        int frames, frame;
        double degrees;
    } cases[] = {
        { "KnobBass_png", 101, 0, -150.0 },
        { "KnobBass_png", 101, 50, 0.0 },
        { "KnobBass_png", 101, 75, 75.0 },
        { "KnobBass_png", 101, 100, 150.0 },
        { "KnobInput_png", 101, 0, -150.0 },
        { "KnobOutput_png", 101, 100, 150.0 },
        { "KnobTubeType_png", 3, 0, -Layout::tubeStepDegrees },
        { "KnobTubeType_png", 3, 1, 0.0 },
        { "KnobTubeType_png", 3, 2, Layout::tubeStepDegrees },
        { "KnobBias_png", 2, 0, -Layout::biasHalfSpreadDegrees },
        { "KnobBias_png", 2, 1, Layout::biasHalfSpreadDegrees },
    };

    // Each case decodes one frame, isolates pointer paint in a thin ring around the knob centre
    // and compares its angle with the expectation within 3 degrees; across 101 frames the angle is
    // -150 + 3 * frame, so frame 75 gives 75 and frame 50 gives 0.
    for (const auto& c : cases)
    {
        const auto frame = frameOf (decode (product, c.name), c.frames, c.frame);
        // Knob frames are square (172 by 172 for KnobBass_png), so the width serves as both
        // dimensions.
        const auto size = (float) frame.getWidth();
        // The knobs sit a hair above the frame's centre to leave room for their shadow.
        const juce::Point<float> centre (size / 2.0f, size / 2.0f - size * 0.01f);
        // For a 172-pixel frame the centre is (86, 84.28) and the ring runs from 44.72 to 51.6
        // pixels.
        EXPECT_NEAR (angleOfPixels (frame, centre, size * 0.26f, size * 0.30f, isPointerPaint), c.degrees, 3.0)
            << c.name << " frame " << c.frame;
    }
}

TEST (Artwork, TheNeedleFramesPointWhereTheScaleIsPrinted)
{
    namespace Layout = QMX::Varnel12Layout;
    const auto strip = decode (product, "VUNeedle_png");
    // The pivot is turned into coordinates local to the needle area and doubled into image pixels;
    // the strip's 246 by 156 frames are twice the 123 by 78 meter bounds the meter is given
    // elsewhere.
    const juce::Point<float> pivot ((float) (Layout::vuPivotX - Layout::vuNeedle.x) * 2.0f,
                                    (float) (Layout::vuPivotY - Layout::vuNeedle.y) * 2.0f);

    for (int frame : { 0, 25, 50, 71, 100 })
    {
        // A linear map from -half sweep at frame 0 to +half sweep at frame 100; frame 50 expects 0
        // and frame 71 expects 0.42 of the half sweep.
        const auto expected = -Layout::vuHalfSweepDegrees + 2.0 * Layout::vuHalfSweepDegrees * frame / 100.0;
        // The ring from 110 to 170 pixels reaches the needle shaft, and the tolerance is 1 degree.
        EXPECT_NEAR (angleOfPixels (frameOf (strip, 101, frame), pivot, 110.0f, 170.0f, isNeedle), expected, 1.0)
            << "frame " << frame;
    }
}

TEST (Artwork, SwitchFramesShowTheLeverDownThenUp)
{
    // The lever's chrome reaches past the washer (radius 25 pixels) on one side only.
    const auto chromeAt = [] (const juce::Image& frame, int y)
    {
        // Samples the frame's centre column.
        const auto c = frame.getPixelAt (frame.getWidth() / 2, y);
        return c.getAlpha() > 200 && c.getBrightness() > 0.5f;
    };

    for (const auto* name : { "SwitchPower_png", "SwitchInOut_png", "SwitchLineMic_png" })
    {
        const auto strip = decode (product, name);
        const auto down = frameOf (strip, 2, 0);
        const auto up = frameOf (strip, 2, 1);
        // Switch frames are 88 pixels square (176 / 2), so row 44 is the centre and rows 75 and 13
        // lie 31 pixels below and above it, past the washer; the down frame has chrome only below.
        EXPECT_TRUE (chromeAt (down, 44 + 31) && ! chromeAt (down, 44 - 31)) << name;
        EXPECT_TRUE (chromeAt (up, 44 - 31) && ! chromeAt (up, 44 + 31)) << name;
    }
}
