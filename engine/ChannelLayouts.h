// The 97 fixed channel layouts: display names, channel names in buffer order, loudness
// weights, front channels and the layout assumed for a channel count. Every lookup is a
// pure function of the index once the automatic value (1000) is resolved.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Index 0 to 96 of the layout table, or kAutomaticChannelLayout.
using ChannelLayout = int32_t;

constexpr ChannelLayout kAutomaticChannelLayout = 1000;
constexpr ChannelLayout kStereoChannelLayout = 1;
constexpr int kChannelLayoutCount = 97;
constexpr int kMaxLayoutChannels = 24;

// 10^(1.5 / 20): +1.5 dB in amplitude, whose square 1.4125 is the BS.1770 weight of the
// side and surround channels.
constexpr double kSurroundChannelWeight = 1.1885022274370185;

// Front channel positions; -1 where the layout has no such channel.
struct DialogueChannels
{
  int32_t left = -1;
  int32_t right = -1;
  int32_t centre = -1;
  bool operator==(const DialogueChannels&) const = default;
};

// How the automatic layout resolves: to what the plug-in's default-layout operation
// answers for its current input channel count. -1 (no answer, the framework's default)
// resolves to STEREO.
struct AutomaticLayout
{
  int32_t defaultLayout = -1;

  // The meter's own answer: the default layout of that channel count (-1 before the host
  // has told the count, which also gives STEREO).
  static AutomaticLayout ForInputChannels(int inputChannelCount);
  ChannelLayout Resolve(ChannelLayout layout) const;
};

// The default layout for a channel count; STEREO for a count without an entry.
ChannelLayout DefaultLayoutForChannelCount(int channels);

// An index outside 0..96 (after resolving 1000) gives the empty name, one empty channel
// name (so a count of 1) and no front channels; none of these fail.
std::string LayoutName(const AutomaticLayout& automatic, ChannelLayout layout);
std::vector<std::string> ChannelNamesForLayout(const AutomaticLayout& automatic, ChannelLayout layout);
int ChannelCountForLayout(const AutomaticLayout& automatic, ChannelLayout layout);
DialogueChannels DialogueChannelsForLayout(const AutomaticLayout& automatic, ChannelLayout layout);

// One row of 24 amplitude weights per layout, in index order: 1.0, kSurroundChannelWeight,
// or 0 for LFE, LFE1, LFE2 and every position beyond the channel count.
struct ChannelWeightTable
{
  std::vector<std::vector<double>> rows;
  int filledRows = 0;
};

// Clears the table, then fills all 97 rows.
void ChannelWeightsForLayout(ChannelWeightTable& table);
// Makes row exactly 24 doubles: the list at its start, 0 beyond; counts the row as filled.
// A row outside the table, or a list longer than 24, is ignored.
void SetChannelWeightRow(ChannelWeightTable& table, int row, const std::vector<double>& weights);

// The weights of one layout (0..96) as one row of the table; all 0 outside the table.
std::array<double, kMaxLayoutChannels> ChannelWeightsOf(ChannelLayout layout);

// ---- WAVE_FORMAT_EXTENSIBLE channel masks (speaker-position bits, file channels in
// ascending bit order) ----
inline constexpr uint32_t kWaveSpeakerLowFrequency = 0x8;
inline constexpr uint32_t kWaveSpeakerBackPair = 0x10 | 0x20;
inline constexpr uint32_t kWaveSpeakerSidePair = 0x200 | 0x400;

// The layout's mask column: the positions of its channels, or 0 when a channel has no
// position or the channels are not in file order (ascending bits).
uint32_t WaveChannelMaskOf(ChannelLayout layout);
// The first layout with exactly that mask; a mask whose only surround pair is the back
// pair also matches the layout that names it as the side pair (5.1 and quad files write
// either). -1 when none.
ChannelLayout LayoutForWaveChannelMask(uint32_t mask);

