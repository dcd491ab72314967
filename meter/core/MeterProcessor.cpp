#include "meter/core/MeterProcessor.h"

#include "engine/ChannelLayouts.h"
#include "meter/core/LayoutSelection.h"
#include "meter/core/MeasurementStateExtras.h"
#include "meter/core/ParameterIndex.h"
#include "WDL/IPlug/HostId.h"
#include "WDL/IPlug/IPlugBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
int CountConnected(const IPlugBase& plugin, bool inputs)
{
  return inputs ? plugin.NInChannelsConnected() : plugin.NOutChannelsConnected();
}
} // namespace

MeterProcessor::MeterProcessor(IPlugBase& plug, LoudnessMeter& engine, std::atomic<uint8_t>& processingFlag,
                               const MeterProcessorOwner& owner)
    : mPlug(plug), mEngine(engine), mProcessingFlag(processingFlag), mOwner(owner), mTransport(plug)
{
}

// Audio thread: no allocation or I/O, no editor object; the spin lock is held for the whole
// block. What needs more is posted (mAudioPathRequests, mEditorEffects).
void MeterProcessor::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  SpinLockGuard guard(mPlug.GetSpinLock());
  // Sequentially consistent with the file job's store of the offline flag and its load of
  // this one: either this block sees the job's flag or the job waits for this block.
  mProcessingFlag.exchange(1);

  mProcessing.connectedInputs = CountConnected(mPlug, true);
  mProcessing.connectedOutputs = CountConnected(mPlug, false);
  mEngine.SetInputChannelCount(mProcessing.connectedInputs);
  const int frames = std::max(0, nFrames);

  if (mProcessing.offlineJobFlag.load())
  {
    UpdateDistributions();
    mProcessingFlag.exchange(0);
    // The file job owns the engine: silence on every output, not only the layout's, so
    // no channel carries whatever the host left in its buffer.
    if (outputs)
      for (int j = 0; j < mPlug.NOutChannels(); ++j)
        if (outputs[j])
          std::fill(outputs[j], outputs[j] + frames, 0.0);
    return;
  }

  ApplyPendingLayout();

  const bool passThrough = mPlug.GetApiKind() != kApiStandalone || mPlug.GetParam(Param::AudioPassThrough)->Bool();
  if (passThrough && outputs)
  {
    const int copied = (mPlug.GetHostId() == kHostFL && mProcessing.connectedInputs > 2) ? 2 : mProcessing.connectedInputs;
    for (int j = 0; j < mProcessing.connectedOutputs && j < mPlug.NOutChannels(); ++j)
    {
      double* out = outputs[j];
      if (!out)
        continue;
      const double* in = (inputs && j < copied && j < mPlug.NInChannels()) ? inputs[j] : nullptr;
      if (!in)
        std::fill(out, out + frames, 0.0);
      else if (in != out)
        std::memmove(out, in, sizeof(double) * static_cast<size_t>(frames));
    }
  }

  // The input gain is applied to a copy inside the engine feed (MeasureFrames). An engine
  // whose setup ran out of memory is not fed until a setup succeeds.
  if (inputs && mPlug.IsSetupComplete())
    AnalyseBlock(inputs, frames, mProcessing.connectedInputs);
  UpdateDistributions();

  // While the hidden game's sound is on it replaces the first two outputs.
  if (outputs && mOwner.mixIntoOutput)
    mOwner.mixIntoOutput(mOwner.context, outputs, std::min(mProcessing.connectedOutputs, mPlug.NOutChannels()), frames);

  mProcessingFlag.exchange(0);
}

// Audio thread. A layout saved before a file analysis comes back once measuring resumes;
// the parameters, the host and the reset are the GUI or main thread's (RestoreSavedLayout).
void MeterProcessor::ApplyPendingLayout()
{
  if (mPlug.GetParam(Param::SavedChannelConfiguration)->Value() != -1.0 && mProcessing.playFlag)
    mAudioPathRequests.Post(AudioPathRequests::kRestoreSavedLayout);
}

void MeterProcessor::RestoreSavedLayout()
{
  const double saved = mPlug.GetParam(Param::SavedChannelConfiguration)->Value();
  if (saved == -1.0 || !mProcessing.playFlag)
    return;
  mPlug.SetParamValue(Param::SavedChannelConfiguration, -1.0, kParamSourceEditor);
  mPlug.SetParamValue(Param::ChannelConfiguration, saved, kParamSourceEditor);
  Reset();
  ResetMeasurement();
  mEditorEffects.Post(EditorEffectQueue::kMarkControlsDirty);
}

