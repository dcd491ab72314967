/*
 * Looks speaker masks up in a fixed table keyed by channel count. A default is the first entry of
 * its row; a support check counts the mask's set bits to find the row, then looks there for an
 * exact match.
 */
#include "vst3/SpeakerArrangements.h"

#include <bit>

namespace
{
struct ArrangementRow
{
  int channels;
  uint64_t arrangements[5]; // the default first; unused entries 0
};

// The number of set bits in a mask must equal its row's channels, or the support check cannot find
// it.
const ArrangementRow kRows[] = {
    {1, {0x80000}},
    {2, {0x3}},
    {3, {0x7, 0x103}},
    {4, {0x33, 0x107, 0x10B, 0xF}},
    {5, {0x37, 0x3B, 0x10F}},
    {6, {0x3F, 0x633, 0x137}},
    {7, {0x637, 0xF7, 0x63B, 0x13F}},
    {8, {0x63F, 0xFF, 0x737, 0x1F7}},
    {9, {0x3000637, 0x2D037, 0x73F, 0x1FF, 0x6F7}},
    {10, {0x300063F, 0x2D03F, 0x6FF, 0x7F7}},
    {11, {0x7FF}},
    {12, {0x2D63F, 0x6F03F}},
    {13, {0x302D637}},
    {14, {0x302D63F, 0x2D6FF}},
    {15, {0x302D6F7}},
    {16, {0x302D6FF}},
    {24, {0x7307FFFF}},
};

const ArrangementRow* RowFor(int channels)
{
  for (const ArrangementRow& row : kRows)
    if (row.channels == channels)
      return &row;
  return nullptr;
}
} // namespace

int SpeakerCount(uint64_t arrangement)
{
  return std::popcount(arrangement);
}

uint64_t DefaultSpeakerArrangement(int channels)
{
  const ArrangementRow* row = RowFor(channels);
  return row ? row->arrangements[0] : 0;
}

bool IsSupportedSpeakerArrangement(uint64_t arrangement)
{
  // 0x10B has four set bits, so row 4 is searched and its third entry matches.
  const ArrangementRow* row = arrangement != 0 ? RowFor(SpeakerCount(arrangement)) : nullptr;
  if (!row)
    return false;
  for (uint64_t candidate : row->arrangements)
    if (candidate != 0 && candidate == arrangement)
      return true;
  return false;
}
