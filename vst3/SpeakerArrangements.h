#pragma once
// The speaker arrangements the plug-in offers a VST3 host for each channel count (bit masks of
// the VST3 speaker set); the first of a row is the default. Counts without a row (0, 17 to 23,
// over 24) have none.

#include <cstdint>

// The default arrangement for a channel count, 0 (empty) when there is none.
uint64_t DefaultSpeakerArrangement(int channels);
// True when the arrangement is not empty and is in the row of its own number of speakers.
bool IsSupportedSpeakerArrangement(uint64_t arrangement);
int SpeakerCount(uint64_t arrangement);