int MeterProcessor::ActiveChannelLayout()
{
  return ResolveChannelLayout(mPlug);
}

bool MeterProcessor::ApplyLayoutToEngine(int layout)
{
  SpinLockGuard guard(mPlug.GetSpinLock());
  return ::ApplyLayoutToEngine(mEngine, mProcessing, layout);
}

// Audio thread (or the file job's worker), under the spin lock.
void MeterProcessor::AnalyseBlock(double** inputs, int nFrames, int channels)
{
  SpinLockGuard guard(mPlug.GetSpinLock());

  // A layout that resolves differently now (the host's channel count changed) reaches the
  // engine here, as restored (no reset); the panel rule follows on another thread.
  if (ApplyLayoutToEngine(ActiveChannelLayout()))
    mAudioPathRequests.Post(AudioPathRequests::kLayoutFollowUp);

  mEngine.SetInputChannelCount(channels);
  // Until the host is known the histogram mode takes its host-dependent default: decided
  // here, stored by RunAudioPathRequests.
  mHostDefaults.Decide(mPlug);
  mTransport.Update(nFrames);
  // Live blocks only: a plug-in learns whether audio arrives while its host is stopped; the
  // standalone program and the analyser have no host transport, so their notice never shows.
  if (mProcessing.offlineJobFlag.load() == 0)
  {
    if (mPlug.GetApiKind() == kApiStandalone)
      mIncomingAudio.Clear();
    else
      mIncomingAudio.Detect(mPlug, mTransport, inputs, nFrames, mProcessing.layoutChannelCount);
  }

  // Only the first frame can differ from the rest: a pending reset, a restart request
  // and a jump are all used up by it. The rest goes to the engine in one feed.
  if (nFrames > 0)
    FeedFrames(inputs, 0, 1, channels);
  if (nFrames > 1)
    FeedFrames(inputs, 1, nFrames - 1, channels);

  if (mTransport.Mode() == MeasurementMode::TimeCode && !mTransport.Running())
    mEngine.UpdatePosition100Hz();

  mPlug.GetParam(Param::ElapsedSeconds)->Set(static_cast<double>(mTransport.SampleCounter()) / mPlug.GetSampleRate());
  mProcessing.cachedIntegratedDb = mEngine.GetIntegrated();
}

// Audio thread. Frames [firstFrame, firstFrame + frames) under one set of transport
// decisions, as if fed one by one.
void MeterProcessor::FeedFrames(double** inputs, int firstFrame, int frames, int channels)
{
  const MeasurementMode mode = mTransport.Mode();
  const bool running = mTransport.Running();
  const bool play = mProcessing.playFlag;

  if (mTransport.ResetPending() && running && play)
  {
    ResetMeasurement();
    IParam* tracking = mPlug.GetParam(Param::GraphTracking);
    tracking->Set(1.0);
    mEditorEffects.Post(EditorEffectQueue::kGraphTrackingToControls);
  }

  const bool heldByPausedTimeCode = mode == MeasurementMode::TimeCode && !mPlug.GetParam(Param::SyncPlayheadWhilePaused)->Bool() && !running;
  if (!heldByPausedTimeCode)
  {
    mEngine.SetPosition(std::max<int64_t>(0, mTransport.SampleCounter()));
    if (running && play)
    {
      if (mTransport.RestartRequest())
        mEngine.RequestRestart();
      const bool jumpRestarts = (mode == MeasurementMode::Elapsed && mTransport.Jump() && !mTransport.Loop()) ||
                                (mode == MeasurementMode::TimeCode && mTransport.Jump());
      if (jumpRestarts)
        mEngine.RestartWindows();
      mEngine.SetStartOffset(
          std::max<int64_t>(0, std::llround(static_cast<double>(mTransport.ElapsedSeconds()) * mPlug.GetSampleRate())));
      MeasureFrames(inputs, firstFrame, frames, channels);
    }
    else if (mode == MeasurementMode::Continuous && play)
    {
      MeasureFrames(inputs, firstFrame, frames, channels);
    }
  }

  if (play && (mode == MeasurementMode::Continuous || running))
  {
    mTransport.SetSampleCounter(mTransport.SampleCounter() + frames);
    mTransport.ClearJumpLoopAndRestart();
  }
}

