#pragma once
// Which channel layout the meter measures, and handing it to the engine. Shared by the
// parameter change of the layout and the audio path, which follows a host whose channel
// count changed.

class IPlugBase;
class LoudnessMeter;
struct MeterProcessingState;

// The layout Param::ChannelConfiguration selects, AUTO resolved from the host's input channel
// count (STEREO while that count is unknown).
int ResolveChannelLayout(IPlugBase& plug);

// Gives the engine that layout with its channel count and dialogue channels unless it has it
// already; true when it changed. Under the plug-in's spin lock; allocates nothing, so the
// audio path may call it.
bool ApplyLayoutToEngine(LoudnessMeter& engine, MeterProcessingState& processing, int layout);
