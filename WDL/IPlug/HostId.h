#pragma once
// Host identification by the host's name.

#include <cstdint>

// Host ids as the entry layers store them; 6, 10, 11 and 19 are never produced.
enum HostId : int32_t
{
  kHostUninit = -1,
  kHostUnknown = 0,
  kHostReaper = 1,
  kHostProTools = 2,
  kHostCubase = 3,
  kHostNuendo = 4,
  kHostSonar = 5,
  kHostFL = 7,
  kHostSamplitude = 8,
  kHostAbletonLive = 9,
  kHostMelodyneStudio = 12,
  kHostVSTScanner = 13,
  kHostAULab = 14,
  kHostForte = 15,
  kHostChainer = 16,
  kHostAudition = 17,
  kHostOrion = 18,
  kHostSAWStudio = 20,
  kHostLogic = 21,
  kHostGarageBand = 22,
  kHostDigitalPerformer = 23,
  kHostStandalone = 24,
  kHostAudioMulch = 25,
  kHostStudioOne = 26,
  kHostVST3TestHost = 27,
  kHostArdour = 28,
  kHostRenoise = 29,
  kHostOpenMPT = 30,
  kHostWaveLab = 31,
  kHostVMix = 32,
  kHostFinalCut = 33,
  kHostSoundForge = 34,
  kHostOBS = 35,
  kHostSADiE = 36,
  kHostAvidMediaComposer = 37,
  kHostVegas = 38,
  kHostAudacity = 39,
  kHostEdius = 40,
  kHostBitwig = 41,
  kHostMultitrack = 42,
  kHostGold = 43,
  kHostMixbus = 44,
};

// The id of the first known host word contained in the name, case-blind; 0 for
// an unknown, empty or null name. The order of the table decides overlaps
// ("Ableton Live" is Live, "obs" is tested before "pro tools").
int LookupHostId(const char* hostName);
