/*
 * Checks the channel layout lookups against rows typed by hand and against rules that hold over
 * the whole table of 97 layouts. The tests fill a ChannelWeightTable or ask for single layouts,
 * then compare names, channel order, weights and front positions. Further tests cover the choice
 * of a default from a channel count, the resolution of the automatic value, the results for
 * indices outside the table, and the lookup from WAV channel masks.
 */
#include "engine/ChannelLayouts.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Weights are compared with this value by exact equality, so it must be the same double as the
// table's, down to the last digit.
constexpr double kRaised = 1.1885022274370185;
// Passed where the index is explicit or out of range, cases in which the automatic choice plays no
// part.
const AutomaticLayout kNoHost{};

// Extraction from the stream swallows blanks, so a name ending in one needs a placeholder: "Ltm
// _Rtm" becomes {"Ltm", "Rtm "}. An empty string gives an empty list, which is how a row states
// that no channel is raised.
std::vector<std::string> Split(const std::string& names)
{
  std::vector<std::string> out;
  std::istringstream in(names);
  for (std::string name; in >> name;)
    out.push_back(name == "_Rtm" ? "Rtm " : name == "_Cs" ? "Cs " : name);
  return out;
}

struct LayoutCase
{
  int index;
  const char* name;
  const char* channels; // blank-separated; "_Rtm" and "_Cs" stand for the names with a trailing blank
  const char* raised;   // blank-separated names weighted 1.1885
  // Zero-based positions of left, right and centre within channels, -1 where there is none. "L C R
  // ..." therefore gives {0, 2, 1}. MONO puts its single channel in the left slot although it is
  // named C.
  DialogueChannels front;
};

// Typed from the layout table independently of the code's table.
const LayoutCase kCases[] = {
    {0, "MONO", "C", "", {0, -1, -1}},
    {1, "STEREO", "L R", "", {0, 1, -1}},
    {2, "5.1 DTS", "L R Ls Rs C LFE", "Ls Rs", {0, 1, 4}},
    {3, "5.1 ITU", "L R C LFE Ls Rs", "Ls Rs", {0, 1, 2}},
    {4, "5.1 FILM", "L C R Ls Rs LFE", "Ls Rs", {0, 2, 1}},
    {6, "7.1 DTS 2", "L R C LFE Lss Rss Lrs Rrs", "Lss Rss", {0, 1, 2}},
    {17, "LRS", "L C S", "", {0, -1, 1}},
    {18, "CLR", "C L R", "", {1, 2, 0}},
    {24, "QUAD", "L R Ls Rs", "", {0, 1, -1}},
    {31, "5.1.2 PT", "L C R Ls Rs LFE Ltm Rtm", "Ls Rs", {0, 2, 1}},
    {32, "5.1.2 LPX", "L R C LFE Ls Rs Ltm _Rtm", "Ls Rs", {0, 1, 2}},
    {43, "6.1 LPX", "L R C LFE Ls Rs _Cs", "Ls Rs", {0, 1, 2}},
    {45, "6.1 ST CINE", "L R C LFE Ls Rs Cs", "Ls Rs", {0, 1, 2}},
    {51, "7.1 ITU", "L R C LFE Ls Rs Ltf Rtf", "Ls Rs", {0, 1, 2}},
    {54, "7.1 ST SDDS", "L R C LFE Ls Rs Lc Rc", "Ls Rs", {0, 1, 2}},
    {55, "7.1 LPX SDDS", "L R C LFE Ls Rs Lc Rc", "", {0, 1, 2}},
    {64, "7.1.4 ITU 2", "L R C LFE Lss Rss Lrs Rrs Tfl Tfr Tbr Tbr", "Lss Rss", {0, 1, 2}},
    {75, "7.1.6 LPX", "L R Ls Rs Lm Rm C LFE Lt Rt Ltm Rtm Lts Rts", "Lm Rm", {0, 1, 6}},
    {80, "8.1 LPX", "Lc Rc L R Ls Rs Rls Rrs LFE", "Ls Rs", {2, 3, -1}},
    {83, "9.0.4 PT", "L C R Lw Rw Lss Rss Lsr Rsr Ltf Rtf Ltr Rtr", "Lw Rw Lss Rss", {0, 2, 1}},
    {87, "9.0.6 ST", "L R C LFE Ls Rs Lc Rc Sl Sr Tfl Tfr Trl Trr Tsl Tsr", "Sl Sr", {0, 1, 2}},
    {89, "9.1.6 ST", "L R C LFE Ls Rs Lc Rc Sl Sr Tfl Tfr Trl Trr Tsl Tsr", "Ls Rs Sl Sr", {0, 1, 2}},
    {90, "9.1.6 LPX", "L R C LFE Ls Rs Rls Rrs Lw Rw Vhl Vhr Ltm Rtm Ltr Rtr", "Ls Rs Lw Rw", {0, 1, 2}},
    {93, "10.2 ITU", "C L R LH RH LS RS LB RB CH LFE1 LFE2", "LS RS", {1, 2, 0}},
    {94, "10.2 ST", "L R C LFE1 Ls Rs Tfl Tfc Tfr Trl Trr LFE2", "Ls Rs", {0, 1, 2}},
    {95,
     "22.2 ITU",
     "FL FR FC LFE1 BL BR FLc FRc BC LFE2 SiL SiR TpFL TpFR TpFC TpC TpBL TpBR TpSiL TpSiR TpBC BtFC BtFL "
     "BtFR",
     "FL FR SiL SiR",
     {0, 1, 2}},
    {96,
     "22.2 ST",
     "L R C LFE1 Ls Rs Lc Rc Cs Sl Sr Tc Tfl Tfc Tfr Trl Trc Trr LFE2 Tsl Tsr Bfl Bfc Bfr",
     "Ls Rs Sl Sr",
     {0, 1, 2}},
};

