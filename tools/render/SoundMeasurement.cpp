/*
 * Measures a prepared processor with steady sines and finds harmonic levels by correlating the
 * output with a complex exponential at each harmonic, a single-bin transform per harmonic. measure
 * does all the work. frequencyResponse runs it at log-spaced frequencies for the fundamental only,
 * and spectrum runs it once for all ten harmonics. The processor is prepared once in the
 * constructor, and each measurement first plays a settling stretch that is discarded.
 */
#include "SoundMeasurement.h"

#include "OfflinePreparation.h"

#include <cmath>
#include <complex>

namespace varnel12render
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

double decibels (double gain)
{
    return juce::Decibels::gainToDecibels (gain, -300.0);
}
} // namespace

double Spectrum::thdPercent() const
{
    // Converts each harmonic's level below the fundamental back to a power ratio, sums them and
    // takes the root. Only harmonic 2 at -40 dB gives sum 1e-4, root 0.01, so 1 %.
    double sum = 0.0;
    for (int k = 2; k <= numHarmonics; ++k)
        sum += std::pow (10.0, belowFundamental (k) / 10.0);
    return 100.0 * std::sqrt (sum);
}

SoundMeasurement::SoundMeasurement (QMX::BaseProcessor& p, const PluginSettings& settings, double rate)
    : processor (p), sampleRate (rate)
{
    prepareOffline (processor, settings, sampleRate, 1, blockSize);
}

Spectrum SoundMeasurement::measure (double frequency, double amplitude, double settleSeconds, int harmonics)
{
    // A whole number of periods in a whole number of samples: the sine is tuned by at most
    // half a sample over the window, a fraction of a cent.
    const auto periods = std::max (4, (int) std::ceil (0.05 * frequency));
    const auto length = (int64_t) std::llround (periods * sampleRate / frequency);
    const auto tuned = periods * sampleRate / (double) length;
    // Settling lasts at least four periods of the tuned sine, even when settleSeconds is shorter.
    const auto settle = (int64_t) std::ceil (std::max (settleSeconds, 4.0 / tuned) * sampleRate);

    // turns[n] = e^(-2πi·n/length). Harmonic k lies on bin k·periods, so its phase at sample index
    // is turns[(k·periods·index) mod length], with no trigonometry in the loop.
    std::vector<std::complex<double>> turns ((size_t) length);
    for (int64_t i = 0; i < length; ++i)
        turns[(size_t) i] = std::polar (1.0, -twoPi * (double) i / (double) length);

    std::array<std::complex<double>, Spectrum::numHarmonics + 1> sums {};
    for (int64_t position = 0; position < settle + length; position += blockSize)
    {
        const auto n = (int) std::min<int64_t> (blockSize, settle + length - position);
        juce::AudioBuffer<double> block (buffer.getArrayOfWritePointers(), 1, n);
        for (int i = 0; i < n; ++i)
            block.setSample (0, i, amplitude * std::sin (twoPi * tuned * (double) ((position + i) % length) / sampleRate));

        processor.processBlock (block, midi);

        for (int i = 0; i < n; ++i)
        {
            const auto index = position + i - settle;
            // Samples played during settling are skipped, so only the last `length` samples enter
            // the sums.
            if (index < 0)
                continue;
            const auto y = block.getSample (0, i);
            for (int k = 1; k <= harmonics; ++k)
                sums[(size_t) k] += y * turns[(size_t) ((k * periods * index) % length)];
        }
    }

    Spectrum result;
    result.frequency = tuned;
    for (int k = 1; k <= harmonics; ++k)
        result.decibels[(size_t) k] = decibels (2.0 * std::abs (sums[(size_t) k]) / (double) length);
    return result;
}

std::vector<ResponsePoint> SoundMeasurement::frequencyResponse (double lowest, double highest, int pointsPerOctave)
{
    const auto amplitude = juce::Decibels::decibelsToGain (smallSignalDecibels);
    // 10 to 20000 Hz at 12 per octave gives floor(131.6) = 131 steps, so 132 points. The small
    // offset keeps an exact octave count from rounding one step short.
    const auto steps = (int) std::floor (std::log2 (highest / lowest) * pointsPerOctave + 1.0e-9);

    std::vector<ResponsePoint> points;
    for (int step = 0; step <= steps; ++step)
    {
        const auto spectrum = measure (lowest * std::exp2 ((double) step / pointsPerOctave), amplitude, 0.05, 1);
        // Gain is output level minus input level: a fundamental at -60.5 dBFS gives -0.5 dB.
        points.push_back ({ spectrum.frequency, spectrum.decibels[1] - smallSignalDecibels });
    }
    return points;
}

Spectrum SoundMeasurement::spectrum (double frequency, double levelDecibels)
{
    return measure (frequency, juce::Decibels::decibelsToGain (levelDecibels), 0.2, Spectrum::numHarmonics);
}
} // namespace varnel12render
