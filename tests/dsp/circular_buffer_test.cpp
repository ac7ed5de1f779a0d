/*
 * Checks the DSP circular buffer. The tests confirm that its doubled storage holds the newest
 * samples contiguously and that realloc keeps exactly one retired generation. They also confirm
 * that empty shapes survive realloc, clear and destruction, and that clear rewinds and zeroes.
 */
#include "qmx_dsp.h"

#include <gtest/gtest.h>

using QMX::DSP::CircularBuffer;

TEST (CircularBuffer, MirrorKeepsTheNewestSamplesContiguous)
{
    auto buffer = std::make_unique<CircularBuffer>();
    CircularBuffer::realloc (buffer, 1, 33);

    for (int v = 1; v <= 33; ++v)
        buffer->push (0, v);

    const auto p = (size_t) buffer->writePos[0];
    const auto& data = buffer->data[0];

    // Pushing 33 values into length 33 fills the window, and data[p + 33 - k] holds the k-th
    // newest: k = 1 gives 33 at p + 32, and k = 33 gives 1 at p.
    for (int k = 1; k <= 33; ++k)
        EXPECT_EQ (data[p + 33 - (size_t) k], 33 - k + 1) << "k = " << k;

    // Index p + 33 holds the mirrored copy of the oldest sample at p.
    EXPECT_EQ (data[p + 33], data[p]);
    EXPECT_EQ (buffer->oldest (0), 1.0);
    EXPECT_EQ (buffer->window (0)[32], 33.0);
}

TEST (CircularBuffer, ReallocRetiresOneGenerationOnly)
{
    auto buffer = std::make_unique<CircularBuffer>();
    auto* first = buffer.get();

    CircularBuffer::realloc (buffer, 2, 4);
    auto* second = buffer.get();
    // The buffer that was in place before realloc becomes the retired one.
    EXPECT_EQ (buffer->retired.get(), first);

    CircularBuffer::realloc (buffer, 3, 5);
    EXPECT_EQ (buffer->retired.get(), second);
    // The second realloc drops the first generation, so the retired buffer holds nothing older.
    EXPECT_EQ (buffer->retired->retired, nullptr);

    EXPECT_EQ (buffer->numChannels, 3);
    EXPECT_EQ (buffer->length, 5);
    ASSERT_EQ (buffer->data.size(), 3u);
    // Each channel is expected to hold twice the length, so length 5 gives 10 zeroes.
    for (const auto& channel : buffer->data)
        EXPECT_EQ (channel, std::vector<double> (10, 0.0));
}

TEST (CircularBuffer, EmptyBuffersReallocateClearAndDestroy)
{
    auto buffer = std::make_unique<CircularBuffer>();
    buffer->clear();
    CircularBuffer::realloc (buffer, 0, 8);
    buffer->clear();
    CircularBuffer::realloc (buffer, 2, 0);
    buffer->clear();
    EXPECT_EQ (buffer->numChannels, 2);
    buffer.reset();
}

TEST (CircularBuffer, ClearRewindsAndZeroes)
{
    auto buffer = std::make_unique<CircularBuffer>();
    CircularBuffer::realloc (buffer, 1, 3);
    buffer->push (0, 5.0);
    buffer->push (0, 6.0);
    buffer->clear();

    EXPECT_EQ (buffer->writePos[0], 0);
    EXPECT_EQ (buffer->data[0], std::vector<double> (6, 0.0));
}