// Audio thread: no allocation. Pieces of at most one 100 Hz period, so each piece writes
// at most one history position and every written position reaches the histograms.
void MeterProcessor::MeasureFrames(double** inputs, int firstFrame, int frames, int channels)
{
  const int feedChannels = std::clamp(channels, 0, LoudnessMeter::kMaxChannels);
  const int period100 = static_cast<int>(mPlug.GetSampleRate()) / 100;
  const int pieceFrames = std::clamp(period100, 1, MeterProcessingState::kFeedFrames);
  const double gain = mProcessing.inputGainFactor;
  const int gainedChannels = std::min(mProcessing.connectedInputs, mProcessing.layoutChannelCount);
  const bool useScratch = gain != 1.0 && gainedChannels > 0;
  DialogueMeter& dialogue = mEngine.Dialogue();

  for (int done = 0; done < frames;)
  {
    const int piece = std::min(pieceFrames, frames - done);
    const int start = firstFrame + done;
    // The dialogue readout falls back to the programme's integrated loudness.
    dialogue.SetFallbackValue(mEngine.GetReadout(kReadoutIntegratedLufs));

    const double* const* feed = inputs;
    int feedFirst = start;
    if (useScratch)
    {
      for (int c = 0; c < feedChannels; ++c)
      {
        double* scratch = mProcessing.gainScratch.data() + static_cast<size_t>(c) * MeterProcessingState::kFeedFrames;
        const double* in = inputs[c];
        if (!in)
          std::fill(scratch, scratch + piece, 0.0);
        else if (c < gainedChannels)
          for (int i = 0; i < piece; ++i)
            scratch[i] = in[start + i] * gain;
        else
          std::memcpy(scratch, in + start, sizeof(double) * static_cast<size_t>(piece));
        mProcessing.feedPointers[static_cast<size_t>(c)] = scratch;
      }
      feed = mProcessing.feedPointers.data();
      feedFirst = 0;
    }

    const int64_t ticksBefore = mEngine.Ticks100Hz();
    mEngine.ProcessBlock(feed, feedFirst, piece);
    if (mEngine.Ticks100Hz() != ticksBefore)
      CountWrittenPosition();
    done += piece;
  }
  dialogue.SetFallbackValue(mEngine.GetReadout(kReadoutIntegratedLufs));
}

// Audio thread. The position the engine has just written: its old value (read back
// before the write) leaves its bin, the new one enters.
void MeterProcessor::CountWrittenPosition()
{
  const int32_t index = mEngine.Current100HzIndex();
  const LoudnessMeter::ReadBack& old = mEngine.ReadBackValues();
  const auto count = [index](DistributionHistogram& histogram, bool oldValid, float oldValue,
                             const FloatHistory& series) {
    if (oldValid)
      histogram.Add(oldValue, -1.0f);
    if (index >= 0 && index < series.Length())
      histogram.Add(series.Get(index), 1.0f);
    histogram.SeeIndex(index);
    histogram.MarkChanged();
  };
  count(mDistributions.loudness, old.shortTermDbValid, old.shortTermDb, mEngine.shortTermDb);
  count(mDistributions.truePeak, old.truePeakValid, old.truePeakDb, mEngine.truePeakDb);
  count(mDistributions.plr, old.dynamicsValid, old.dynamicsDb, mEngine.dynamicsDb);
}

// Positions are counted as the engine writes them (CountWrittenPosition); here the
// histograms only follow a position that moved without a write (a reset, a paused time
// code), so that a value is never counted twice.
void MeterProcessor::UpdateDistributions()
{
  const int32_t index = mEngine.Current100HzIndex();
  for (DistributionHistogram* histogram : {&mDistributions.loudness, &mDistributions.truePeak, &mDistributions.plr})
    if (histogram->CurrentIndex() != index)
      histogram->SeeIndex(index);
  mProcessing.graphsWarmingUp.store(mEngine.Ticks10Hz() <= 30, std::memory_order_relaxed);
}

bool ApplyEngineSampleRate(LoudnessMeter& engine, MeterProcessingState& state, double rateHz)
{
  if (engine.SetSampleRate(rateHz) == SampleRateResult::Accepted)
  {
    state.sampleRateRefusal.clear();
    return true;
  }
  state.sampleRateRefusal = SampleRateRefusalText(rateHz);
  std::fprintf(stderr, "Quorvan Meter: %s The measurement goes on at %.10g Hz.\n", state.sampleRateRefusal.c_str(),
               engine.SampleRate());
  return false;
}