TEST(ChannelLayouts, RepresentativeLayoutsHaveTheirNamesChannelsWeightsAndFrontChannels)
{
  ChannelWeightTable table;
  ChannelWeightsForLayout(table);
  for (const LayoutCase& row : kCases)
  {
    SCOPED_TRACE(std::string("layout ") + std::to_string(row.index) + " " + row.name);
    const auto channels = Split(row.channels);
    const auto raisedNames = Split(row.raised);
    EXPECT_EQ(LayoutName(kNoHost, row.index), row.name);
    EXPECT_EQ(ChannelNamesForLayout(kNoHost, row.index), channels);
    EXPECT_EQ(ChannelCountForLayout(kNoHost, row.index), static_cast<int>(channels.size()));
    EXPECT_EQ(DialogueChannelsForLayout(kNoHost, row.index), row.front);
    const std::set<std::string> raised(raisedNames.begin(), raisedNames.end());
    const auto& weights = table.rows[static_cast<size_t>(row.index)];
    // A fatal check, because the loop below indexes 24 entries and would read past a shorter row.
    ASSERT_EQ(weights.size(), 24u);
    for (size_t c = 0; c < 24; ++c)
    {
      double expected = 0.0;
      if (c < channels.size())
      {
        const std::string& name = channels[c];
        // The low-frequency test comes first, so such a channel expects 0 whatever the raised list
        // says. Layout 2 expects 1, 1, 1.1885, 1.1885, 1, 0 and then eighteen zeros for the unused
        // places.
        expected = (name == "LFE" || name == "LFE1" || name == "LFE2") ? 0.0
                   : raised.count(name)                                ? kRaised
                                                                       : 1.0;
      }
      EXPECT_EQ(weights[c], expected) << "channel " << c;
    }
    // The single-layout lookup has to agree with the row in the filled table, so the two ways of
    // getting weights cannot drift apart.
    const auto single = ChannelWeightsOf(row.index);
    EXPECT_TRUE(std::equal(single.begin(), single.end(), weights.begin()));
  }
}

