#pragma once

// Quorvan_Meter derives from the wrapper of the program it is compiled into. Each
// program's build sets one QV_WRAPPER_* definition; its branch below names the wrapper
// class (QuorvanWrapper), the argument that the wrapper's constructor takes
// (QuorvanInstanceInfo, passed on unchanged) and whether the build is the command-line
// analyser (kQuorvanCommandLineBuild), which differs from the others in a few defaults.

#if defined(QV_WRAPPER_CMD)

#include "WDL/IPlug/IPlugCMD.h"

using QuorvanWrapper = IPlugCMD;
using QuorvanInstanceInfo = IPlugConfig;
inline constexpr bool kQuorvanCommandLineBuild = true;

#else
#error "Quorvan_Meter needs a wrapper: define QV_WRAPPER_CMD (or another program's QV_WRAPPER_*)"
#endif
