// The pop-up menu and the user settings it keeps in the maker's shared settings file.
#include "gui_helpers.h"

#include "../plugin/recording_dsp.h"

#include <gtest/gtest.h>

namespace
{
using QMX::MenuChoice;

// Holds the three menu settings together, so that one EXPECT_EQ compares all of them and prints
// all three on failure.
struct Choices
{
    MenuChoice mode, sensitivity, size;

    // EXPECT_EQ needs this to compare two snapshots; all three members must match.
    bool operator== (const Choices& other) const
    {
        return mode == other.mode && sensitivity == other.sensitivity && size == other.size;
    }
};

// gtest uses this to print a Choices in failure messages, as the three numeric choice ids joined
// by slashes.
std::ostream& operator<< (std::ostream& out, const Choices& choices)
{
    return out << (int) choices.mode << "/" << (int) choices.sensitivity << "/" << (int) choices.size;
}

// These are what a fresh editor shows when there is no settings file, as the first test checks.
constexpr Choices defaults { MenuChoice::linear, MenuChoice::normal, MenuChoice::m };

// The file as the framework's JSON writer lays out the three members.
juce::String settingsText (const char* mode, const char* sensitivity, const char* size)
{
    // Matches the saved file byte for byte: CRLF line ends, a two-space indent and the members in
    // this fixed order, so tests can compare whole files.
    return juce::String ("{\r\n  \"knob_mode\": \"") + mode + "\",\r\n  \"knob_sensitivity\": \"" + sensitivity
         + "\",\r\n  \"gui_size\": \"" + size + "\"\r\n}";
}

// One line per item: submenus indented below their title, ticked items marked with "*".
void describe (const juce::PopupMenu& menu, const std::string& indent, std::vector<std::string>& lines)
{
    // The iterator visits one level only; submenu items are reached through the recursive call
    // below.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Separators have neither text nor id, so they appear only as "---".
        if (item.isSeparator)
        {
            lines.push_back (indent + "---");
            continue;
        }
        // Every item is expected to be enabled, and a failure names the item's text.
        EXPECT_TRUE (item.isEnabled) << item.text;
        auto line = indent + item.text.toStdString();
        // Submenu titles get only their text, while leaf items add their id and a tick mark, e.g.
        // "  Circular 2 *".
        if (item.subMenu == nullptr)
            line += " " + std::to_string (item.itemID) + (item.isTicked ? " *" : "");
        lines.push_back (line);
        // Each level of nesting adds two spaces of indent.
        if (item.subMenu != nullptr)
            describe (*item.subMenu, indent + "  ", lines);
    }
}

// Each test gets its own scratch folder for the settings file, and a fresh processor and editor.
struct MenuTest : testing::Test
{
    // Declared first, so the folder exists before settingsFile is computed from it and is deleted
    // only after the editor and processor are gone.
    ScratchFolder scratch;
    // The file sits in a maker subfolder, so tests can tell whether a save created that subfolder.
    juce::File settingsFile = scratch.folder.getChildFile ("Quillmarsh").getChildFile ("settings.json");
    std::unique_ptr<QMX::Varnel12Processor> processor = makeProcessor();
    std::unique_ptr<QMX::Varnel12Editor> editor = std::make_unique<QMX::Varnel12Editor> (*processor);
    // Refers into the editor and stays valid only while editor, a member declared above, lives.
    QMX::Menu& menu = editor->menu;

    // The path is set only after the editor has opened, and that opening read settings from the
    // empty private home, so every test starts from the defaults.
    MenuTest() { menu.settingsPath = settingsFile.getFullPathName(); }
    // Size choices change the desktop's global scale, which is process-wide, so it is reset to
    // keep later tests from starting scaled.
    ~MenuTest() override { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }

    Choices current() const { return { menu.knobMode, menu.knobSensitivity, menu.uiSize }; }

    // Calls the setters directly rather than menuItemChosen; the first test shows this writes no
    // file.
    void apply (const Choices& choices)
    {
        menu.setKnobMode (choices.mode);
        menu.setKnobSensitivity (choices.sensitivity);
        menu.setUiSize (choices.size);
    }

    // A fatal ASSERT in this helper returns only from the helper, so the caller's later EXPECTs
    // still run if the write fails.
    void loadFrom (const juce::String& text)
    {
        // Creates the maker subfolder so the file can be written into it.
        settingsFile.getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        menu.loadSettings();
    }