TEST(ChannelLayouts, EveryLayoutIsWellFormed)
{
  ChannelWeightTable table;
  table.rows.assign(3, std::vector<double>(5, 9.0)); // stale content is cleared
  ChannelWeightsForLayout(table);
  ASSERT_EQ(table.rows.size(), 97u);
  EXPECT_EQ(table.filledRows, 97);
  std::set<std::string> layoutNames;
  for (int layout = 0; layout < 97; ++layout)
  {
    SCOPED_TRACE("layout " + std::to_string(layout));
    const auto names = ChannelNamesForLayout(kNoHost, layout);
    const int count = ChannelCountForLayout(kNoHost, layout);
    EXPECT_GE(count, 1);
    EXPECT_LE(count, 24);
    EXPECT_EQ(static_cast<size_t>(count), names.size());
    // insert reports false in second when the name was already in the set, which exposes a
    // duplicate at its later index.
    EXPECT_TRUE(layoutNames.insert(LayoutName(kNoHost, layout)).second) << "layout names are unique";
    const auto& weights = table.rows[static_cast<size_t>(layout)];
    ASSERT_EQ(weights.size(), 24u);
    for (int c = 0; c < 24; ++c)
    {
      const double w = weights[static_cast<size_t>(c)];
      // Places past the layout's own channels must hold exactly 0, and they have no name to look
      // up, so the name checks are skipped.
      if (c >= count)
      {
        EXPECT_EQ(w, 0.0);
        continue;
      }
      const std::string& name = names[static_cast<size_t>(c)];
      EXPECT_FALSE(name.empty());
      const bool lfe = name == "LFE" || name == "LFE1" || name == "LFE2";
      // Works in both directions: a low-frequency channel must weigh 0, and a channel weighing 0
      // must be a low-frequency one.
      EXPECT_EQ(w == 0.0, lfe) << name;
      EXPECT_TRUE(w == 0.0 || w == 1.0 || w == kRaised) << name;
    }
    const DialogueChannels front = DialogueChannelsForLayout(kNoHost, layout);
    // Only the upper bound is checked, since -1 is a valid answer for an absent channel.
    for (int position : {front.left, front.right, front.centre})
      EXPECT_LT(position, count);
    // Layout 0 reports its C channel in the left slot and layout 95 names its front channels FL,
    // FR and FC, so neither can meet the plain L, R and C names expected here.
    if (layout != 0 && layout != 95)
    {
      if (front.left >= 0)
      {
        EXPECT_EQ(names[static_cast<size_t>(front.left)], "L");
      }
      if (front.right >= 0)
      {
        EXPECT_EQ(names[static_cast<size_t>(front.right)], "R");
      }
      if (front.centre >= 0)
      {
        EXPECT_EQ(names[static_cast<size_t>(front.centre)], "C");
      }
    }
  }
  // The LFE positions of the two layouts with two low-frequency channels.
  EXPECT_EQ(table.rows[94][3], 0.0);
  EXPECT_EQ(table.rows[94][11], 0.0);
  EXPECT_EQ(table.rows[96][3], 0.0);
  EXPECT_EQ(table.rows[96][18], 0.0);
  // The trailing blank is part of the name. It keeps layout 32's "Rtm " distinct from the "Rtm" of
  // layout 31, so trimming names would break this pair.
  EXPECT_EQ(ChannelNamesForLayout(kNoHost, 32)[7], "Rtm ");
  EXPECT_NE(ChannelNamesForLayout(kNoHost, 32)[7], ChannelNamesForLayout(kNoHost, 31)[7]);
}

TEST(ChannelLayouts, DefaultLayoutPerChannelCount)
{
  // Pairs of channel count and expected layout index. Counts without a default of their own, such
  // as 0, 17, 23 and negative ones, fall back to index 1, STEREO.
  const std::pair<int, int> expected[] = {{1, 0},   {2, 1},   {3, 16},  {4, 24},  {5, 27},  {6, 3},
                                          {7, 42},  {8, 6},   {9, 57},  {10, 13}, {11, 46}, {12, 63},
                                          {13, 83}, {14, 74}, {15, 86}, {16, 88}, {24, 95}, {0, 1},
                                          {17, 1},  {23, 1},  {25, 1},  {-1, 1},  {1000, 1}};
  for (auto [channels, layout] : expected)
  {
    EXPECT_EQ(DefaultLayoutForChannelCount(channels), layout) << channels << " channels";
    // The fallback pairs are left out because STEREO has two channels and could not match a count
    // such as 17.
    if (channels >= 1 && channels <= 16)
    {
      EXPECT_EQ(ChannelCountForLayout(kNoHost, layout), channels) << channels << " channels";
    }
  }
  EXPECT_EQ(LayoutName(kNoHost, DefaultLayoutForChannelCount(8)), "7.1 DTS 2");
}

TEST(ChannelLayouts, AutomaticResolvesToTheDefaultForTheInputChannelCount)
{
  // Six inputs lead to default index 3, which is 5.1 ITU, so the name, count and front positions
  // below must be that layout's.
  const AutomaticLayout sixInputs = AutomaticLayout::ForInputChannels(6);
  EXPECT_EQ(LayoutName(sixInputs, kAutomaticChannelLayout), "5.1 ITU");
  EXPECT_EQ(ChannelCountForLayout(sixInputs, kAutomaticChannelLayout), 6);
  EXPECT_EQ(DialogueChannelsForLayout(sixInputs, kAutomaticChannelLayout), (DialogueChannels{0, 1, 2}));
  // An explicit index is not touched by the input count.
  EXPECT_EQ(LayoutName(sixInputs, 24), "QUAD");

  const AutomaticLayout unknownCount = AutomaticLayout::ForInputChannels(-1);
  EXPECT_EQ(LayoutName(unknownCount, kAutomaticChannelLayout), "STEREO");
  // A host whose default-layout operation has no answer (-1) also gives STEREO.
  EXPECT_EQ(ChannelNamesForLayout(AutomaticLayout{-1}, kAutomaticChannelLayout),
            (std::vector<std::string>{"L", "R"}));
  // The braces hold a layout index, not a channel count: 95 is used directly and gives 22.2 ITU.
  EXPECT_EQ(LayoutName(AutomaticLayout{95}, kAutomaticChannelLayout), "22.2 ITU");
}

