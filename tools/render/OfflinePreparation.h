#pragma once

#include "PluginSettings.h"

namespace varnel12render
{
// Prepares a processor the way a host does before an offline render: the channel layout, the
// rate, one block (the settings reach a running instance, as in a host that has played
// before they change), the settings, then silence while the engine settles.
void prepareOffline (QMX::BaseProcessor& processor, const PluginSettings& settings, double sampleRate, int numChannels, int blockSize);

// The engine starts every preparation muted behind an armed tube switch and fades in, and
// settings that change the tube arm another one: this much silence lets all of that settle.
inline constexpr double preRollSeconds = 2.0;
} // namespace varnel12render
