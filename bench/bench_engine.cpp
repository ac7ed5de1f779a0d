// Compiled twice: for this tree's engine, and with QMX renamed for an earlier commit's engine,
// so that both live in one program without their classes colliding. Only this tree's engine
// is known to have a plain and a wide form (VARNEL12_HAS_FORMS).
#include "bench_engine.h"

#include "Varnel12Dsp.h"

namespace bench
{
namespace
{
class EngineAdapter final : public Engine
{
public:
    EngineAdapter() = default;
#if VARNEL12_HAS_FORMS
    explicit EngineAdapter (bool wideForm) { dsp.resampler.wide = wideForm; }
#endif

    void prepare (double rate, int blockSize, int channels) override { dsp.prepareToPlay (rate, blockSize, channels, channels); }
    void parameterChanged (int index, float value) override { dsp.parameterChanged (index, value); }
    void process (int numSamples, float* const* channels) override { dsp.processFloat (numSamples, channels, channels); }
    double meter() const override { return dsp.getMeterValue (0); }

private:
    QMX::Varnel12Dsp dsp { nullptr };
};
} // namespace

std::unique_ptr<Engine> VARNEL12_ENGINE_FACTORY()
{
    return std::make_unique<EngineAdapter>();
}

#if VARNEL12_HAS_FORMS
std::unique_ptr<Engine> makeCurrentPlainEngine()
{
    return std::make_unique<EngineAdapter> (false);
}
#endif
} // namespace bench