void MeterProcessor::Reset()
{
  SpinLockGuard guard(mPlug.GetSpinLock());
  mProcessing.connectedInputs = CountConnected(mPlug, true);
  mProcessing.connectedOutputs = CountConnected(mPlug, false);
  mEngine.SetInputChannelCount(mProcessing.connectedInputs);

  // A rate the engine refuses changes nothing that depends on the rate: the measurement
  // goes on at the rate it had.
  const double hostRate = mPlug.GetSampleRate();
  const bool refused = hostRate != mProcessing.lastSampleRateHz &&
                       !ApplyEngineSampleRate(mEngine, mProcessing, hostRate);
  const double rate = refused ? mEngine.SampleRate() : hostRate;
  mPlug.GetParam(Param::BwfTimeReference)->Set(0.0);
  mPlug.GetParam(Param::MeasuredSampleRate)->Set(rate);

  if (rate != mProcessing.lastSampleRateHz)
  {
    // The engine's buffers were set up first (above): when memory ran out there, the rate
    // stays unapplied and the next Reset tries again. The time line stays where it was:
    // positions move to the new rate.
    mTransport.RescaleToSampleRate(mProcessing.lastSampleRateHz, rate);
    mProcessing.lastSampleRateHz = rate;
    if (refused)
      mEngine.SetSampleRate(rate); // the engine's own rate, not applied by a Reset yet
    mEngine.SetPosition(std::max<int64_t>(0, mTransport.SampleCounter()));
    const int step = static_cast<int>(rate) / 100;
    for (DistributionHistogram* histogram : {&mDistributions.loudness, &mDistributions.truePeak, &mDistributions.plr})
      histogram->SetUpdateStepFrames(step);
    mProcessing.graphsSampleRateHz.store(static_cast<int32_t>(rate), std::memory_order_relaxed);
    mEditorEffects.Post(EditorEffectQueue::kGraphsSampleRate);
    RefreshPluginAndControls();
    if (mOwner.sampleRateChanged)
      mOwner.sampleRateChanged(mOwner.context, rate);
  }

  mEngine.Dialogue().SetSampleRate(rate);
  UpdateDistributions();
  mPlug.HandleParamChange(Param::ShowPeakMeters, kParamSourceHost);
}

void MeterProcessor::ResetMeasurement()
{
  SpinLockGuard guard(mPlug.GetSpinLock());
  if (mTransport.Mode() != MeasurementMode::TimeCode)
    mTransport.SetSampleCounter(0);
  mTransport.MarkStartNow();
  mTransport.ClearResetPending();
  mEngine.SetPosition(std::max<int64_t>(0, mTransport.SampleCounter()));

  mEngine.Reset();

  mDistributions.loudness.Clear();
  mDistributions.plr.Clear();
  // Emptied here, in order with a state read that fills them after its reset; the text
  // control shows the change at its next tick.
  if (mDropTexts != nullptr)
    mDropTexts->ClearDropTexts();
  // The graph window, the file texts and the peak bars belong to the GUI thread.
  mEditorEffects.Post(EditorEffectQueue::kResetGraphPosition | EditorEffectQueue::kClearFileTexts |
                      EditorEffectQueue::kResetPeakBars);

  mPlug.GetParam(Param::BwfTimeReference)->Set(0.0);
  mPlug.GetParam(Param::MeasuredSampleRate)->Set(mPlug.GetSampleRate());
  mPlug.GetParam(Param::SelectionStart)->Set(-1.0);
  mPlug.GetParam(Param::SelectionEnd)->Set(-1.0);
  UpdateDistributions();
}

void MeterProcessor::RefreshPluginAndControls()
{
  for (int i = 0; i < mPlug.NParams(); ++i)
    mPlug.HandleParamChange(i, kParamSourceStateLoad);
  mEditorEffects.Post(EditorEffectQueue::kMarkControlsDirty);
}

void MeterProcessor::RunAudioPathRequests()
{
  mHostDefaults.StoreDecided(mPlug);
  const uint32_t requests = mAudioPathRequests.TakeAll();
  if (requests & AudioPathRequests::kLayoutFollowUp)
    mPlug.HandleParamChange(Param::ShowPeakMeters, kParamSourceStateLoad);
  if (requests & AudioPathRequests::kRestoreSavedLayout)
    RestoreSavedLayout();
  mEngine.TopUpHistoryPages();
}

void MeterProcessor::PrepareOfflineFeed()
{
  {
    SpinLockGuard guard(mPlug.GetSpinLock());
    mHostDefaults.Decide(mPlug);
  }
  RunAudioPathRequests();
}
