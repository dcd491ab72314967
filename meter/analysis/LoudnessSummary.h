#pragma once

#include "meter/analysis/FileReadouts.h"

#include <string>

// The one-line summary a renamed normalised file carries, from the verified measurement:
// "Integrated -23.0 LUFS, True Peak -1.0 dB, Channel STEREO"; with the dialogue readouts
// "Integrated DIAL ..." of the dialogue-gated loudness; "Multi-Mono" instead of the channel text
// for a multi-mono input.
std::string MakeLoudnessSummary(const FileReadouts& readouts, bool lkfsUnit, bool dialogue,
                                const std::string& layoutName, bool multiMono);
