#include "qmx_base_processor.h"

#include "qmx_dsp.h"
#include "qmx_state_block.h"

#include <cmath>
#include <limits>
#include <string>

namespace QMX
{
namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// Clears a flag that its owner has claimed when the scope ends, also on an exception.
class ScopedFlag
{
public:
    explicit ScopedFlag (std::atomic<bool>& f) : flag (f) {}
    ~ScopedFlag() { flag.store (false, relaxed); }

    ScopedFlag (const ScopedFlag&) = delete;
    ScopedFlag& operator= (const ScopedFlag&) = delete;

private:
    std::atomic<bool>& flag;
};
} // namespace

//==============================================================================
ParameterLink::ParameterLink (juce::AudioProcessorValueTreeState& state, const juce::String& idA, const juce::String& idB, int linkMode)
    : valueTreeState (&state), parameterIdA (idA), parameterIdB (idB), mode (linkMode)
{
    state.addParameterListener (parameterIdA, this);
    state.addParameterListener (parameterIdB, this);
    lastValues[0].store (state.getParameter (parameterIdA)->getValue(), relaxed);
    lastValues[1].store (state.getParameter (parameterIdB)->getValue(), relaxed);
}

ParameterLink::~ParameterLink()
{
    valueTreeState->removeParameterListener (parameterIdA, this);
    valueTreeState->removeParameterListener (parameterIdB, this);
}

void ParameterLink::parameterChanged (const juce::String& parameterID, float newValue)
{
    auto* changed = valueTreeState->getParameter (parameterID);
    const auto x = changed->convertTo0to1 (newValue);
    const auto s = parameterID == parameterIdA ? 0 : 1;

    // Claimed in one atomic step: the framework calls this holding the changed parameter's
    // listener lock, and moving the other takes that one's. Were the two parameters changed on
    // two threads at once (a gesture and the host's automation) and both calls to go on, each
    // would wait for the lock the other holds.
    auto idle = false;
    if (! enabled.load (relaxed) || ! updating.compare_exchange_strong (idle, true, relaxed))
    {
        lastValues[(size_t) s].store (x, relaxed);
        return;
    }

    const ScopedFlag scopedUpdating (updating);

    auto* other = valueTreeState->getParameter (s == 0 ? parameterIdB : parameterIdA);
    const auto d = x - lastValues[(size_t) s].load (relaxed);
    const auto y = other->getValue();

    float target = x;
    if (mode == sameDirection)
        target = y + d;
    else if (mode == opposite)
        target = y - d;

    lastValues[(size_t) s].store (x, relaxed);

    other->beginChangeGesture();
    other->setValueNotifyingHost (target);
    other->endChangeGesture();
}

//==============================================================================
double readLeadingNumber (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    std::string number;
    if (*p == '-' || *p == '+')
        number += (char) p.getAndAdvance();

    if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("nan"), 3) == 0)
        return std::numeric_limits<double>::quiet_NaN();
    if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("inf"), 3) == 0)
        return number == "-" ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    bool anyDigit = false, point = false;
    for (;; ++p)
    {
        if (p.isDigit())
            anyDigit = true;
        else if (*p != '.' || point)
            break;
        point = point || *p == '.';
        number += (char) *p;
    }

    if (! anyDigit)
        return 0.0;

    // Far beyond the double range either way, and small enough that the framework's
    // reading of it cannot overflow.
    constexpr int largestExponent = 99999;
    if (*p == 'e' || *p == 'E')
    {
        auto q = p + 1;
        const auto negative = *q == '-';
        if (*q == '-' || *q == '+')
            ++q;

        if (q.isDigit())
        {
            int exponent = 0;
            for (; q.isDigit(); ++q)
                exponent = std::min (exponent * 10 + (int) (*q - '0'), largestExponent);
            number += (negative ? "e-" : "e") + std::to_string (exponent);
        }
    }

    auto canonical = juce::CharPointer_ASCII (number.c_str());
    return juce::CharacterFunctions::readDoubleValue (canonical);
}

BaseProcessor::BaseProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr)
{
}

BaseProcessor::~BaseProcessor() = default;

const juce::String BaseProcessor::getName() const { return "Varnel-12"; }
bool BaseProcessor::supportsDoublePrecisionProcessing() const { return true; }
double BaseProcessor::getTailLengthSeconds() const { return 0.0; }
bool BaseProcessor::acceptsMidi() const { return false; }
bool BaseProcessor::producesMidi() const { return false; }
bool BaseProcessor::isMidiEffect() const { return false; }
bool BaseProcessor::hasEditor() const { return true; }
void BaseProcessor::releaseResources() {}

