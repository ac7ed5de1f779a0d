// The Varnel-12 front panel: three switches, eight knobs and the VU meter on the faceplate,
// and the right-button gesture that links Input and Output.
#pragma once

#include "Varnel12Processor.h"

#include <qmx_base_editor.h>

namespace QMX
{
class Varnel12Editor final : public BaseEditor
{
public:
    explicit Varnel12Editor (Varnel12Processor& owner);
    // Releases the Input/Output link in case the window closes while the right button is held.
    ~Varnel12Editor() override;

private:
    Varnel12Processor& product();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Varnel12Editor)
};
} // namespace QMX
