// The names this release goes by, shared by the About panel, the information box and the
// preset export.
#pragma once

namespace QMX::Release
{
constexpr const char* name = JucePlugin_Name;
constexpr const char* version = JucePlugin_VersionString;
constexpr const char* build = QMX_BUILD_NUMBER;
} // namespace QMX::Release