TEST(ChannelLayouts, IndexOutsideTheTableGivesTheFallbacks)
{
  // 97 is the first index past the table, whose last entry is 96.
  for (int layout : {97, -1, 999, 1001})
  {
    SCOPED_TRACE(layout);
    EXPECT_EQ(LayoutName(kNoHost, layout), "");
    // The fallback is a list holding one empty name, not an empty list, which agrees with the
    // channel count of 1 on the next check.
    EXPECT_EQ(ChannelNamesForLayout(kNoHost, layout), std::vector<std::string>{""});
    EXPECT_EQ(ChannelCountForLayout(kNoHost, layout), 1);
    EXPECT_EQ(DialogueChannelsForLayout(kNoHost, layout), (DialogueChannels{-1, -1, -1}));
    const auto weights = ChannelWeightsOf(layout);
    EXPECT_TRUE(std::all_of(weights.begin(), weights.end(), [](double w) { return w == 0.0; }));
  }
  // An automatic value resolving outside the table falls back the same way.
  EXPECT_EQ(ChannelCountForLayout(AutomaticLayout{200}, kAutomaticChannelLayout), 1);
}

TEST(ChannelLayouts, WeightRowIsPaddedToTwentyFourAndCounted)
{
  ChannelWeightTable table;
  // Two rows exist, so 0 and 1 are the indices that can be set. The row sizes start at zero and
  // the padding has to come from SetChannelWeightRow.
  table.rows.resize(2);
  SetChannelWeightRow(table, 1, {1.0, 0.5});
  ASSERT_EQ(table.rows[1].size(), 24u);
  EXPECT_EQ(table.rows[1][0], 1.0);
  EXPECT_EQ(table.rows[1][1], 0.5);
  EXPECT_EQ(table.rows[1][2], 0.0);
  EXPECT_EQ(table.filledRows, 1);
  // Neither call may change anything: row 5 does not exist, and 25 values do not fit a row of 24.
  // filledRows stays at 1 and row 0 stays empty.
  SetChannelWeightRow(table, 5, {1.0});
  SetChannelWeightRow(table, 0, std::vector<double>(25, 1.0));
  EXPECT_EQ(table.filledRows, 1);
  EXPECT_TRUE(table.rows[0].empty());
}

} // namespace

// A WAV file's channel mask picks the layout whose channels sit at those positions in the
// file's order; a mask no layout has gives -1.
TEST(ChannelLayouts, WaveChannelMasksFindTheLayoutOfTheirPositions)
{
  const struct
  {
    // One bit per speaker position. 0x3F and 0x60F differ in using the back or the side pair for
    // the surrounds, and both find 5.1 ITU.
    uint32_t mask;
    const char* layout;  // nullptr: none
  } rows[] = {
    {0x4, "MONO"},       {0x3, "STEREO"},  {0x7, "LRC"},     {0x107, "LRCS"},
    {0x3F, "5.1 ITU"},   {0x60F, "5.1 ITU"}, {0x33, "QUAD"},  {0x603, "QUAD"},
    {0x63F, "7.1 NM"},   {0x8, nullptr},   {0x0, nullptr},   {0x13F, nullptr},
  };
  const AutomaticLayout automatic;
  for (const auto& row : rows)
  {
    const ChannelLayout layout = LayoutForWaveChannelMask(row.mask);
    if (row.layout == nullptr)
    {
      EXPECT_EQ(layout, -1) << std::hex << row.mask;
      // Must skip the rest, as a null layout name cannot be compared as a string.
      continue;
    }
    EXPECT_EQ(LayoutName(automatic, layout), row.layout) << std::hex << row.mask;
    // Each set bit is one channel in the file: 0x60F has six bits set, matching the six channels
    // of 5.1 ITU.
    EXPECT_EQ(ChannelCountForLayout(automatic, layout), __builtin_popcount(row.mask)) << std::hex << row.mask;
  }
  // Layouts whose channels are not in file order have no mask.
  EXPECT_EQ(WaveChannelMaskOf(2), 0u) << "5.1 DTS: L R Ls Rs C LFE";
  // The reverse lookup yields one mask per layout, here the side pair form, so starting from 0x3F
  // and converting back does not return 0x3F.
  EXPECT_EQ(WaveChannelMaskOf(3), 0x60Fu) << "5.1 ITU";
}