    // Every knob shows the style and drag distance, and the desktop the scale, of `choices`.
    void expectApplied (juce::Slider::SliderStyle style, int dragDistance, float scale, const std::string& context)
    {
        // A failure names the knob by its component id and the step's context.
        for (auto* knob : editor->knobs)
        {
            EXPECT_EQ (knob->getSliderStyle(), style) << context << " " << knob->getComponentID();
            EXPECT_EQ (knob->getMouseDragSensitivity(), dragDistance) << context << " " << knob->getComponentID();
        }
        EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), scale) << context;
    }
};
} // namespace

// The second half checks that loading without a file resets the settings rather than keeping them.
TEST_F (MenuTest, WithoutASettingsFileTheDefaultsApplyAndNothingIsWritten)
{
    // The editor itself opened on an empty home folder.
    EXPECT_EQ (current(), defaults);

    // Non-default choices first, so a load that merely kept the current values would fail the next
    // check.
    apply ({ MenuChoice::circular, MenuChoice::low, MenuChoice::xxl });
    menu.loadSettings();
    EXPECT_EQ (current(), defaults);
    // The defaults mean the linear mode's RotaryHorizontalVerticalDrag style, a drag distance of
    // 215 and a scale of 1.
    expectApplied (juce::Slider::RotaryHorizontalVerticalDrag, 215, 1.0f, "defaults");
    // Neither the setters nor the load created the maker folder.
    EXPECT_FALSE (settingsFile.getParentDirectory().exists());
}

// The steps build on each other: a row changes one setting and the others keep what earlier rows
// chose.
TEST_F (MenuTest, EachChoiceAppliesToEveryKnobAndSavesAllThreeSettings)
{
    // Per the rows, sensitivity sets the drag distance (normal 215, medium 290, low 370), size
    // sets the scale (xs 0.8 up to xxl 2), and mode picks Rotary for circular or
    // RotaryHorizontalVerticalDrag for linear; e.g. after low, choosing xxl keeps 370 and sets 2.
    const struct
    {
        MenuChoice id;
        juce::Slider::SliderStyle style;
        int dragDistance;
        float scale;
        juce::String file;
    } steps[] = {
        { MenuChoice::circular, juce::Slider::Rotary, 215, 1.0f, settingsText ("circular", "normal", "m") },
        { MenuChoice::low, juce::Slider::Rotary, 370, 1.0f, settingsText ("circular", "low", "m") },
        { MenuChoice::xxl, juce::Slider::Rotary, 370, 2.0f, settingsText ("circular", "low", "xxl") },
        { MenuChoice::linear, juce::Slider::RotaryHorizontalVerticalDrag, 370, 2.0f, settingsText ("linear", "low", "xxl") },
        { MenuChoice::medium, juce::Slider::RotaryHorizontalVerticalDrag, 290, 2.0f, settingsText ("linear", "medium", "xxl") },
        { MenuChoice::xs, juce::Slider::RotaryHorizontalVerticalDrag, 290, 0.8f, settingsText ("linear", "medium", "xs") },
        { MenuChoice::s, juce::Slider::RotaryHorizontalVerticalDrag, 290, 0.9f, settingsText ("linear", "medium", "s") },
        { MenuChoice::l, juce::Slider::RotaryHorizontalVerticalDrag, 290, 1.1f, settingsText ("linear", "medium", "l") },
        { MenuChoice::xl, juce::Slider::RotaryHorizontalVerticalDrag, 290, 1.5f, settingsText ("linear", "medium", "xl") },
        // Choosing what is already ticked applies and saves it again.
        { MenuChoice::xl, juce::Slider::RotaryHorizontalVerticalDrag, 290, 1.5f, settingsText ("linear", "medium", "xl") },
        { MenuChoice::normal, juce::Slider::RotaryHorizontalVerticalDrag, 215, 1.5f, settingsText ("linear", "normal", "xl") },
        { MenuChoice::m, juce::Slider::RotaryHorizontalVerticalDrag, 215, 1.0f, settingsText ("linear", "normal", "m") },
    };

    for (const auto& step : steps)
    {
        // Failure messages carry the numeric id of the chosen item.
        const auto context = std::to_string ((int) step.id);
        // Deleting the file first proves that every choice writes it anew, the repeated xl row
        // included.
        settingsFile.deleteFile();
        menu.menuItemChosen ((int) step.id);
        expectApplied (step.style, step.dragDistance, step.scale, context);
        EXPECT_EQ (settingsFile.loadFileAsString(), step.file) << context;
    }

    // The write leaves nothing else behind in the shared folder.
    EXPECT_EQ (settingsFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // Hidden files are listed separately: no dot-named file, such as a temporary file from the
    // write, may remain.
    EXPECT_EQ (settingsFile.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, ".*").size(), 0);
}

