/*
 * Builds the demo clip by summing four voices into one stereo buffer: plucked chords, a bass line,
 * kicks and filtered-noise hits, each placed by beat at a fixed tempo. A generator with a fixed
 * seed is passed to the pluck and noise voices in call order, so the noise is the same on every
 * run, and reordering the calls changes the clip. The finished buffer is scaled to a peak of 0.5.
 */
#include "DemoClip.h"

#include <cmath>
#include <random>

namespace varnel12render
{
namespace
{
constexpr double twoPi = 6.283185307179586;
// At 112 beats per minute one beat lasts 60 / 112 ≈ 0.536 s, so the 12 beats take about 6.43 s.
constexpr double tempo = 112.0;
constexpr int beats = 12;

double beatsToSeconds (double beat) { return beat * 60.0 / tempo; }
// Equal temperament around note 69 at 440 Hz: note 57 gives 220 Hz and note 33 gives 55 Hz.
double noteToHz (int midiNote) { return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0); }

// Drops samples outside the buffer, so a tail that runs past the end is cut off instead of writing
// out of range. It writes channels 0 and 1, so the clip must be stereo.
void addSample (juce::AudioBuffer<float>& clip, int index, double left, double right)
{
    if (index >= 0 && index < clip.getNumSamples())
    {
        clip.addSample (0, index, (float) left);
        clip.addSample (1, index, (float) right);
    }
}

// A plucked string: a noise burst circulating in a damped delay line (Karplus-Strong).
void pluck (juce::AudioBuffer<float>& clip, double sampleRate, double startBeat, int note, double gain, double pan, std::mt19937& random)
{
    // The delay length in samples sets the pitch: at 48 kHz, note 57 (220 Hz) gives 218. The
    // minimum of 2 keeps `next` distinct from `position`.
    const auto period = std::max (2, (int) std::lround (sampleRate / noteToHz (note)));
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    std::vector<double> line ((size_t) period);
    for (auto& s : line)
        s = noise (random);

    const auto start = (int) (beatsToSeconds (startBeat) * sampleRate);
    const auto length = (int) (2.5 * sampleRate);
    size_t position = 0;
    for (int i = 0; i < length; ++i)
    {
        const auto next = (position + 1) % line.size();
        const auto out = line[position];
        // Averaging neighbours damps the highs on each trip round the line, and 0.996 makes the
        // note decay.
        line[position] = 0.996 * 0.5 * (line[position] + line[next]);
        position = next;
        // Linear pan: pan 0.3 sends 0.7 of the signal left and 0.3 right.
        addSample (clip, start + i, out * gain * (1.0 - pan), out * gain * pan);
    }
}

// A bass note: a saw-ish tone with a plucked envelope.
void bassNote (juce::AudioBuffer<float>& clip, double sampleRate, double startBeat, double beatsLong, int note)
{
    const auto start = (int) (beatsToSeconds (startBeat) * sampleRate);
    const auto length = (int) (beatsToSeconds (beatsLong) * sampleRate);
    const auto hz = noteToHz (note);
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / sampleRate;
        const auto phase = twoPi * hz * t;
        const auto tone = std::sin (phase) + 0.35 * std::sin (2.0 * phase) + 0.15 * std::sin (3.0 * phase);
        // Exponential decay, multiplied by a 4 ms ramp in and a 10 ms ramp out at the note's end,
        // so the tone starts and stops at zero instead of jumping.
        const auto envelope = std::exp (-3.0 * t) * std::min (1.0, i / (0.004 * sampleRate)) * std::min (1.0, (length - i) / (0.01 * sampleRate));
        addSample (clip, start + i, 0.3 * tone * envelope, 0.3 * tone * envelope);
    }
}

void kick (juce::AudioBuffer<float>& clip, double sampleRate, double startBeat)
{
    const auto start = (int) (beatsToSeconds (startBeat) * sampleRate);
    double phase = 0.0;
    for (int i = 0; i < (int) (0.4 * sampleRate); ++i)
    {
        const auto t = i / sampleRate;
        // The pitch falls from 155 Hz towards 45 Hz, so the phase is accumulated per sample rather
        // than computed from t.
        phase += twoPi * (45.0 + 110.0 * std::exp (-30.0 * t)) / sampleRate;
        const auto out = 0.8 * std::sin (phase) * std::exp (-7.0 * t);
        addSample (clip, start + i, out, out);
    }
}

void noiseHit (juce::AudioBuffer<float>& clip, double sampleRate, double startBeat, double decay, double gain,
               double brightness, double pan, std::mt19937& random)
{
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    const auto start = (int) (beatsToSeconds (startBeat) * sampleRate);
    double previous = 0.0;
    for (int i = 0; i < (int) (0.3 * sampleRate); ++i)
    {
        const auto white = noise (random);
        // Brightness blends the first difference of the noise, which tilts it towards high
        // frequencies, with plain white noise: 0.95 for the hats, 0.3 for the snare.
        const auto shaped = brightness * (white - previous) + (1.0 - brightness) * white;
        previous = white;
        const auto out = gain * shaped * std::exp (-decay * i / sampleRate);
        addSample (clip, start + i, out * (1.0 - pan), out * pan);
    }
}
} // namespace

juce::AudioBuffer<float> makeDemoClip (double sampleRate)
{
    // The 12 beats plus 1.5 s of tail: at 48 kHz, (6.4286 + 1.5) × 48000 ≈ 380571 samples.
    const auto length = (int) ((beatsToSeconds (beats) + 1.5) * sampleRate);
    juce::AudioBuffer<float> clip (2, length);
    clip.clear();
    std::mt19937 random (12);

    const int chords[3][4] = { { 57, 60, 64, 67 }, { 53, 57, 60, 64 }, { 55, 59, 62, 67 } };
    for (int bar = 0; bar < 3; ++bar)
        for (int voice = 0; voice < 4; ++voice)
            pluck (clip, sampleRate, bar * 4.0 + voice * 0.06, chords[bar][voice], 0.22, 0.3 + 0.13 * voice, random);

    const int bassLine[] = { 33, 33, 40, 33, 29, 29, 36, 29, 31, 31, 38, 43 };
    // Each bass note lasts 0.9 beats, leaving a short gap before the next.
    for (int beat = 0; beat < beats; ++beat)
        bassNote (clip, sampleRate, beat, 0.9, bassLine[beat]);

    for (int beat = 0; beat < beats; ++beat)
    {
        // Kicks on even beats and a snare-like noise hit on odd ones, with a short bright hat on
        // every beat and half beat.
        if (beat % 2 == 0)
            kick (clip, sampleRate, beat);
        else
            noiseHit (clip, sampleRate, beat, 18.0, 0.45, 0.3, 0.45, random);

        for (double offset : { 0.0, 0.5 })
            noiseHit (clip, sampleRate, beat + offset, 60.0, 0.12, 0.95, 0.7, random);
    }

    // The floor of 0.01 limits the gain to 50 if the buffer were nearly silent.
    clip.applyGain (0.5f / std::max (0.01f, clip.getMagnitude (0, length)));
    return clip;
}
} // namespace varnel12render
