/*
 * Describes a fixed set of loudspeaker layouts and answers questions about them: name, channel
 * names in order, channel count, weights, WAVE speaker mask and the positions of the front
 * channels. A layout number is the index of its row in kLayouts, so the row order must stay in
 * step with kDefaultByCount and with the literal numbers used in the code. Functions given an
 * AutomaticLayout first resolve the automatic number to a concrete one, then fetch the row through
 * RowOf and fall back to a neutral answer when there is none. Counts, weights and masks are
 * derived from the channel names, so renaming a channel can change all that is computed from it.
 */
#include "engine/ChannelLayouts.h"

#include <algorithm>
#include <cstring>

namespace
{

// One layout. Places left out of an initialiser are null, which is how the code finds the end of
// the channel list and skips unused raised names.
struct LayoutRow
{
  const char* name;
  // In stream order and without gaps: the first null ends the list, so a name behind a null would
  // never be seen.
  const char* channels[kMaxLayoutChannels];
  // The channels raised to kSurroundChannelWeight, by name.
  const char* raised[4];
};

// Names are matched byte for byte: "Rtm " (32) and "Cs " (43) keep their trailing blank,
// layout 64 names two channels Tbr, layout 93 writes its names in capitals.
constexpr LayoutRow kLayouts[kChannelLayoutCount] = {
    {"MONO", {"C"}, {}},
    {"STEREO", {"L", "R"}, {}},
    {"5.1 DTS", {"L", "R", "Ls", "Rs", "C", "LFE"}, {"Ls", "Rs"}},
    {"5.1 ITU", {"L", "R", "C", "LFE", "Ls", "Rs"}, {"Ls", "Rs"}},
    {"5.1 FILM", {"L", "C", "R", "Ls", "Rs", "LFE"}, {"Ls", "Rs"}},
    {"7.1 DTS 1", {"L", "C", "R", "Lss", "Rss", "Lrs", "Rrs", "LFE"}, {"Lss", "Rss"}},
    {"7.1 DTS 2", {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs"}, {"Lss", "Rss"}},
    {"7.1 DOLBY 1", {"L", "C", "R", "Lss", "Rss", "Lb", "Rb", "LFE"}, {"Lss", "Rss"}},
    {"7.1 DOLBY 2", {"L", "R", "C", "LFE", "Lss", "Rss", "Lb", "Rb"}, {"Lss", "Rss"}},
    {"7.1 SDDS 1", {"L", "Lc", "C", "Rc", "R", "Ls", "Rs", "LFE"}, {"Ls", "Rs"}},
    {"7.1 SDDS 2", {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc"}, {"Ls", "Rs"}},
    {"7.1 NM", {"L", "R", "C", "LFE", "Lsr", "Rsr", "Lss", "Rss"}, {"Lss", "Rss"}},
    {"7.1.2 PT", {"L", "C", "R", "Lss", "Rss", "Lsr", "Rsr", "LFE", "Lts", "Rts"}, {"Lss", "Rss"}},
    {"7.1.2 LR", {"L", "R", "C", "LFE", "Lss", "Rss", "Lsr", "Rsr", "Lts", "Rts"}, {"Lss", "Rss"}},
    {"7.1.2 NM", {"L", "R", "C", "LFE", "Lsr", "Rsr", "Lss", "Rss", "Lts", "Rts"}, {"Lss", "Rss"}},
    {"LRC", {"L", "R", "C"}, {}},
    {"LCR", {"L", "C", "R"}, {}},
    {"LRS", {"L", "C", "S"}, {}},
    {"CLR", {"C", "L", "R"}, {}},
    {"ST MUSIC", {"L", "R", "LFE", "S"}, {}},
    {"ST CINE", {"L", "R", "C", "LFE"}, {}},
    {"LCRS", {"L", "C", "R", "S"}, {}},
    {"LRCS", {"L", "R", "C", "S"}, {}},
    {"LRSC", {"L", "R", "S", "C"}, {}},
    {"QUAD", {"L", "R", "Ls", "Rs"}, {}},
    {"4.1 ST MUSIC", {"L", "R", "LFE", "Ls", "Rs"}, {"Ls", "Rs"}},
    {"4.1 ST CINE", {"L", "R", "C", "LFE", "S"}, {}},
    {"5.0 PT", {"L", "C", "R", "Ls", "Rs"}, {"Ls", "Rs"}},
    {"5.0 ST", {"L", "R", "C", "Ls", "Rs"}, {"Ls", "Rs"}},
    {"5.0 LPX", {"L", "R", "Ls", "Rs", "C"}, {"Ls", "Rs"}},
    {"5.0.2 PT", {"L", "C", "R", "Ls", "Rs", "Ltm", "Rtm"}, {"Ls", "Rs"}},
    {"5.1.2 PT", {"L", "C", "R", "Ls", "Rs", "LFE", "Ltm", "Rtm"}, {"Ls", "Rs"}},
    {"5.1.2 LPX", {"L", "R", "C", "LFE", "Ls", "Rs", "Ltm", "Rtm "}, {"Ls", "Rs"}},
    {"5.0.4 PT", {"L", "C", "R", "Ls", "Rs", "Ltf", "Rtf", "Ltr", "Rtr"}, {"Ls", "Rs"}},
    {"5.0.4 ST", {"L", "R", "C", "Ls", "Rs", "Tfl", "Tfr", "Trl", "Trr"}, {"Ls", "Rs"}},
    {"5.1.4 PT", {"L", "C", "R", "Ls", "Rs", "LFE", "Ltf", "Rtf", "Ltr", "Rtr"}, {"Ls", "Rs"}},
    {"5.1.4 LPX", {"L", "R", "C", "LFE", "Ls", "Rs", "Lt", "Rt", "Lts", "Rts"}, {"Ls", "Rs"}},
    {"5.1.4 ITU", {"L", "R", "C", "LFE", "Ls", "Rs", "Ltf", "Rtf", "Ltr", "Rtr"}, {"Ls", "Rs"}},
    {"5.1.4 ST", {"L", "R", "C", "LFE", "Ls", "Rs", "Tfl", "Tfr", "Trl", "Trr"}, {"Ls", "Rs"}},
    {"6.0 PT", {"L", "C", "R", "Ls", "Cs", "Rs"}, {"Ls", "Rs"}},
    {"6.0 ST CINE", {"L", "R", "C", "Ls", "Rs", "Cs"}, {"Ls", "Rs"}},
    {"6.0 ST MUSIC", {"L", "R", "Ls", "Rs", "Sl", "Sr"}, {"Sl", "Sr"}},
    {"6.1 PT", {"L", "C", "R", "Ls", "Cs", "Rs", "LFE"}, {"Ls", "Rs"}},
    {"6.1 LPX", {"L", "R", "C", "LFE", "Ls", "Rs", "Cs "}, {"Ls", "Rs"}},
    {"6.1 ST MUSIC", {"L", "R", "LFE", "Ls", "Rs", "Sl", "Sr"}, {"Sl", "Sr"}},
    {"6.1 ST CINE", {"L", "R", "C", "LFE", "Ls", "Rs", "Cs"}, {"Ls", "Rs"}},
    {"6.1.4 ITU", {"L", "R", "C", "LFE", "Ls", "Rs", "Ltf", "Rtf", "Ltr", "Rtr", "Cbf"}, {"Ls", "Rs"}},
    {"7.0 PT SDDS", {"L", "Lc", "C", "Rc", "R", "Ls", "Rs"}, {"Ls", "Rs"}},
    {"7.0 PT DTS", {"L", "C", "R", "Lss", "Rss", "Lsr", "Rsr"}, {"Lss", "Rss"}},
    {"7.0 ST", {"L", "R", "C", "Ls", "Rs", "Sl", "Sr"}, {"Sl", "Sr"}},
    {"7.0 ST SDDS", {"L", "R", "C", "Ls", "Rs", "Lc", "Rc"}, {"Ls", "Rs"}},
    {"7.1 ITU", {"L", "R", "C", "LFE", "Ls", "Rs", "Ltf", "Rtf"}, {"Ls", "Rs"}},
    {"7.1 LPX", {"L", "R", "C", "LFE", "Lm", "Rm", "Ls", "Rs"}, {"Lm", "Rm"}},
    {"7.1 ST MUSIC", {"L", "R", "C", "LFE", "Ls", "Rs", "Sl", "Sr"}, {"Sl", "Sr"}},
    {"7.1 ST SDDS", {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc"}, {"Ls", "Rs"}},
    {"7.1 LPX SDDS", {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc"}, {}},
    {"7.1 SMPTE", {"L", "R", "C", "LFE", "Ls", "Rs", "Lr", "Rr"}, {"Ls", "Rs"}},
    {"7.0.2 PT", {"L", "C", "R", "Lss", "Rss", "Lsr", "Rsr", "Lts", "Rts"}, {"Lss", "Rss"}},
    {"7.0.2 ST", {"L", "R", "C", "Ls", "Rs", "Sl", "Sr", "Tsl", "Tsr"}, {"Sl", "Sr"}},
    {"7.1.2 LPX", {"L", "R", "C", "LFE", "Lm", "Rm", "Ls", "Rs", "Ltm", "Rtm"}, {"Lm", "Rm"}},
    {"7.1.2 ST", {"L", "R", "C", "LFE", "Ls", "Rs", "Sl", "Sr", "Tsl", "Tsr"}, {"Sl", "Sr"}},
    {"7.1.2 FILM", {"L", "C", "R", "Ls", "Rs", "Lrs", "Rrs", "LFE", "Ltm", "Rtm"}, {"Ls", "Rs"}},
    {"7.0.4 PT", {"L", "C", "R", "Lss", "Rss", "Lsr", "Rsr", "Ltf", "Rtf", "Ltr", "Rtr"}, {"Lss", "Rss"}},
    {"7.1.4 ITU 1",
     {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltb", "Rtb"},
     {"Lss", "Rss"}},
    {"7.1.4 ITU 2",
     {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Tfl", "Tfr", "Tbr", "Tbr"},
     {"Lss", "Rss"}},
    {"7.1.4 PT",
     {"L", "C", "R", "Lss", "Rss", "Lsr", "Rsr", "LFE", "Ltf", "Rtf", "Ltr", "Rtr"},
     {"Lss", "Rss"}},
    {"7.1.4 LPX", {"L", "R", "C", "LFE", "Lm", "Rm", "Ls", "Rs", "Lt", "Rt", "Lts", "Rts"}, {"Lm", "Rm"}},
    {"7.1.4 ST", {"L", "R", "C", "LFE", "Ls", "Rs", "Sl", "Sr", "Tfl", "Tfr", "Trl", "Trr"}, {"Sl", "Sr"}},
    {"7.1.4 SMPTE", {"L", "R", "C", "LFE", "Ls", "Rs", "Lr", "Rr", "Ltf", "Rtf", "Ltr", "Rtr"}, {"Ls", "Rs"}},
    {"7.0.6 PT",
     {"L", "C", "R", "Lss", "Rss", "Lsr", "Rsr", "Ltf", "Rtf", "Ltm", "Rtm", "Ltr", "Rtr"},
     {"Lss", "Rss"}},
    {"7.0.6 ST",
     {"L", "R", "C", "Ls", "Rs", "Sl", "Sr", "Tfl", "Tfr", "Trl", "Trr", "Tsl", "Tsr"},
     {"Sl", "Sr"}},
    {"7.1.6 PT",
     {"L", "C", "R", "Lss", "Rss", "Lsr", "Rsr", "LFE", "Ltf", "Rtf", "Ltm", "Rtm", "Ltr", "Rtr"},
     {"Lss", "Rss"}},
    {"7.1.6 ST",
     {"L", "R", "C", "LFE", "Ls", "Rs", "Sl", "Sr", "Tfl", "Tfr", "Trl", "Trr", "Tsl", "Tsr"},
     {"Sl", "Sr"}},
    {"7.1.6 SMPTE",
     {"L", "R", "C", "LFE", "Ls", "Rs", "Lr", "Rr", "Ltf", "Rtf", "Ltm", "Rtm", "Ltr", "Rtr"},
     {"Ls", "Rs"}},
    {"7.1.6 ITU",
     {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltb", "Rtb", "Lsc", "Rsc"},
     {"Lss", "Rss"}},
    {"7.1.6 LPX",
     {"L", "R", "Ls", "Rs", "Lm", "Rm", "C", "LFE", "Lt", "Rt", "Ltm", "Rtm", "Lts", "Rts"},
     {"Lm", "Rm"}},
    {"8.0 ST MUSIC", {"L", "R", "C", "Ls", "Rs", "Cs", "Sl", "Sr"}, {"Sl", "Sr"}},
    {"8.0 ST CINE", {"L", "R", "C", "Ls", "Rs", "Lc", "Rc", "Cs"}, {"Ls", "Rs"}},
    {"8.1 ST MUSIC", {"L", "R", "C", "LFE", "Ls", "Rs", "Cs", "Sl", "Sr"}, {"Sl", "Sr"}},
    {"8.1 ST CINE", {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc", "Cs"}, {"Ls", "Rs"}},
    {"8.1 LPX", {"Lc", "Rc", "L", "R", "Ls", "Rs", "Rls", "Rrs", "LFE"}, {"Ls", "Rs"}},
    {"9.0 ST CINE", {"L", "R", "C", "Ls", "Rs", "Lc", "Rc", "Sl", "Sr"}, {"Sl", "Sr"}},
    {"9.1 ST CINE", {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc", "Sl", "Sr"}, {"Sl", "Sr"}},
    {"9.0.4 PT",
     {"L", "C", "R", "Lw", "Rw", "Lss", "Rss", "Lsr", "Rsr", "Ltf", "Rtf", "Ltr", "Rtr"},
     {"Lw", "Rw", "Lss", "Rss"}},
    {"9.1.4 PT",
     {"L", "C", "R", "Lw", "Rw", "Lss", "Rss", "Lsr", "Rsr", "LFE", "Ltf", "Rtf", "Ltr", "Rtr"},
     {"Lw", "Rw", "Lss", "Rss"}},
    {"9.1.4 ST",
     {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc", "Sl", "Sr", "Tfl", "Tfr", "Trl", "Trr"},
     {"Sl", "Sr"}},
    {"9.0.6 PT",
     {"L", "C", "R", "Lw", "Rw", "Lss", "Rss", "Lsr", "Rsr", "Ltf", "Rtf", "Ltm", "Rtm", "Ltr", "Rtr"},
     {"Lw", "Rw", "Lss", "Rss"}},
    {"9.0.6 ST",
     {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc", "Sl", "Sr", "Tfl", "Tfr", "Trl", "Trr", "Tsl", "Tsr"},
     {"Sl", "Sr"}},
    {"9.1.6 PT",
     {"L", "C", "R", "Lw", "Rw", "Lss", "Rss", "Lsr", "Rsr", "LFE", "Ltf", "Rtf", "Ltm", "Rtm", "Ltr", "Rtr"},
     {"Lw", "Rw", "Lss", "Rss"}},
    {"9.1.6 ST",
     {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc", "Sl", "Sr", "Tfl", "Tfr", "Trl", "Trr", "Tsl", "Tsr"},
     {"Ls", "Rs", "Sl", "Sr"}},
    {"9.1.6 LPX",
     {"L", "R", "C", "LFE", "Ls", "Rs", "Rls", "Rrs", "Lw", "Rw", "Vhl", "Vhr", "Ltm", "Rtm", "Ltr", "Rtr"},
     {"Ls", "Rs", "Lw", "Rw"}},
    {"10.0 ST CINE", {"L", "R", "C", "Ls", "Rs", "Lc", "Rc", "Cs", "Sl", "Sr"}, {"Sl", "Sr"}},
    {"10.1 ST CINE", {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc", "Cs", "Sl", "Sr"}, {"Sl", "Sr"}},
    {"10.2 ITU", {"C", "L", "R", "LH", "RH", "LS", "RS", "LB", "RB", "CH", "LFE1", "LFE2"}, {"LS", "RS"}},
    {"10.2 ST", {"L", "R", "C", "LFE1", "Ls", "Rs", "Tfl", "Tfc", "Tfr", "Trl", "Trr", "LFE2"}, {"Ls", "Rs"}},
    {"22.2 ITU",
     {"FL",   "FR",   "FC",   "LFE1", "BL",   "BR",   "FLc",   "FRc",   "BC",   "LFE2", "SiL",  "SiR",
      "TpFL", "TpFR", "TpFC", "TpC",  "TpBL", "TpBR", "TpSiL", "TpSiR", "TpBC", "BtFC", "BtFL", "BtFR"},
     {"FL", "FR", "SiL", "SiR"}},
    {"22.2 ST",
     {"L",   "R",   "C",   "LFE1", "Ls",  "Rs",  "Lc",   "Rc",  "Cs",  "Sl",  "Sr",  "Tc",
      "Tfl", "Tfc", "Tfr", "Trl",  "Trc", "Trr", "LFE2", "Tsl", "Tsr", "Bfl", "Bfc", "Bfr"},
     {"Ls", "Rs", "Sl", "Sr"}},
};

// Default layout per channel count 0..24; 1 (STEREO) where the count has no entry.
constexpr ChannelLayout kDefaultByCount[25] = {1,  0,  1,  16, 24, 27, 3, 42, 6, 57, 13, 46, 63,
                                               83, 74, 86, 88, 1,  1,  1, 1,  1, 1,  1,  95};

// Gives null for a number outside the table, so callers must test the result. It does not resolve
// the automatic number; that has to happen before.
const LayoutRow* RowOf(ChannelLayout resolved)
{
  return resolved >= 0 && resolved < kChannelLayoutCount ? &kLayouts[resolved] : nullptr;
}

int CountOf(const LayoutRow& row)
{
  int count = 0;
  // The limit is tested before the name because a completely filled row has no null to stop at.
  while (count < kMaxLayoutChannels && row.channels[count] != nullptr)
    ++count;
  return count;
}

// The numbered forms occur in the 10.2 and 22.2 layouts, which have two such channels. The whole
// name must match.
bool IsLowFrequencyChannel(const char* name)
{
  return std::strcmp(name, "LFE") == 0 || std::strcmp(name, "LFE1") == 0 || std::strcmp(name, "LFE2") == 0;
}

// The channel must be below CountOf(row), since a null name would reach strcmp. A low-frequency
// channel weighs 0, a raised one kSurroundChannelWeight and the rest 1. 5.1 ITU thus gives 1, 1,
// 1, 0 and twice the raised weight.
double WeightOf(const LayoutRow& row, int channel)
{
  const char* name = row.channels[channel];
  if (IsLowFrequencyChannel(name))
    return 0.0;
  // Raising is decided per layout, not by the name alone: Ls is raised in 5.1 ITU but keeps weight
  // 1 in QUAD, whose raised list is empty.
  for (const char* raised : row.raised)
    if (raised != nullptr && std::strcmp(raised, name) == 0)
      return kSurroundChannelWeight;
  return 1.0;
}

// Index of the first channel with exactly this name, or -1 when the layout lacks it. Looking for
// "L" does not find "Ls" or "FL".
int PositionOf(const LayoutRow& row, const char* name)
{
  const int count = CountOf(row);
  for (int c = 0; c < count; ++c)
    if (std::strcmp(row.channels[c], name) == 0)
      return c;
  return -1;
}

// Speaker-position bit of a channel name, 0 for a name without one.
uint32_t WaveSpeakerOf(const char* name)
{
  // One bit with the different names the layouts use for that position; unused name places are
  // null.
  struct Position
  {
    uint32_t bit;
    const char* names[6];
  };
  // The bits are those of the WAVE channel mask. Each name stands under one bit only, so the
  // search order does not affect the result. Names missing here, such as LFE2, Lw or Ltm, have no
  // bit, and neither has "Cs " with its trailing blank.
  static constexpr Position kPositions[] = {
    {0x1, {"L", "FL"}},
    {0x2, {"R", "FR"}},
    {0x4, {"C", "FC"}},
    {0x8, {"LFE", "LFE1"}},
    {0x10, {"Lrs", "Lsr", "Lb", "Lr", "LB", "BL"}},
    {0x20, {"Rrs", "Rsr", "Rb", "Rr", "RB", "BR"}},
    {0x40, {"Lc", "FLc"}},
    {0x80, {"Rc", "FRc"}},
    {0x100, {"Cs", "S", "BC"}},
    {0x200, {"Ls", "Lss", "Sl", "SiL", "LS"}},
    {0x400, {"Rs", "Rss", "Sr", "SiR", "RS"}},
    {0x800, {"Tc", "TpC"}},
    {0x1000, {"Ltf", "Tfl", "TpFL"}},
    {0x2000, {"Tfc", "TpFC"}},
    {0x4000, {"Rtf", "Tfr", "TpFR"}},
    {0x8000, {"Ltr", "Trl", "Ltb", "TpBL"}},
    {0x10000, {"Trc", "TpBC"}},
    {0x20000, {"Rtr", "Trr", "Rtb", "TpBR"}},
  };
  for (const Position& position : kPositions)
    for (const char* candidate : position.names)
      if (candidate != nullptr && std::strcmp(candidate, name) == 0)
        return position.bit;
  return 0;
}

} // namespace

// A WAVE file with a channel mask stores its channels in ascending order of their bits, so a
// layout has a mask only when all its channels have a bit and the bits rise strictly. Otherwise,
// and for a number outside the table, the result is 0. 5.1 ITU gives 1 + 2 + 4 + 8 + 0x200 + 0x400
// = 0x60F.
uint32_t WaveChannelMaskOf(ChannelLayout layout)
{
  const LayoutRow* row = RowOf(layout);
  if (!row)
    return 0;
  uint32_t mask = 0;
  uint32_t previous = 0;
  for (int c = 0; c < CountOf(*row); ++c)
  {
    const uint32_t bit = WaveSpeakerOf(row->channels[c]);
    // Equal bits are refused as well as falling ones. 5.1 FILM stops at its third channel, as R
    // (2) follows C (4); 7.1 ST MUSIC stops at Sl, which shares bit 0x200 with Ls.
    if (bit == 0 || bit <= previous)
      return 0;
    mask |= bit;
    previous = bit;
  }
  return mask;
}

// The reverse of WaveChannelMaskOf, found by computing the mask of each layout in turn. Gives -1
// when none fits.
ChannelLayout LayoutForWaveChannelMask(uint32_t mask)
{
  // 0 is also what WaveChannelMaskOf returns for a layout without a mask, so searching for it
  // would wrongly find 5.1 DTS.
  if (mask == 0)
    return -1;
  uint32_t asSides = mask;
  // Only where no position lies between the two pairs: the file order stays the same.
  constexpr uint32_t kBetweenThePairs = 0x40 | 0x80 | 0x100;
  // Both back channels must be present and both side channels absent, or the exchange would lose
  // or merge positions. Mask 0x3F, 5.1 with a back pair, becomes 0x60F and so finds 5.1 ITU.
  if ((mask & kWaveSpeakerBackPair) == kWaveSpeakerBackPair && (mask & (kWaveSpeakerSidePair | kBetweenThePairs)) == 0)
    asSides = (mask & ~kWaveSpeakerBackPair) | kWaveSpeakerSidePair;
  // The exact mask is tried on all layouts before the exchanged one, so a true match wins. Within
  // a pass the lowest number wins: 5.1.4 ITU and 5.1.4 ST both have mask 0x2D60F, and the ITU row
  // comes first. When nothing was exchanged, the second pass repeats the first without effect.
  for (const uint32_t wanted : {mask, asSides})
    for (ChannelLayout layout = 0; layout < kChannelLayoutCount; ++layout)
      if (WaveChannelMaskOf(layout) == wanted)
        return layout;
  return -1;
}

// The count is turned into a layout number here, once; Resolve later only reads the stored number.
AutomaticLayout AutomaticLayout::ForInputChannels(int inputChannelCount)
{
  return AutomaticLayout{DefaultLayoutForChannelCount(inputChannelCount)};
}

// An explicit number passes through unchanged, even one outside the table, which RowOf then
// answers with null. Only the automatic number is replaced, by stereo when defaultLayout is -1.
ChannelLayout AutomaticLayout::Resolve(ChannelLayout layout) const
{
  if (layout != kAutomaticChannelLayout)
    return layout;
  return defaultLayout == -1 ? kStereoChannelLayout : defaultLayout;
}

// The range check guards the table index. 6 channels give 3 (5.1 ITU) and 8 give 6 (7.1 DTS 2).
// Counts of 0 and 17 to 23 have no layout of their own and give stereo, like those outside the
// table.
ChannelLayout DefaultLayoutForChannelCount(int channels)
{
  return channels >= 0 && channels <= 24 ? kDefaultByCount[channels] : kStereoChannelLayout;
}

// The name is empty when the resolved number has no row.
std::string LayoutName(const AutomaticLayout& automatic, ChannelLayout layout)
{
  const LayoutRow* row = RowOf(automatic.Resolve(layout));
  return row ? std::string(row->name) : std::string();
}

std::vector<std::string> ChannelNamesForLayout(const AutomaticLayout& automatic, ChannelLayout layout)
{
  const LayoutRow* row = RowOf(automatic.Resolve(layout));
  // One empty name instead of an empty list, so that the size agrees with the count of 1 from
  // ChannelCountForLayout.
  if (!row)
    return {std::string()};
  return std::vector<std::string>(row->channels, row->channels + CountOf(*row));
}

// A number without a row counts as one channel, matching the single empty name from
// ChannelNamesForLayout.
int ChannelCountForLayout(const AutomaticLayout& automatic, ChannelLayout layout)
{
  const LayoutRow* row = RowOf(automatic.Resolve(layout));
  return row ? CountOf(*row) : 1;
}

// Channel indices in the order left, right, centre, with -1 for one the layout lacks. STEREO gives
// 0, 1, -1 and 5.1 FILM gives 0, 2, 1, because its centre lies between the two.
DialogueChannels DialogueChannelsForLayout(const AutomaticLayout& automatic, ChannelLayout layout)
{
  const ChannelLayout resolved = automatic.Resolve(layout);
  const LayoutRow* row = RowOf(resolved);
  if (!row)
    return {};
  // Handled apart because the search by name would report the only channel, C, as the centre.
  if (resolved == 0)
    return {0, -1, -1}; // MONO: its single channel serves as the left one
  // 22.2 ITU calls its front channels FL, FR and FC, so the plain names would not be found. 22.2
  // ST uses the plain names and takes the general path.
  if (resolved == 95)
    return {PositionOf(*row, "FL"), PositionOf(*row, "FR"), PositionOf(*row, "FC")};
  return {PositionOf(*row, "L"), PositionOf(*row, "R"), PositionOf(*row, "C")};
}

// Stores one layout's weights. A row outside the table or a list longer than kMaxLayoutChannels
// changes nothing, not even the count of filled rows.
void SetChannelWeightRow(ChannelWeightTable& table, int row, const std::vector<double>& weights)
{
  if (row < 0 || row >= static_cast<int>(table.rows.size()) || weights.size() > kMaxLayoutChannels)
    return;
  auto& target = table.rows[static_cast<size_t>(row)];
  // Resetting the whole row first gives it the full width and leaves 0 behind the last weight, so
  // nothing of an earlier, longer list remains.
  target.assign(kMaxLayoutChannels, 0.0);
  std::copy(weights.begin(), weights.end(), target.begin());
  // Counts accepted calls, so filling the same row again raises it too.
  ++table.filledRows;
}

// Rebuilds the whole table, one row per layout with the layout number as row index. Afterwards
// filledRows equals kChannelLayoutCount, provided every row was accepted.
void ChannelWeightsForLayout(ChannelWeightTable& table)
{
  table.rows.clear();
  // The rows must exist before the loop, since SetChannelWeightRow refuses an index beyond the
  // table's size.
  table.rows.resize(kChannelLayoutCount);
  table.filledRows = 0;
  for (int layout = 0; layout < kChannelLayoutCount; ++layout)
  {
    const LayoutRow& row = kLayouts[layout];
    // Only as long as the layout has channels; SetChannelWeightRow pads the rest with 0.
    std::vector<double> weights(static_cast<size_t>(CountOf(row)));
    for (int c = 0; c < CountOf(row); ++c)
      weights[static_cast<size_t>(c)] = WeightOf(row, c);
    SetChannelWeightRow(table, layout, weights);
  }
}

// The same weights as a row of the table, for one layout and without building the table. The
// automatic number is not resolved here, so callers pass a concrete one. Places behind the last
// channel are 0, as is the whole array for a number without a row; a 0 alone therefore does not
// tell a low-frequency channel from an absent one.
std::array<double, kMaxLayoutChannels> ChannelWeightsOf(ChannelLayout layout)
{
  std::array<double, kMaxLayoutChannels> weights{};
  if (const LayoutRow* row = RowOf(layout))
    for (int c = 0; c < CountOf(*row); ++c)
      weights[static_cast<size_t>(c)] = WeightOf(*row, c);
  return weights;
}
