// The oversampler of the Varnel-12: the 33-tap polyphase interpolator and the 32 L + 1-tap
// decimator, run for two channels side by side. These long dot products are most of the
// engine's arithmetic that does not depend on the sample before, so they get the widest
// vectors the processor has: an AVX2/FMA form where the processor offers it (checked once, at
// construction), else two lanes, which every x86-64 (and any other target) runs.
#pragma once

#include "../shared/qmx_dsp/qmx_dsp.h"

#include <vector>

namespace QMX
{
// The recent samples of two lanes, frame by frame (a frame holds one sample of each lane),
// so that the newest frames always lie contiguous, oldest first, and the filters read them as
// plain arrays. New frames go into spare room after the newest; when it runs out, the kept
// frames move back to the start, which costs far less than writing every sample twice.
class PairHistory
{
public:
    // Allocates: keeps `keptFrames`, with room for `spareFrames` more before each move.
    void resize (int keptFrames, int spareFrames);
    void clear() noexcept;

    // Where the next `frames` frames go (at most the spare room given to resize).
    double* append (int frames) noexcept;

    // The newest `frames` frames (at most the kept ones), oldest first.
    const double* newest (int frames) const noexcept { return data.data() + 2 * (end - frames); }

private:
    std::vector<double> data;
    int kept = 0, end = 0, capacity = 0;
};

class Resampler
{
public:
    Resampler();

    // Arranges the designed filters of factor L for the two forms.
    void design (int newFactor) noexcept;
    int factor() const noexcept { return oversampling; }

    // Frames the decimator reads per output.
    int decimatorWindow() const noexcept { return 32 * oversampling + 2; }

    // The L sub-samples of each of `count` input frames: `history` holds the 32 frames before
    // the first of them and the `count` frames, oldest first; `sub` receives L frames per input
    // frame, and needs room for one more when L is 1. A run at a time, since the frames'
    // interpolations depend on nothing but the history and overlap.
    void upsample (const double* history, int count, double* sub) const noexcept;

    // `count` outputs of the decimator, one per L frames of the oversampled signal: `history`
    // holds the first output's window of decimatorWindow() frames and L more frames for each
    // further output, oldest first (a window's oldest frame is not used: it pads the window to
    // whole vectors).
    void decimate (const double* history, int count, DSP::Double2* outputs) const noexcept;

    // Whether the wide form runs, here and in the engine's sections: decided at construction
    // from the processor's features. Tests turn it off to check the plain form.
    bool wide;

private:
    int oversampling = 1;

    // Interpolator tap-major, four phases a tap (phases beyond L zero), oldest input first.
    alignas (32) double upKernel[DSP::interpolatorTaps][DSP::maxOversampling] {};
    // The same, each phase twice, to meet a frame of two lanes in one vector.
    alignas (32) double upKernelPairs[DSP::interpolatorTaps][2 * DSP::maxOversampling] {};
    // Decimator, oldest held sample first, behind one zero tap for the padding frame.
    alignas (32) double downKernel[DSP::maxDecimatorTaps + 1] {};
    // The same, each tap twice, to meet a frame of two lanes in one vector.
    alignas (32) double downKernelPairs[2 * (DSP::maxDecimatorTaps + 1)] {};
};
} // namespace QMX