// Switching modes restyles the rotary knobs but leaves a knob set to a vertical fader as it is.
TEST_F (MenuTest, AVerticalFaderKeepsItsStyleInEitherKnobMode)
{
    auto& fader = *editor->knobs[0];
    // The test turns knob 0 into a fader itself; the editor does not build it that way.
    fader.setSliderStyle (juce::Slider::LinearVertical);
    for (const auto mode : { MenuChoice::circular, MenuChoice::linear })
    {
        menu.setKnobMode (mode);
        EXPECT_EQ (fader.getSliderStyle(), juce::Slider::LinearVertical) << (int) mode;
        // Knob 1 does change style, so the loop really applied each mode.
        EXPECT_NE (editor->knobs[1]->getSliderStyle(), juce::Slider::LinearVertical) << (int) mode;
    }
}

// A member counts only if it is a string with an exact lower-case value; any member missing or
// rejected takes its default, even when the value before was different.
TEST_F (MenuTest, LoadsOnlyExactLowerCaseValuesFromAJsonObject)
{
    // Every member differs from the defaults, so each case is tried from two distinct states.
    constexpr Choices tuned { MenuChoice::circular, MenuChoice::low, MenuChoice::xxl };
    const struct
    {
        const char* name;
        juce::String text;
        Choices expected;
    } cases[] = {
        { "all three", R"({"knob_mode": "circular", "knob_sensitivity": "low", "gui_size": "xxl"})", tuned },
        { "others", R"({"knob_mode": "linear", "knob_sensitivity": "medium", "gui_size": "xs"})",
          { MenuChoice::linear, MenuChoice::medium, MenuChoice::xs } },
        { "one member", R"({"gui_size": "l"})", { MenuChoice::linear, MenuChoice::normal, MenuChoice::l } },
        { "text after the object", "\n  {\"knob_mode\": \"circular\"} and then some", { MenuChoice::circular, MenuChoice::normal, MenuChoice::m } },
        { "capitals", R"({"knob_mode": "Circular", "knob_sensitivity": "LOW", "gui_size": "XL"})", defaults },
        { "numbers", R"({"knob_mode": 2, "knob_sensitivity": 5, "gui_size": 1.5})", defaults },
        { "null members", R"({"knob_mode": null, "knob_sensitivity": null, "gui_size": null})", defaults },
        { "nested values", R"({"knob_mode": ["circular"], "knob_sensitivity": {"low": true}, "gui_size": "xxl "})", defaults },
        { "an array", R"(["circular", "low", "xxl"])", defaults },
        { "null", "null", defaults },
        { "empty", "", defaults },
        { "blank", " \r\n\t ", defaults },
        { "unfinished", R"({"knob_mode": "circular", "knob_sensitivity": "low")", defaults },
        { "not JSON", "knob_mode = circular", defaults },
        { "deeply nested", juce::String::repeatedString ("[", 30000), defaults },
        { "oversized", "{\"knob_mode\": \"circular\", \"pad\": \"" + juce::String::repeatedString (" ", 70000) + "\"}", defaults },
        // These overflowed the framework's parser: its stack, past a guard that counted only
        // double-quoted strings, and its integers.
        { "single-quoted deep nesting", "['\"'," + juce::String::repeatedString ("[", 32000) + juce::String::repeatedString ("]", 32001), defaults },
        { "deep nesting in an object", "{\"knob_mode\": \"circular\", \"x\": ['\"', " + juce::String::repeatedString ("[", 32000) + juce::String::repeatedString ("]", 32001) + "}", defaults },
        { "huge integer", R"({"gui_size": 99999999999999999999})", defaults },
        { "huge numbers beside a setting", R"({"knob_mode": "circular", "a": -99999999999999999999e99999999999, "b": 1.5e-99999999999})",
          { MenuChoice::circular, MenuChoice::normal, MenuChoice::m } },
        { "single-quoted value", R"({"knob_mode": 'circular', "gui_size": "xl",})", { MenuChoice::circular, MenuChoice::normal, MenuChoice::xl } },
        { "escapes", R"({"knob\u005fmode": "circ\u0075lar", "gui_size": "x\l"})", { MenuChoice::circular, MenuChoice::normal, MenuChoice::xl } },
        { "byte order mark", juce::String::fromUTF8 ("\xef\xbb\xbf{\"knob_sensitivity\": \"low\"}"), { MenuChoice::linear, MenuChoice::low, MenuChoice::m } },
        { "a later member wins", R"({"knob_mode": "circular", "knob_mode": 1})", defaults },
        { "nesting within the limit", R"({"a": [[{"b": ['x', true, false, null, -0.5e3]}]], "knob_mode": "circular"})",
          { MenuChoice::circular, MenuChoice::normal, MenuChoice::m } },
        { "brackets in text", R"({"knob_mode": "circular", "note": "[[[[{{{{\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})",
          { MenuChoice::circular, MenuChoice::normal, MenuChoice::m } },
    };

    // From either end, so that a case cannot pass by leaving the settings as they were.
    for (const auto& before : { defaults, tuned })
        for (const auto& entry : cases)
        {
            // Resets the starting state before each case, so no case depends on the one before it.
            apply (before);
            loadFrom (entry.text);
            // The message names the case and the starting choices.
            EXPECT_EQ (current(), entry.expected) << entry.name << " after " << before;
        }

    // Loading never writes.
    EXPECT_TRUE (settingsFile.loadFileAsString().startsWith (R"({"knob_mode": "circular", "note")"));
}

// A member the menu does not know survives loading, because loading leaves the file alone, but the
// next save keeps only the three known members.
TEST_F (MenuTest, AMemberOfSomeoneElseLastsUntilTheNextSave)
{
    const juce::String text (R"({"knob_mode": "circular", "theme": "dark", "gui_size": "s"})");
    loadFrom (text);
    // Loading left the text exactly as written, unknown theme member included.
    EXPECT_EQ (settingsFile.loadFileAsString(), text);

    menu.menuItemChosen ((int) MenuChoice::low);
    // The theme member is dropped, while the loaded circular mode and size s are saved along with
    // the new low.
    EXPECT_EQ (settingsFile.loadFileAsString(), settingsText ("circular", "low", "s"));
}

// A folder, or a file, in the place of the expected path does not make the menu fail.
TEST_F (MenuTest, SurvivesWhatStandsInTheWayOfTheFile)
{
    // A folder where the file belongs: the defaults, and a save that leaves the folder and its
    // content alone.
    const auto keep = settingsFile.getChildFile ("keep.txt");
    // A directory now stands at the settings file's path, so the load has no file to read.
    ASSERT_TRUE (settingsFile.createDirectory());
    ASSERT_TRUE (keep.replaceWithText ("mine"));
    apply ({ MenuChoice::circular, MenuChoice::low, MenuChoice::xxl });
    // The settings go back to the defaults, just as when no file is there.
    menu.loadSettings();
    EXPECT_EQ (current(), defaults);
    // The choice still applies in memory even though the save cannot replace the directory.
    menu.menuItemChosen ((int) MenuChoice::circular);
    EXPECT_EQ (menu.knobMode, MenuChoice::circular);
    EXPECT_TRUE (settingsFile.isDirectory());
    EXPECT_EQ (keep.loadFileAsString(), "mine");
    // Only the directory is left in the maker folder, with no file written beside it.
    EXPECT_EQ (settingsFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // A file where the maker's folder belongs is replaced by the folder.
    ASSERT_TRUE (settingsFile.getParentDirectory().deleteRecursively());
    // A plain file now stands at the maker folder's path.
    ASSERT_TRUE (settingsFile.getParentDirectory().replaceWithText ("stray"));
    menu.menuItemChosen ((int) MenuChoice::medium);
    // The save has replaced the stray file with a folder holding a fresh settings file.
    EXPECT_EQ (settingsFile.loadFileAsString(), settingsText ("circular", "medium", "m"));
}

// A save that fails part way must not truncate or replace the file that is already there.
TEST_F (MenuTest, AFailedWriteLeavesThePreviousSettingsFileIntact)
{
    menu.menuItemChosen ((int) MenuChoice::circular);
    const auto before = settingsFile.loadFileAsString();
    ASSERT_EQ (before, settingsText ("circular", "normal", "m"));

    {
        // 20 bytes is smaller than any settings text written by settingsText, so the new write
        // cannot finish; the limit ends with this block, before the checks read files.
        const ScopedFileSizeLimit nearlyFull (20);
        menu.menuItemChosen ((int) MenuChoice::linear);
    }

    // The choice took effect; the file and its folder are as they were.
    EXPECT_EQ (editor->knobs[0]->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (settingsFile.loadFileAsString(), before);
    // The only file in the folder is the old settings file, with no partial file left beside it.
    EXPECT_EQ (settingsFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (MenuTest, ListsItsEntriesWithTheCurrentChoicesTicked)
{
    // One choice in each group, so each group should show exactly one tick.
    apply ({ MenuChoice::circular, MenuChoice::medium, MenuChoice::xl });

    std::vector<std::string> lines;
    describe (menu.createPopupMenu(), "", lines);
    // Each leaf line is its text, its item id and "*" if ticked; each submenu's items are indented
    // by two spaces below its title.
    const std::vector<std::string> expected {
        "Knob Mode",
        "  Linear 1",
        "  Circular 2 *",
        "Knob Sensitivity",
        "  Normal 3",
        "  Medium 4 *",
        "  Low 5",
        "GUI Size",
        "  XS (80%) 6",
        "  S (90%) 7",
        "  M (100%) 8",
        "  L (110%) 9",
        "  XL (150%) 10 *",
        "  XXL (200%) 11",
        "---",
        "Check for Updates... 12",
        "Open Manual... 13",
        "About... 14",
        "---",
        "Plugin/DAW Info... 15",
        "Save Preset... 16",
    };
    // Comparing whole vectors prints every line that differs.
    EXPECT_EQ (lines, expected);
}

// 0 is the result a dismissed pop-up menu reports; the other ids lie outside the menu's range.
TEST_F (MenuTest, DismissingTheMenuOrAnUnknownIdChangesNothing)
{
    for (const int id : { 0, -1, 17, 1000 })
    {
        menu.menuItemChosen (id);
        EXPECT_EQ (current(), defaults) << id;
        // The about panel stays at the back, at index 0, so About was not triggered.
        EXPECT_EQ (editor->getIndexOfChildComponent (&editor->about), 0) << id;
    }
    // Nothing was saved, because the maker folder was never created.
    EXPECT_FALSE (settingsFile.getParentDirectory().exists());
    // No message box or menu was left open.
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (MenuTest, OpensFromTheMenuButtonAndARightButtonReleaseOnly)
{
    // The editor must be visible for a menu to open as a modal component.
    editor->setVisible (true);
    const auto at = juce::Point<float> (600.0f, 320.0f);
    // Only the menu button and a right-button release open the menu; a left release opens nothing,
    // with or without ctrl held.
    const struct
    {
        const char* name;
        std::function<void()> action;
        bool opens;
    } cases[] = {
        { "menu button", [this] { click (editor->settingsButton); }, true },
        { "right release on the faceplate",
          [&] { editor->mouseUp (mouseEventAt (editor->background, at, juce::ModifierKeys::rightButtonModifier, at)); }, true },
        { "left release", [&] { editor->mouseUp (mouseEventAt (editor->background, at, juce::ModifierKeys::leftButtonModifier, at)); }, false },
        { "control-click",
          [&] { editor->mouseUp (mouseEventAt (editor->background, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier), at)); },
          false },
    };

    // An open menu is modal until it is dismissed.
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (const auto& entry : cases)
    {
        entry.action();
        // An open menu counts as exactly one modal component.
        EXPECT_EQ (modal.getNumModalComponents(), entry.opens ? 1 : 0) << entry.name;
        // Closes the menu so the next case starts with none open.
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_EQ (modal.getNumModalComponents(), 0) << entry.name;
    }
}

TEST_F (MenuTest, AboutBringsThePanelToTheFrontAndKeepsItThere)
{
    editor->setVisible (true);
    // JUCE paints the last child on top, so the front is the last index.
    const auto front = editor->getNumChildComponents() - 1;
    // Choosing About twice must keep the panel in front rather than toggling it.
    for (int i = 0; i < 2; ++i)
    {
        menu.menuItemChosen ((int) MenuChoice::about);
        EXPECT_EQ (editor->getIndexOfChildComponent (&editor->about), front) << i;
    }
    // Even with the panel in front, the point still finds the menu button, so the menu stays
    // reachable.
    EXPECT_EQ (editor->getComponentAt (1240, 365), &editor->settingsButton);

    const auto inside = juce::Point<float> (400.0f, 200.0f);
    // A release inside the picture with no button held sends the panel back to index 0.
    editor->about.mouseUp (mouseEventAt (editor->about.picture, inside, {}, inside));
    EXPECT_EQ (editor->getIndexOfChildComponent (&editor->about), 0);
}

TEST_F (MenuTest, PluginInfoShowsAMessageBoxWithOneButton)
{
    editor->setVisible (true);
    // The editor must be visible for the box to become the modal component.
    menu.menuItemChosen ((int) MenuChoice::pluginInfo);

    // The cast gives null if the modal component is anything other than an alert window.
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Varnel-12");
    EXPECT_EQ (box->getNumButtons(), 1);
    // Cancelling closes the box so that it is not left open for later tests.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
}
