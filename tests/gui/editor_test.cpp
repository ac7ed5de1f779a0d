// The Varnel-12 editor: window, layout, bindings, meter feed, the right-button link and a
// clean close.
#include "gui_helpers.h"

#include "../plugin/recording_dsp.h"

#include <gtest/gtest.h>

namespace
{
using Index = QMX::Varnel12Processor::ParameterIndex;

// Converts the parameter's normalised 0..1 value back into its own range, so checks use the
// parameter's plain units.
float plainValue (QMX::BaseProcessor& processor, int index)
{
    auto& parameter = processor.parameterAt (index);
    return parameter.convertFrom0to1 (parameter.getValue());
}

// processor is declared before editor, so it is built first and destroyed last; the editor is
// always torn down before the processor it was built from.
struct EditorTest : testing::Test
{
    std::unique_ptr<QMX::Varnel12Processor> processor = makeProcessor();
    std::unique_ptr<QMX::Varnel12Editor> editor = std::make_unique<QMX::Varnel12Editor> (*processor);

    // Finds the child whose component ID equals the parameter's ID; a wrong index or control type
    // leaves a null pointer that is dereferenced.
    QMX::Knob& knob (int index) { return *dynamic_cast<QMX::Knob*> (editor->findChildWithID (processor->parameterIds[(size_t) index])); }
    QMX::Toggle& toggle (int index) { return *dynamic_cast<QMX::Toggle*> (editor->findChildWithID (processor->parameterIds[(size_t) index])); }
};
} // namespace

TEST_F (EditorTest, IsTheFaceplateOverTheBottomBar)
{
    // 1280 by 379: the 350-pixel faceplate plus a 29-pixel bottom bar holding the banner and
    // settings buttons.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1280, 379));
    EXPECT_TRUE (editor->isOpaque());

    const std::pair<juce::Component*, juce::Rectangle<int>> cases[] = {
        { &editor->background, { 0, 0, 1280, 350 } },
        { &editor->bannerButton, { 2, 352, 171, 27 } },
        { &editor->settingsButton, { 1234, 351, 23, 27 } },
        { &editor->about, { 0, 0, 1280, 350 } },
        { &editor->aboutButton, { 957, 250, 200, 60 } },
    };
    for (const auto& [child, bounds] : cases)
        EXPECT_EQ (child->getBounds(), bounds) << child->getName();
}

