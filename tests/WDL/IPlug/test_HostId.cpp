/*
 * Checks the lookup that turns a host's name into a host id. A table of names is run through
 * LookupHostId and compared with the ids expected; two more tests cover a null name and the limit
 * on how much of a long name is searched.
 */
#include <gtest/gtest.h>

#include "WDL/IPlug/HostId.h"

namespace
{
struct HostCase
{
  const char* name;
  int expected;
};

// The rows mix upper and lower case, and many hold more than the word that identifies the host, as
// in "reaper64", so a lookup that compared whole names would fail here. A new row needs the id of
// the first table entry that matches, not of the best match.
const HostCase kHostCases[] = {
    {"REAPER", kHostReaper},
    {"reaper64", kHostReaper},
    {"Steinberg Cubase Pro", kHostCubase},
    {"Nuendo", kHostNuendo},
    {"Cakewalk by BandLab", kHostSonar},
    {"Samplitude", kHostSamplitude},
    {"Fruity Wrapper", kHostFL},
    {"FLStudio", kHostFL},
    {"Ableton Live 11", kHostAbletonLive},
    {"Melodyne", kHostMelodyneStudio},
    {"vstmanlib", kHostVSTScanner},
    {"AULab", kHostAULab},
    {"GarageBand", kHostGarageBand},
    {"Forte", kHostForte},
    {"Chainer", kHostChainer},
    {"Adobe Audition", kHostAudition},
    {"Orion", kHostOrion},
    {"SAWStudio", kHostSAWStudio},
    {"Logic Pro", kHostLogic},
    {"Digital Performer", kHostDigitalPerformer},
    {"AudioMulch", kHostAudioMulch},
    {"PreSonus Studio One", kHostStudioOne},
    {"VST3PluginTestHost", kHostVST3TestHost},
    {"Ardour", kHostArdour},
    {"OpenMPT", kHostOpenMPT},
    {"Renoise", kHostRenoise},
    {"standalone", kHostStandalone},
    {"WaveLab Pro", kHostWaveLab},
    {"vMix", kHostVMix},
    {"FinalCut", kHostFinalCut},
    {"Sound Forge", kHostSoundForge},
    {"OBS Studio", kHostOBS},
    {"SADiE", kHostSADiE},
    {"ProTools", kHostProTools},
    {"Avid Pro Tools", kHostProTools},
    {"AvidMediaComposer", kHostAvidMediaComposer},
    {"Avid Media Composer", kHostAvidMediaComposer},
    {"AMPI", kHostAvidMediaComposer},
    {"Vegas Pro", kHostVegas},
    {"Audacity", kHostAudacity},
    {"EDIUS", kHostEdius},
    {"Bitwig Studio", kHostBitwig},
    {"Multitrack", kHostMultitrack},
    {"Gold", kHostGold},
    {"Mixbus", kHostMixbus},
    // Order of the table decides names that hold two words.
    {"Live standalone", kHostAbletonLive},
    {"obs pro tools", kHostOBS},
    {"Cubase with Nuendo engine", kHostCubase},
    // No match.
    {"cmd", kHostUnknown},
    {"", kHostUnknown},
    {"Unknown Host", kHostUnknown},
};
} // namespace

TEST(LookupHostId, EveryTableEntryIsFoundCaseBlindInOrder)
{
  // EXPECT lets the loop go on after a failure, so the message has to name the row.
  for (const HostCase& c : kHostCases)
    EXPECT_EQ(LookupHostId(c.name), c.expected) << "host name \"" << c.name << "\"";
}

TEST(LookupHostId, NullNameIsUnknown)
{
  // A null name must be answered before any character is read, with the same id as a name that
  // matches nothing.
  EXPECT_EQ(LookupHostId(nullptr), kHostUnknown);
}

TEST(LookupHostId, OnlyTheFirst255CharactersAreSearched)
{
  // The 255 filler characters use up the searched part, so "reaper" starts just past it and is not
  // found.
  std::string name(255, 'x');
  EXPECT_EQ(LookupHostId((name + "reaper").c_str()), kHostUnknown);
  // Now 249 filler characters plus the 6 of "reaper" make exactly 255, so the word ends on the
  // last character searched. One more filler character would cut off its final letter.
  name.resize(249);
  EXPECT_EQ(LookupHostId((name + "reaper").c_str()), kHostReaper);
}
