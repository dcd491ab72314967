#include "engine/MultiMonoMatching.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Names = std::vector<std::string>;

struct NameCase
{
  const char* file;
  const char* label;
  bool matches;
};

const NameCase kNameCases[] = {
    {"Mix.L.wav", "L", true},        {"Mix-L.wav", "L", true},    {"/music/take 3/Mix.Ls.wav", "Ls", true},
    {"Mix.Ls.wav", "L", false}, // the separator and ending enclose the whole label
    {"Mix.11.wav", "1", false},      {"Mix.l.wav", "L", false}, // case-sensitive label
    {"Mix.L.WAV", "L", false},                                  // case-sensitive ending
    {"Mix.L.mp3.wav", "L", true},                               // second ending .mp3.wav
    {"Mix.L.wav.wav", "L", true},                               // second ending .wav.wav
    {"Mix.LFE.wav", "LFE", true},    {"Mix.LFE.wav", "L", false}, {"take-2.wav", "2", true},
    {"L.wav", "L", false},           // no separator
    {".L.wav", "L", true},           // the candidate is the whole name
    {"a.L.wav.b.L.wav", "L", false}, // an earlier copy of the candidate
    {"Mix.Rtm .wav", "Rtm ", true},  // the trailing blank is part of the label
    {"Mix.Rtm.wav", "Rtm ", false},  {"Mix.L.flac", "L", false},
};

TEST(MultiMonoMatching, FileNameTestPerCase)
{
  for (const NameCase& row : kNameCases)
    EXPECT_EQ(FileNameMatchesChannel(row.file, row.label), row.matches) << row.file << " vs " << row.label;
}

struct SetCase
{
  const char* name;
  int inputChannels; // resolves the automatic layout
  ChannelLayout layout;
  Names files;
  bool channelOrder;
  Names expectedFiles;
  Names expectedLabels;
  bool mismatch;
};

const Names kSurround = {"a.L.wav", "a.R.wav", "a.C.wav", "a.LFE.wav", "a.Ls.wav", "a.Rs.wav"};
const Names kSurroundReversed = {"a.Rs.wav", "a.Ls.wav", "a.LFE.wav", "a.C.wav", "a.R.wav", "a.L.wav"};
const Names kSurroundLabels = {"L", "R", "C", "LFE", "Ls", "Rs"};
const Names kSurroundLabelsReversed = {"Rs", "Ls", "LFE", "C", "R", "L"};

Names SeventeenFiles()
{
  Names files = {"m.R.wav", "m.L.wav", "m.1.wav", "m.2.wav"};
  for (int k = 3; k <= 15; ++k)
    files.push_back("m." + std::to_string(k) + ".wav");
  return files;
}

const SetCase kSetCases[] = {
    // The file count differs from the automatic (stereo) layout: 5.1 ITU for six files.
    {"six_files_channel_order", 2, kAutomaticChannelLayout, kSurroundReversed, true, kSurround,
     kSurroundLabels, false},
    {"six_files_file_order_keeps_input_order", 2, kAutomaticChannelLayout, kSurroundReversed, false,
     kSurroundReversed, kSurroundLabelsReversed, false},
    {"six_files_file_order", 2, kAutomaticChannelLayout, kSurround, false, kSurround, kSurroundLabels, false},
    {"stereo_by_number",
     2,
     kAutomaticChannelLayout,
     {"take-2.wav", "take-1.wav"},
     true,
     {"take-1.wav", "take-2.wav"},
     {"1", "2"},
     false},
    {"stereo_by_number_file_order",
     2,
     1,
     {"take-2.wav", "take-1.wav"},
     false,
     {"take-2.wav", "take-1.wav"},
     {"2", "1"},
     false},
    // Explicit 5.1 FILM: L C R Ls Rs LFE.
    {"explicit_layout_channel_order",
     -1,
     4,
     kSurround,
     true,
     {"a.L.wav", "a.C.wav", "a.R.wav", "a.Ls.wav", "a.Rs.wav", "a.LFE.wav"},
     {"L", "C", "R", "Ls", "Rs", "LFE"},
     false},
    // A layout of the wrong size gives way to the default for the number of files.
    {"wrong_size_layout_uses_count_default", -1, 24, kSurround, true, kSurround, kSurroundLabels, false},
    {"unmatched_file_sets_mismatch", -1, 1, {"x.L.wav", "x.left.wav"}, true, {"x.L.wav"}, {"L"}, true},
    {"case_sensitive_names_match_nothing", -1, 1, {"x.l.wav", "x.R.WAV"}, false, {}, {}, true},
    {"empty_set", 2, kAutomaticChannelLayout, {}, true, {}, {}, false},
    // Seventeen files fall back to STEREO: only L, R, 1 and 2 can match.
    {"seventeen_files_channel_order",
     2,
     kAutomaticChannelLayout,
     SeventeenFiles(),
     true,
     {"m.L.wav", "m.1.wav", "m.R.wav", "m.2.wav"},
     {"L", "1", "R", "2"},
     true},
    {"seventeen_files_file_order",
     2,
     kAutomaticChannelLayout,
     SeventeenFiles(),
     false,
     {"m.R.wav", "m.L.wav", "m.1.wav", "m.2.wav"},
     {"R", "L", "1", "2"},
     true},
};

TEST(MultiMonoMatching, SetsMatchInTheRequestedOrder)
{
  for (const SetCase& row : kSetCases)
  {
    SCOPED_TRACE(row.name);
    const ChannelFileMatch match = MatchMultiMonoFiles(AutomaticLayout::ForInputChannels(row.inputChannels),
                                                       row.files, row.layout, row.channelOrder);
    EXPECT_EQ(match.files, row.expectedFiles);
    EXPECT_EQ(match.labels, row.expectedLabels);
    EXPECT_EQ(match.mismatch, row.mismatch);
  }
}

TEST(MultiMonoMatching, ChannelOrderLetsOneFileServeTwoChannelsOfTheSameName)
{
  // Layout 64 names its last two channels Tbr: a file labelled Tbr is taken for both.
  const Names files = {"s.L.wav",   "s.R.wav",   "s.C.wav",   "s.LFE.wav", "s.Lss.wav", "s.Rss.wav",
                       "s.Lrs.wav", "s.Rrs.wav", "s.Tfl.wav", "s.Tfr.wav", "s.Tbr.wav", "s.Tbl.wav"};
  const ChannelFileMatch match = MatchFilesToLayout(AutomaticLayout{}, files, 64);
  ASSERT_EQ(match.files.size(), 12u);
  EXPECT_EQ(match.files[10], "s.Tbr.wav");
  EXPECT_EQ(match.files[11], "s.Tbr.wav");
  EXPECT_EQ(match.labels[11], "Tbr");
  EXPECT_FALSE(match.mismatch); // twelve entries for twelve files, though s.Tbl.wav is absent

  const ChannelFileMatch byFile = MatchMultiMonoFiles(AutomaticLayout{}, files, 64, false);
  EXPECT_EQ(byFile.files.size(), 11u);
  EXPECT_TRUE(byFile.mismatch);
}

TEST(MultiMonoMatching, NameLabelIsTriedBeforeTheNumberLabelOfEachChannel)
{
  // In file order Mix.2.wav is tested against L, "1", R, then "2".
  const ChannelFileMatch match = MatchMultiMonoFiles(AutomaticLayout{}, {"Mix.2.wav", "Mix.L.wav"}, 1, false);
  EXPECT_EQ(match.labels, (Names{"2", "L"}));
}

} // namespace
