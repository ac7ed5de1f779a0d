// Renders the editor to PNG files, as it looks at 100 % size:
//   varnel12_snapshot <folder>
// writes varnel12.png (a new instance), varnel12-driven.png (other settings, needle up),
// varnel12-menu.png (the menu open, with its GUI Size submenu beside it) and
// varnel12-about.png (the About panel open).
#include "Varnel12Editor.h"

#include <iostream>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
bool writeSnapshot (juce::Component& editor, const juce::File& file)
{
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    juce::MemoryOutputStream stream;
    return juce::PNGImageFormat().writeImageToStream (image, stream)
        && file.replaceWithData (stream.getData(), stream.getDataSize());
}

// Opens the menu inside the editor, so that the editor's snapshot shows it: the menu above its
// button, the GUI Size submenu to its left, where the user would find it.
void openMenuInside (QMX::BaseEditor& editor)
{
    auto menu = editor.menu.createPopupMenu();
    const auto button = editor.settingsButton.getBounds();
    menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (&editor).withTargetScreenArea (button));

    for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
        if (item.getItem().text == "GUI Size")
            item.getItem().subMenu->showMenuAsync (juce::PopupMenu::Options()
                                                       .withParentComponent (&editor)
                                                       .withTargetScreenArea ({ button.getX() - 300, button.getY() - 155, 1, 1 }));
}

} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: varnel12_snapshot <folder>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    if (! folder.createDirectory())
        return 1;

    std::unique_ptr<QMX::Varnel12Processor> processor (dynamic_cast<QMX::Varnel12Processor*> (createPluginFilter()));
    bool written = false;
    {
        QMX::Varnel12Editor editor (*processor);
        written = writeSnapshot (editor, folder.getChildFile ("varnel12.png"));

        // Normalised values by parameter index: Phase Out, Mic, Tube C, Low bias and the knobs.
        const float driven[] = { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.8f, 0.7f, 0.35f, 0.62f, 0.78f, 0.3f };
        for (int index = 0; index < (int) std::size (driven); ++index)
            processor->setParameterValue (index, driven[(size_t) index]);
        // A reading just below 0 VU, where a well-driven signal sits.
        editor.meters[0]->setValue (0.66);

        written = written && writeSnapshot (editor, folder.getChildFile ("varnel12-driven.png"));

        editor.about.open();
        written = written && writeSnapshot (editor, folder.getChildFile ("varnel12-about.png"));
        editor.about.toBack();

        openMenuInside (editor);
        written = written && writeSnapshot (editor, folder.getChildFile ("varnel12-menu.png"));
        juce::PopupMenu::dismissAllActiveMenus();
    }

    if (! written)
    {
        std::cerr << "varnel12_snapshot: cannot write to " << folder.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
