// The maker's product-independent processor frame: buses, the parameter table by index,
// factory programs, the state block, the layout rule and the owned engine.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace QMX
{
class BaseDsp;

// Moves one parameter when the other moves, while enabled (the editor enables it during a
// right-button drag). Both parameters must live in the given value tree state.
class ParameterLink final : public juce::AudioProcessorValueTreeState::Listener
{
public:
    enum Mode
    {
        follow = 0,        // the other takes the changed one's value
        sameDirection = 1, // the other moves by the same amount
        opposite = 2       // the other moves by the same amount the other way
    };

    // Registers itself as a listener of both parameters and remembers their current values.
    ParameterLink (juce::AudioProcessorValueTreeState& state, const juce::String& idA, const juce::String& idB, int linkMode);
    ~ParameterLink() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Changed from any thread that moves a parameter; relaxed atomics keep it race-free.
    std::atomic<bool> updating { false };
    std::atomic<bool> enabled { false };
    juce::AudioProcessorValueTreeState* const valueTreeState;
    const juce::String parameterIdA;
    const juce::String parameterIdB;
    std::array<std::atomic<float>, 2> lastValues {};
    const int mode;
};

class BaseProcessor : public juce::AudioProcessor
{
public:
    static constexpr int maxParameters = 64;
    static constexpr int maxPrograms = 32;

    struct Preset
    {
        int index = 0;
        juce::String name;
        std::array<float, maxParameters> values {};
        int numValues = 0;
    };

    BaseProcessor();
    ~BaseProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    virtual void createParameters() = 0;
    // Called right after the engine has received a parameter change.
    virtual void parameterChanged (int index, float value);
    virtual void createPresets();
    // Sets a parameter by index as one complete user gesture, notifying the host.
    virtual void setParameterValue (int index, float normalisedValue);

    // The parameter object with this index.
    juce::RangedAudioParameter& parameterAt (int index) const;

    void createFloatParameter (int index, const juce::String& name, float defaultValue,
                               std::function<juce::String (float value, int maximumLength)> valueToText,
                               std::function<float (const juce::String& text)> textToValue,
                               int isMeta);
    void createChoicesParameter (int index, const juce::String& name, const juce::StringArray& choices, int defaultIndex);

    // Tells the host every parameter's current value, changed or not, through each parameter's
    // listeners (the format wrapper among them). Not for the audio thread: listeners lock.
    void announceParameterValues();

    // Sends the engine every parameter that moved by at least 0.0001 since it was last sent
    // (every parameter after a change of settings), in ascending index order.
    void updateParameters() noexcept;

    // Shared between the audio thread (cleared per block) and the message thread. Set by a
    // state restore: the next program change before any block is not applied.
    std::atomic<bool> suppressProgramChange { false };
    std::atomic<bool> forceParameterUpdate { false };

    std::array<std::atomic<float>*, maxParameters> rawParameterValues {};
    std::array<float, maxParameters> lastParameterValues {};
    int numParameters = 0;

    std::array<Preset, maxPrograms> presets;
    int numPrograms = 0;
    int currentProgram = 0;

    std::unique_ptr<BaseDsp> dsp;
    juce::AudioProcessorValueTreeState valueTreeState;
    std::array<juce::String, maxParameters> parameterIds;

    std::atomic<double> lastSampleRate { 0.0 };
    std::atomic<int> lastBlockSize { 0 };
    std::atomic<int> lastNumInputs { 0 };
    std::atomic<int> lastNumOutputs { 0 };

private:
    // Announces the values again from the message thread once the call that changed them has
    // returned: the framework's VST3 wrapper does not pass on to the host what changes inside
    // the host's own program call.
    class DeferredAnnouncement final : public juce::AsyncUpdater
    {
    public:
        explicit DeferredAnnouncement (BaseProcessor& p) : processor (p) {}
        ~DeferredAnnouncement() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { processor.announceParameterValues(); }

    private:
        BaseProcessor& processor;
    };

    int clampProgram (int index) const noexcept;
    void keepValuesInRange (juce::ValueTree& restored) const;
    void keepParametersMissingFrom (juce::ValueTree& restored) const;
    void registerParameter (int index, const juce::String& name, float defaultPlainValue);

    template <typename Sample>
    void process (juce::AudioBuffer<Sample>& buffer) noexcept;

    template <typename Sample>
    void processBypassed (juce::AudioBuffer<Sample>& buffer) noexcept;

    // Last, so that it is gone before the parameters it announces.
    DeferredAnnouncement deferredAnnouncement { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseProcessor)
};

// The leading number of a text as the framework reads one (leading blanks, a sign, "nan" and
// "inf" in any case, decimals with an exponent; no number reads as 0), without the undefined
// behaviour of the framework's own reading on an exponent of many digits.
double readLeadingNumber (const juce::String& text);
} // namespace QMX
