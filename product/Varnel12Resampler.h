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

    // The L sub-samples of the newest input frame: `window` holds the 33 newest input frames,
    // oldest first; `sub` receives L frames, and needs room for two when L is 1.
    void upsample (const double* window, double* sub) const noexcept;

    // One output of the decimator from the decimatorWindow() newest frames of the oversampled
    // signal, oldest first (the oldest frame is not used: it pads the window to whole vectors).
    DSP::Double2 decimate (const double* window) const noexcept;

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
