/*
 * Turns a host's name into an id by lowering its case and searching it for a fixed list of words.
 * The list is scanned from the top and the scan stops at the first hit, so the position of an
 * entry is part of its meaning.
 */
#include "WDL/IPlug/HostId.h"

#include <cstring>

namespace
{
// Words must be written in lower case, since only the host name is converted before the
// comparison.
struct HostWord
{
  const char* word;
  int id;
};

// Tested in this order; the first word found wins.
constexpr HostWord kHostWords[] = {
    {"cubase", kHostCubase},
    {"reaper", kHostReaper},
    {"nuendo", kHostNuendo},
    {"cakewalk", kHostSonar},
    {"samplitude", kHostSamplitude},
    {"fruity", kHostFL},
    {"flstudio", kHostFL},
    {"live", kHostAbletonLive},
    {"melodyne", kHostMelodyneStudio},
    {"vstmanlib", kHostVSTScanner},
    {"aulab", kHostAULab},
    {"garageband", kHostGarageBand},
    {"forte", kHostForte},
    {"chainer", kHostChainer},
    {"audition", kHostAudition},
    {"orion", kHostOrion},
    {"sawstudio", kHostSAWStudio},
    {"logic", kHostLogic},
    {"digital", kHostDigitalPerformer},
    {"audiomulch", kHostAudioMulch},
    {"presonus", kHostStudioOne},
    {"vst3plugintesthost", kHostVST3TestHost},
    {"ardour", kHostArdour},
    {"openmpt", kHostOpenMPT},
    {"renoise", kHostRenoise},
    {"standalone", kHostStandalone},
    {"wavelab", kHostWaveLab},
    {"vmix", kHostVMix},
    {"finalcut", kHostFinalCut},
    {"forge", kHostSoundForge},
    {"obs", kHostOBS},
    {"sadie", kHostSADiE},
    {"protools", kHostProTools},
    {"pro tools", kHostProTools},
    {"avidmediacomposer", kHostAvidMediaComposer},
    {"avid media composer", kHostAvidMediaComposer},
    {"ampi", kHostAvidMediaComposer},
    {"vegas", kHostVegas},
    {"audacity", kHostAudacity},
    {"edius", kHostEdius},
    {"bitwig", kHostBitwig},
    {"multitrack", kHostMultitrack},
    {"gold", kHostGold},
    {"mixbus", kHostMixbus},
};
} // namespace

int LookupHostId(const char* hostName)
{
  if (!hostName)
    return kHostUnknown;
  // Names longer than the buffer are cut, as hosts' product strings may be long.
  char lower[256];
  // One byte is held back for the terminator, so at most 255 characters are searched.
  size_t n = 0;
  for (; n < sizeof(lower) - 1 && hostName[n]; ++n)
  {
    const char c = hostName[n];
    // Only A to Z are changed, independent of the locale; bytes of other characters pass through
    // unchanged.
    lower[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  lower[n] = '\0';
  // A match may lie anywhere in the name, so a short word placed early can take names meant for
  // later entries.
  for (const HostWord& entry : kHostWords)
    if (std::strstr(lower, entry.word))
      return entry.id;
  return kHostUnknown;
}