TEST_F (EditorTest, PlacesEveryControlAndAnswersItsParameterIndex)
{
    // Registration order is stacking order: behind the controls lie the About panel (hidden
    // behind the faceplate), the faceplate, the two bar buttons and the About area.
    const std::vector<juce::Component*> base { &editor->about, &editor->background, &editor->bannerButton,
                                               &editor->settingsButton, &editor->aboutButton };
    const struct
    {
        int index;
        juce::Rectangle<int> bounds;
    } controls[] = {
        { Index::power, { 165, 73, 44, 44 } },   { Index::phase, { 120, 215, 44, 44 } },  { Index::micLine, { 212, 215, 44, 44 } },
        { Index::tube, { 447, 201, 86, 86 } },   { Index::bias, { 568, 201, 86, 86 } },   { Index::mix, { 687, 201, 86, 86 } },
        { Index::bass, { 447, 50, 86, 86 } },    { Index::mid, { 568, 50, 86, 86 } },     { Index::treble, { 687, 50, 86, 86 } },
        { Index::input, { 323, 138, 71, 71 } },  { Index::output, { 826, 138, 71, 71 } },
    };

    // Five base components, the 11 parameter controls and the meter, in that order.
    ASSERT_EQ (editor->getNumChildComponents(), 5 + 11 + 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (editor->getChildComponent (i), base[(size_t) i]) << i;

    for (int i = 0; i < 11; ++i)
    {
        auto* control = editor->getChildComponent (5 + i);
        EXPECT_EQ (control->getBounds(), controls[i].bounds) << i;
        // The controls follow the base components in the table's order, each answering its own
        // parameter index.
        EXPECT_EQ (editor->getControlParameterIndex (*control), controls[i].index) << i;
    }

    auto* meter = editor->getChildComponent (16);
    EXPECT_EQ (meter->getBounds(), juce::Rectangle<int> (997, 100, 123, 78));
    // Components that drive no parameter, including the meter and the faceplate, answer -1.
    EXPECT_EQ (editor->getControlParameterIndex (*meter), -1);
    EXPECT_EQ (editor->getControlParameterIndex (editor->background), -1);

    juce::Component unnamed, stranger;
    stranger.setComponentID ("Volume");
    EXPECT_EQ (editor->getControlParameterIndex (unnamed), -1);
    // A component with an empty ID and one with an unknown ID also answer -1.
    EXPECT_EQ (editor->getControlParameterIndex (stranger), -1);
}

TEST_F (EditorTest, ControlsShowTheParametersAndFollowTheHost)
{
    // Defaults: Power On and Phase In draw the lower frame of the inverted switches.
    EXPECT_EQ (toggle (Index::power).currentFrame(), 1);
    EXPECT_EQ (toggle (Index::micLine).currentFrame(), 1);
    EXPECT_EQ (knob (Index::bass).currentFrame(), 50);
    // Bass starts at its middle frame and mix at its last.
    EXPECT_EQ (knob (Index::mix).currentFrame(), 100);

    const struct
    {
        int index;
        float plain;
        int frame;
    } changes[] = {
        { Index::tube, 2.0f, 2 },   { Index::tube, 1.0f, 1 }, { Index::bias, 0.0f, 0 }, { Index::bias, 1.0f, 1 },
        { Index::power, 0.0f, 0 },  { Index::phase, 0.0f, 0 }, { Index::bass, 0.73f, 73 }, { Index::input, 0.999f, 99 },
        { Index::output, 1.0f, 100 },
    };
    for (const auto& c : changes)
    {
        // The control must follow a parameter changed from outside the editor, as a host would
        // change it.
        setPlain (*processor, c.index, c.plain);
        auto* control = editor->findChildWithID (processor->parameterIds[(size_t) c.index]);
        // Picks the accessor by type, since toggle() and knob() dereference a cast that is null
        // for the other type; bass 0.73 shows frame 73 and input 0.999 shows 99 by truncation.
        const auto frame = dynamic_cast<QMX::Toggle*> (control) != nullptr ? toggle (c.index).currentFrame() : knob (c.index).currentFrame();
        EXPECT_EQ (frame, c.frame) << c.index << " at " << c.plain;
    }
}

TEST_F (EditorTest, ASwitchClickIsOneCompleteChange)
{
    struct GestureCounter final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changes.push_back (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins.push_back (index); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends.push_back (index); }
        std::vector<int> changes, begins, ends;
    } host;
    // Records every gesture begin, change and gesture end the processor reports while the click
    // runs.
    processor->addListener (&host);

    click (toggle (Index::micLine));

    // The listener is removed before `host` goes out of scope.
    processor->removeListener (&host);
    // One click gives exactly one begin, one change and one end, all for micLine, flipping it from
    // its default lower frame to frame 0.
    const std::vector<int> once { Index::micLine };
    EXPECT_EQ (host.begins, once);
    EXPECT_EQ (host.changes, once);
    EXPECT_EQ (host.ends, once);
    EXPECT_EQ (plainValue (*processor, Index::micLine), 0.0f);
    EXPECT_EQ (toggle (Index::micLine).currentFrame(), 0);
}

TEST_F (EditorTest, RightDraggingOneGainKnobMovesTheOtherTheOppositeWay)
{
    const struct
    {
        int dragged, other;
        juce::ModifierKeys::Flags button;
        float draggedTo, otherTo;
    } cases[] = {
        { Index::input, Index::output, juce::ModifierKeys::rightButtonModifier, 0.7f, 0.3f },
        { Index::output, Index::input, juce::ModifierKeys::rightButtonModifier, 0.7f, 0.3f },
        { Index::input, Index::output, juce::ModifierKeys::leftButtonModifier, 0.7f, 0.5f },
        { Index::bass, Index::output, juce::ModifierKeys::rightButtonModifier, 0.7f, 0.5f },
    };

    // Right-dragging input or output by 0.2 of its range moves the partner from 0.5 to 0.3; a left
    // drag leaves the partner at 0.5, as does right-dragging an unlinked knob such as bass.
    for (const auto& c : cases)
    {
        // The old editor goes before the processor it was built on is replaced.
        editor.reset();
        processor = makeProcessor();
        editor = std::make_unique<QMX::Varnel12Editor> (*processor);
        auto& dragged = knob (c.dragged);
        // 0.2 of the range, whatever the knob's drag distance.
        const auto pixels = 0.2f * (float) dragged.getMouseDragSensitivity();

        dragBy (dragged, c.button, 0.0f, -pixels);

        EXPECT_NEAR (plainValue (*processor, c.dragged), c.draggedTo, 1.0e-4) << c.dragged;
        EXPECT_NEAR (plainValue (*processor, c.other), c.otherTo, 1.0e-4) << c.dragged;
        // The link is switched off again once each drag ends.
        EXPECT_FALSE (processor->inputOutputLink->enabled) << c.dragged;
    }
}