juce::AudioProcessorEditor* BaseProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void BaseProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    const auto numInputs = getTotalNumInputChannels();
    const auto numOutputs = getTotalNumOutputChannels();

    // Exactly when the engine starts over on its defaults (a new rate or new channel counts;
    // a new block size alone changes nothing in it) it needs every parameter again. Resending
    // at other times would not be harmless: a resent Tube or Bias mutes for a tube switch.
    if (lastSampleRate.load (relaxed) != 0.0
        && (! DSP::sameSampleRate (sampleRate, lastSampleRate.load (relaxed))
            || numInputs != lastNumInputs.load (relaxed)
            || numOutputs != lastNumOutputs.load (relaxed)))
        forceParameterUpdate.store (true, relaxed);

    lastSampleRate.store (sampleRate, relaxed);
    lastBlockSize.store (maximumBlockSize, relaxed);
    lastNumInputs.store (numInputs, relaxed);
    lastNumOutputs.store (numOutputs, relaxed);

    dsp->prepareToPlay (sampleRate, maximumBlockSize, numInputs, numOutputs);
    setLatencySamples (dsp->latencySamples);

    // The framework's LV2 wrapper answers no host request for the current values and sends
    // the host only the values that change; its instance is prepared once, when created, so
    // this is where an LV2 host learns the values of a new instance.
    if (wrapperType == wrapperType_LV2)
        announceParameterValues();
}

//==============================================================================
void BaseProcessor::updateParameters() noexcept
{
    const auto force = forceParameterUpdate.load (relaxed);

    for (int i = 0; i < numParameters; ++i)
    {
        const auto value = rawParameterValues[(size_t) i]->load (relaxed);
        auto& last = lastParameterValues[(size_t) i];

        if (force || std::abs ((double) last - (double) value) >= 0.0001)
        {
            last = value;
            dsp->parameterChanged (i, value);
            parameterChanged (i, value);
        }
    }

    forceParameterUpdate.store (false, relaxed);
}

// Decaying filter states become denormal numbers some seconds into a silence, and those run
// several times slower; flushing them to zero for the block keeps a silent track cheap.
template <typename Sample>
void BaseProcessor::process (juce::AudioBuffer<Sample>& buffer) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    suppressProgramChange.store (false, relaxed);
    updateParameters();

    auto* const* channels = buffer.getArrayOfWritePointers();
    if constexpr (std::is_same_v<Sample, float>)
        dsp->processFloat (buffer.getNumSamples(), channels, channels);
    else
        dsp->processDouble (buffer.getNumSamples(), channels, channels);
}

template <typename Sample>
void BaseProcessor::processBypassed (juce::AudioBuffer<Sample>& buffer) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    if (getLatencySamples() != 0)
    {
        auto* const* channels = buffer.getArrayOfWritePointers();
        if constexpr (std::is_same_v<Sample, float>)
            dsp->processBypassedFloat (buffer.getNumSamples(), channels, channels);
        else
            dsp->processBypassedDouble (buffer.getNumSamples(), channels, channels);
        return;
    }

    const auto numChannels = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    for (int c = getMainBusNumInputChannels(); c < numChannels; ++c)
        buffer.clear (c, 0, buffer.getNumSamples());
}

void BaseProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { process (buffer); }
void BaseProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) { process (buffer); }
void BaseProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { processBypassed (buffer); }
void BaseProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) { processBypassed (buffer); }

//==============================================================================
void BaseProcessor::parameterChanged (int, float) {}

juce::RangedAudioParameter& BaseProcessor::parameterAt (int index) const
{
    return *valueTreeState.getParameter (parameterIds[(size_t) index]);
}

void BaseProcessor::setParameterValue (int index, float normalisedValue)
{
    auto& parameter = parameterAt (index);
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

void BaseProcessor::registerParameter (int index, const juce::String& name, float defaultPlainValue)
{
    rawParameterValues[(size_t) index] = valueTreeState.getRawParameterValue (name);
    lastParameterValues[(size_t) index] = defaultPlainValue;
    parameterIds[(size_t) index] = name;
    ++numParameters;
}

void BaseProcessor::createFloatParameter (int index, const juce::String& name, float defaultValue,
                                          std::function<juce::String (float, int)> valueToText,
                                          std::function<float (const juce::String&)> textToValue,
                                          int isMeta)
{
    const auto attributes = juce::AudioParameterFloatAttributes()
                                .withMeta (isMeta != 0)
                                .withStringFromValueFunction (std::move (valueToText))
                                .withValueFromStringFunction (std::move (textToValue));

    valueTreeState.createAndAddParameter (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { name, 1 }, name, juce::NormalisableRange<float> (0.0f, 1.0f), defaultValue, attributes));
    registerParameter (index, name, defaultValue);
}

