/*
 * Encodes each image as PNG and wraps the PNG bytes in an icon container built in memory. The
 * Windows container is a directory of entries that point at PNGs appended after it. The Apple
 * container is an icns file with a single 1024-pixel entry.
 */
#include "IconFiles.h"

namespace Artwork
{
namespace
{
juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream (image, stream);
    return stream.getMemoryBlock();
}
} // namespace

juce::MemoryBlock windowsIcon (const juce::Array<juce::Image>& images)
{
    juce::MemoryOutputStream out;
    // Icon file header: reserved 0, type 1 for an icon, then the number of entries.
    out.writeShort (0);
    out.writeShort (1);
    out.writeShort ((short) images.size());

    juce::Array<juce::MemoryBlock> pngs;
    for (const auto& image : images)
        pngs.add (pngOf (image));

    // The PNGs start after the 6-byte header and one 16-byte entry per image, so a single image
    // starts at 22.
    auto offset = 6 + 16 * images.size();
    for (int i = 0; i < images.size(); ++i)
    {
        // A dimension of 256 is written as 0.
        out.writeByte ((char) (images[i].getWidth() & 0xff));
        out.writeByte ((char) (images[i].getHeight() & 0xff));
        // Colour count 0 (no palette), then a reserved byte.
        out.writeByte (0);
        out.writeByte (0);
        // One colour plane, 32 bits per pixel.
        out.writeShort (1);
        out.writeShort (32);
        out.writeInt ((int) pngs[i].getSize());
        // Each entry points at its PNG; offsets advance in the same order the PNGs are appended
        // below.
        out.writeInt (offset);
        offset += (int) pngs[i].getSize();
    }

    for (const auto& png : pngs)
        out.write (png.getData(), png.getSize());

    return out.getMemoryBlock();
}

juce::MemoryBlock appleIcon1024 (const juce::Image& image)
{
    const auto png = pngOf (image);
    juce::MemoryOutputStream out;
    out.write ("icns", 4);
    // The total length counts the 8-byte file header, the 8-byte entry header and the PNG,
    // big-endian as icns requires.
    out.writeIntBigEndian (8 + 8 + (int) png.getSize());
    out.write ("ic10", 4);
    out.writeIntBigEndian (8 + (int) png.getSize());
    out.write (png.getData(), png.getSize());
    return out.getMemoryBlock();
}
} // namespace Artwork
