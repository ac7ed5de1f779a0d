// Every page of the maker's web site that the editor opens, in one place.
#pragma once

#include <juce_core/juce_core.h>

namespace QMX::Links
{
constexpr const char* home = JucePlugin_ManufacturerWebsite;

// The user's products and their updates; the plug-in only opens the page, it checks nothing.
inline juce::String updates()
{
    return juce::String (home) + "/account/products";
}

// The manual of the product named `productName`, for machines where it is not installed.
inline juce::String manual (const juce::String& productName)
{
    return juce::String (home) + "/files/content/products/" + productName.toLowerCase() + "/Quillmarsh_" + productName
         + "_Manual.pdf";
}
} // namespace QMX::Links
