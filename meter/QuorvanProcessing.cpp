// Block processing of the meter: the operations are MeterProcessor's (meter/core/MeterProcessor.h);
// the editor's side of the tick and the game sound the processor mixes stay here.
#include "meter/Quorvan_Meter.h"

#include "engine/ChannelLayouts.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/displays/GraphDisplays.h"
#include "meter/editor/MeterEditorLinks.h"

void Quorvan_Meter::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  mProcessor.ProcessBlock(inputs, outputs, nFrames);
}

void Quorvan_Meter::AnalyseBlock(double** inputs, int nFrames, int channels)
{
  mProcessor.AnalyseBlock(inputs, nFrames, channels);
}

void Quorvan_Meter::UpdateDistributions()
{
  mProcessor.UpdateDistributions();
}

void Quorvan_Meter::Reset()
{
  mProcessor.Reset();
}

void Quorvan_Meter::ResetMeasurement()
{
  mProcessor.ResetMeasurement();
}

void Quorvan_Meter::RefreshPluginAndControls()
{
  mProcessor.RefreshPluginAndControls();
}

void Quorvan_Meter::RunAudioPathRequests()
{
  mProcessor.RunAudioPathRequests();
}

void Quorvan_Meter::PrepareOfflineFeed()
{
  mProcessor.PrepareOfflineFeed();
}

// Audio thread: while the hidden game's sound is on it replaces the first two outputs.
void Quorvan_Meter::MixGameSound(void* plugin, double** outputs, int channels, int frames)
{
  static_cast<Quorvan_Meter*>(plugin)->mGameSound.MixIntoOutput(outputs, channels, frames);
}

void Quorvan_Meter::ResetGameVoices(void* plugin, double rateHz)
{
  static_cast<Quorvan_Meter*>(plugin)->mGameSound.ResetVoices(rateHz);
}

int Quorvan_Meter::GetDefaultChannelLayout(int channels)
{
  if (channels <= 0)
    return -1;
  return DefaultLayoutForChannelCount(channels);
}

// GUI thread. Takes only the effects it can apply; the display settings, the drop zone
// and the peak bars take theirs from the same queue.
void Quorvan_Meter::RunEditorEffects()
{
  IGraphics* editor = GetEditorWindow();
  if (!editor)
    return;
  const uint32_t effects = mProcessor.EditorEffects().Take(EditorEffectQueue::kMarkControlsDirty |
                                                          EditorEffectQueue::kGraphTrackingToControls |
                                                          EditorEffectQueue::kGraphsSampleRate);
  if (effects & EditorEffectQueue::kGraphsSampleRate)
  {
    const int rate = mProcessor.State().graphsSampleRateHz.load(std::memory_order_relaxed);
    if (mEditorLinks.loudnessGraph)
      mEditorLinks.loudnessGraph->SetSampleRate(rate);
    if (mEditorLinks.truePeakGraph)
      mEditorLinks.truePeakGraph->SetSampleRate(rate);
    if (mEditorLinks.graphWindowSampleRate)
      mEditorLinks.graphWindowSampleRate(rate);
  }
  if (effects & EditorEffectQueue::kGraphTrackingToControls)
    editor->SetControlValueByParam(Param::GraphTracking, GetParam(Param::GraphTracking)->GetNormalized());
  if (effects & EditorEffectQueue::kMarkControlsDirty)
    editor->SetAllControlsDirty(false);
}

void Quorvan_Meter::OnIdleTick(Timer& /*timer*/)
{
  OnEditorTick();
}

void Quorvan_Meter::OnEditorTick()
{
  RunAudioPathRequests();
  RunEditorEffects();
  RunEditorTasks();
  FollowBarsAnimation();
  PublishMenuGroupStates();
  FollowExportFields();
}
