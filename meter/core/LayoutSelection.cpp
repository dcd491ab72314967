/*
 * Turns the layout parameter into a concrete layout index, then hands a changed one to the engine
 * and records it in the processing state, so a repeated call with the same index stops at the
 * first comparison.
 */
#include "meter/core/LayoutSelection.h"

#include "WDL/IPlug/IPlugBase.h"
#include "engine/ChannelLayouts.h"
#include "engine/LoudnessMeter.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/QuorvanProcessing.h"

int ResolveChannelLayout(IPlugBase& plug)
{
  int layout = plug.GetParam(Param::ChannelConfiguration)->Int();
  if (layout == kAutomaticChannelLayout)
  {
    layout = plug.GetDefaultChannelLayout(static_cast<int>(plug.GetHostInputChannelValue()));
    if (layout < 0)
      layout = kStereoChannelLayout;
  }
  return layout;
}

bool ApplyLayoutToEngine(LoudnessMeter& engine, MeterProcessingState& processing, int layout)
{
  if (layout == processing.lastAppliedLayout)
    return false;
  processing.lastAppliedLayout = layout;
  const AutomaticLayout automatic{layout};
  const int channels = ChannelCountForLayout(automatic, layout);
  engine.SetLayout(layout, channels);
  engine.SetDialogueChannels(DialogueChannelsForLayout(automatic, layout));
  // AnalyseBlock passes this count to the incoming-audio detection, and MeasureFrames applies the
  // input gain only to channels below it.
  processing.layoutChannelCount = channels;
  return true;
}
