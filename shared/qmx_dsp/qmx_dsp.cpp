#include "qmx_dsp.h"

#include <algorithm>

namespace QMX
{
double BaseDsp::getHostMeterValue (int) const
{
    return 0.0;
}

namespace DSP
{
void CircularBuffer::realloc (std::unique_ptr<CircularBuffer>& buffer, int newNumChannels, int newLength)
{
    if (buffer != nullptr)
        buffer->retired.reset();

    auto fresh = std::make_unique<CircularBuffer>();
    fresh->numChannels = newNumChannels;
    fresh->length = newLength;
    fresh->data.assign ((size_t) newNumChannels, std::vector<double> ((size_t) (2 * newLength), 0.0));
    fresh->writePos.assign ((size_t) newNumChannels, 0);
    fresh->retired = std::move (buffer);
    buffer = std::move (fresh);
}

void CircularBuffer::clear()
{
    for (auto& channel : data)
        std::fill (channel.begin(), channel.end(), 0.0);

    std::fill (writePos.begin(), writePos.end(), 0);
}
} // namespace DSP
} // namespace QMX
