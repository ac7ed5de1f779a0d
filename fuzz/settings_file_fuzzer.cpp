// Any bytes as the user settings file.
#include "qmx_settings_file.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size <= QMX::SettingsFile::maxSize)
        QMX::SettingsFile::readStrings (std::string_view (reinterpret_cast<const char*> (data), size));
    return 0;
}