TEST_F (EditorTest, ARightClickWithoutMovementChangesNothing)
{
    // A right press and release with no movement must leave every parameter at its default.
    dragBy (knob (Index::output), juce::ModifierKeys::rightButtonModifier, 0.0f, 0.0f);
    for (int index = 0; index < Index::numParameterIndices; ++index)
        EXPECT_EQ (processor->parameterAt (index).getValue(), processor->parameterAt (index).getDefaultValue()) << index;
}

TEST_F (EditorTest, ClosingMidGestureReleasesTheLink)
{
    auto& input = knob (Index::input);
    const auto centre = input.getLocalBounds().getCentre().toFloat();
    // Only mouseDown is sent, leaving the right-button gesture open with the link switched on.
    input.mouseDown (mouseEventAt (input, centre, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), centre));
    EXPECT_TRUE (processor->inputOutputLink->enabled);

    editor.reset();
    // Destroying the editor mid-gesture must switch the link off.
    EXPECT_FALSE (processor->inputOutputLink->enabled);
}

TEST_F (EditorTest, ClosingLeavesNoListenerOnTheParameters)
{
    editor.reset();
    std::vector<int> before;
    // Counts each parameter's listeners while no editor exists.
    for (int index = 0; index < Index::numParameterIndices; ++index)
        before.push_back (listenerCount (processor->parameterAt (index)));

    editor = std::make_unique<QMX::Varnel12Editor> (*processor);
    for (int index = 0; index < Index::numParameterIndices; ++index)
        EXPECT_EQ (listenerCount (processor->parameterAt (index)), before[(size_t) index] + 1) << index;

    editor.reset();
    EXPECT_EQ (processor->getActiveEditor(), nullptr);
    // Destroying the editor clears the processor's active editor and removes every listener it
    // added.
    for (int index = 0; index < Index::numParameterIndices; ++index)
        EXPECT_EQ (listenerCount (processor->parameterAt (index)), before[(size_t) index]) << index;
}

TEST (Editor, FeedsItsMeterEvery41MillisecondsOnceOneIsRegistered)
{
    auto processor = makeProcessor();
    auto dsp = std::make_unique<FixedMeterDsp>();
    // A reference to the dsp is kept so its meter value can be set after ownership moves into the
    // processor.
    auto& engine = *dsp;
    processor->dsp = std::move (dsp);

    QMX::BaseEditor bare (*processor);
    // An editor without meters runs no timer; registering the first one starts it at 41 ms.
    EXPECT_FALSE (bare.isTimerRunning());

    auto* meter = new QMX::ImageMeter ("VUNeedle_png", 101, { 997, 100, 123, 78 }, false);
    // Registers the meter under index 0, which timerCallback reads from the dsp.
    bare.addMeter (meter, 0);
    EXPECT_EQ (bare.getTimerInterval(), 41);

    engine.meterValue = 0.42;
    // Calling the callback directly stands in for the timer firing; the dsp's 0.42 shows as frame
    // 42.
    bare.timerCallback();
    EXPECT_EQ (meter->currentFrame(), 42);
}

TEST_F (EditorTest, TheAboutAreaOpensThePanelAndAClickOnThePictureClosesIt)
{
    auto& about = editor->about;
    EXPECT_EQ (about.versionLabel.getText(), "VERSION 3.0.0 BUILD 336");
    EXPECT_EQ (about.versionLabel.getPosition(), juce::Point<int> (1140, 15));
    EXPECT_EQ (about.versionLabel.getHeight(), 14);
    EXPECT_EQ (about.getName(), "About");
    EXPECT_EQ (about.picture.getName(), "AboutBackground");

    editor->setVisible (true);
    click (editor->aboutButton);
    // A click on the About area raises the panel to the top of the child order.
    EXPECT_EQ (editor->getIndexOfChildComponent (&about), editor->getNumChildComponents() - 1);
    // The panel leaves the bottom bar uncovered and usable.
    EXPECT_EQ (editor->getComponentAt (20, 365), &editor->bannerButton);
    EXPECT_EQ (editor->getComponentAt (1240, 365), &editor->settingsButton);

    const auto inside = juce::Point<float> (400.0f, 200.0f);
    // A mouseUp on the panel, positioned via the picture, sends the panel back to index 0 behind
    // everything.
    about.mouseUp (mouseEventAt (about.picture, inside, {}, inside));
    EXPECT_EQ (editor->getIndexOfChildComponent (&about), 0);
}