void BaseProcessor::createChoicesParameter (int index, const juce::String& name, const juce::StringArray& choices, int defaultIndex)
{
    valueTreeState.createAndAddParameter (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { name, 1 }, name, choices, defaultIndex));
    registerParameter (index, name, (float) defaultIndex);
}

//==============================================================================
void BaseProcessor::createPresets() {}

int BaseProcessor::getNumPrograms() { return numPrograms; }
int BaseProcessor::getCurrentProgram() { return currentProgram; }

int BaseProcessor::clampProgram (int index) const noexcept
{
    if (index >= numPrograms)
        return numPrograms - 1;
    return index <= 0 ? 0 : index;
}

void BaseProcessor::setCurrentProgram (int index)
{
    if (! suppressProgramChange.load (relaxed))
    {
        currentProgram = clampProgram (index);
        const auto& preset = presets[(size_t) currentProgram];

        for (int j = 0; j < preset.numValues; ++j)
            parameterAt (j).setValueNotifyingHost (preset.values[(size_t) j]);

        deferredAnnouncement.triggerAsyncUpdate();
    }

    suppressProgramChange.store (false, relaxed);
}

const juce::String BaseProcessor::getProgramName (int index)
{
    return presets[(size_t) clampProgram (index)].name;
}

void BaseProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void BaseProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = valueTreeState.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void BaseProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto restored = StateBlock::read (data, (size_t) std::max (sizeInBytes, 0));

    if (! restored.isValid() || ! restored.getType().toString().equalsIgnoreCase (valueTreeState.state.getType().toString()))
        return;

    keepValuesInRange (restored);
    keepParametersMissingFrom (restored);
    valueTreeState.replaceState (restored);

    // A host reopening a session may set the program it stored right after the state (a VST3
    // host restores its program parameter), which would overwrite the restored values; so the
    // first program change after a restore, before any block, is taken for that and dropped.
    // An LV2 host has no program parameter: a program call there is a preset the user picked.
    if (wrapperType != wrapperType_LV2)
        suppressProgramChange.store (true, relaxed);

    // The value tree state tells the host only the values the restore changed; a host that
    // learns values only from notifications (LV2) must hear the unchanged ones as well.
    announceParameterValues();
}

void BaseProcessor::announceParameterValues()
{
    for (int i = 0; i < numParameters; ++i)
    {
        auto& parameter = parameterAt (i);
        parameter.sendValueChangedMessageToListeners (parameter.getValue());
    }
}

// The value tree state hands a restored value to its parameter unchecked: "nan" or "inf" would
// become the parameter's value, 1e300 overflows the conversion to float and the framework's
// reading of an exponent of many digits overflows too. Every value is therefore read here and
// written back as a number: one that is not finite keeps the parameter's current value, any
// other is clamped into the parameter's range, as the parameter would clamp it.
void BaseProcessor::keepValuesInRange (juce::ValueTree& restored) const
{
    for (auto child : restored)
    {
        auto* parameter = valueTreeState.getParameter (child.getProperty ("id").toString());
        if (parameter == nullptr || ! child.hasProperty ("value"))
            continue;

        const auto value = readLeadingNumber (child.getProperty ("value").toString());
        const auto& range = parameter->getNormalisableRange();
        child.setProperty ("value",
                           std::isfinite (value) ? juce::jlimit ((double) range.start, (double) range.end, value)
                                                 : (double) valueTreeState.getRawParameterValue (parameter->paramID)->load (relaxed),
                           nullptr);
    }
}

// The value tree state would give a parameter that the restored text lacks a child without a
// value and reset it to its default; the parameter keeps its value instead, and the next save
// writes it again.
void BaseProcessor::keepParametersMissingFrom (juce::ValueTree& restored) const
{
    juce::StringArray missing;
    for (int i = 0; i < numParameters; ++i)
        if (! restored.getChildWithProperty ("id", parameterIds[(size_t) i]).isValid())
            missing.add (parameterIds[(size_t) i]);

    missing.sort (false);

    for (const auto& id : missing)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", valueTreeState.getRawParameterValue (id)->load (relaxed), nullptr);
        restored.appendChild (child, nullptr);
    }
}

//==============================================================================
bool BaseProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    return ! input.isDisabled() && ! output.isDisabled()
        && input.size() <= 2 && output.size() <= 2
        && input == output;
}
} // namespace QMX
