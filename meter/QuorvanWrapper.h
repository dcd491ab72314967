#pragma once

// Quorvan_Meter derives from the wrapper of the program it is compiled into. Each
// program's build sets one QV_WRAPPER_* definition; its branch below names the wrapper
// class (QuorvanWrapper), the argument that the wrapper's constructor takes
// (QuorvanInstanceInfo, passed on unchanged) and whether the build is the command-line
// analyser (kQuorvanCommandLineBuild), which differs from the others in a few defaults, and the
// build's word in the news request (kQuorvanBuildWord).

#if defined(QV_WRAPPER_CMD)

#include "WDL/IPlug/IPlugCMD.h"

using QuorvanWrapper = IPlugCMD;
using QuorvanInstanceInfo = IPlugConfig;
inline constexpr bool kQuorvanCommandLineBuild = true;
inline constexpr const char* kQuorvanBuildWord = "cmd";

#elif defined(QV_WRAPPER_VST3)

#include "vst3/IPlugVST3.h"

using QuorvanWrapper = IPlugVST3;
using QuorvanInstanceInfo = IPlugConfig; // the wrapper sets its API kind (kApiVst3)
inline constexpr bool kQuorvanCommandLineBuild = false;
inline constexpr const char* kQuorvanBuildWord = "vst3";

#else
#error "Quorvan_Meter needs a wrapper: define QV_WRAPPER_CMD (or another program's QV_WRAPPER_*)"
#endif
