#pragma once
// A stereo programme for the plug-in: a 997 Hz sine at -20 dBFS in blocks, so a state holds a
// measurement.

#include "tests/vst3/support_vst3_host.h"

inline constexpr double kProgrammeRate = 48000.0;
inline constexpr int kProgrammeBlock = 512;

// Negotiates stereo and starts processing at kProgrammeRate.
bool StartStereo(PluginInstance& plugin, bool doubles, int maxBlock = kProgrammeBlock);
// Feeds the programme's next blocks; returns false when an output differs from its input.
bool FeedProgramme(PluginInstance& plugin, double seconds, bool doubles, long& frameCounter);
