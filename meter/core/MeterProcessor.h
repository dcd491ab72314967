#pragma once
// The meter's block processing: pass-through, input gain, the hand-over to the file job, the
// engine feed under the host transport's rules, the distributions, the resets and what the
// audio path leaves for other threads. It owns the transport, the processing state, the
// distributions and the audio path's queues; it reaches the plug-in through IPlugBase
// (parameters, lock, host, channels) and the few things of the plug-in object that are not
// core through MeterProcessorOwner.

#include "engine/LoudnessMeter.h"
#include "meter/core/AudioPathRequests.h"
#include "meter/core/DistributionHistogram.h"
#include "meter/core/HistogramModeHostDefaults.h"
#include "meter/core/QuorvanProcessing.h"
#include "meter/core/IncomingAudioDetector.h"
#include "meter/core/TransportTracker.h"

#include <atomic>
#include <cstdint>

class IPlugBase;
struct MeasurementStateExtras;

// The plug-in object's part of processing: the hidden game's sound. Plain function
// pointers; any may be null.
struct MeterProcessorOwner
{
  void* context = nullptr;
  // Audio thread, allocates nothing: mixes the game's sound into the first outputs.
  void (*mixIntoOutput)(void* context, double** outputs, int channels, int frames) = nullptr;
  // After a sample-rate change (not the audio thread): the game's voices at the new rate.
  void (*sampleRateChanged)(void* context, double rateHz) = nullptr;
};

class MeterProcessor
{
public:
  // The engine and the flag it watches belong to the plug-in object (the engine is built
  // before this and outlives it).
  MeterProcessor(IPlugBase& plug, LoudnessMeter& engine, std::atomic<uint8_t>& processingFlag,
                 const MeterProcessorOwner& owner);
  MeterProcessor(const MeterProcessor&) = delete;
  MeterProcessor& operator=(const MeterProcessor&) = delete;

  // Audio thread (and the file job): pass-through, input gain, measurement.
  void ProcessBlock(double** inputs, double** outputs, int nFrames);
  // Feeds one block to the engine under the histogram mode's and the transport's rules.
  void AnalyseBlock(double** inputs, int nFrames, int channels);
  // Follows the engine's newest 100 Hz position in the histograms.
  void UpdateDistributions();
  // After a sample-rate or block-size change and on deactivation.
  void Reset();
  // Clears every measurement; engine state only, the editor follows at its next tick.
  void ResetMeasurement();
  // Every parameter's change handling (source 1), then every control marked dirty.
  void RefreshPluginAndControls();
  // Not the audio thread: stores the host defaults the audio path decided, runs what it
  // left of a layout change or a saved layout's return, tops up the history pages' pools.
  void RunAudioPathRequests();
  // The file job's worker, before each batch of blocks it feeds with AnalyseBlock.
  void PrepareOfflineFeed();

  TransportTracker& Transport() { return mTransport; }
  MeterProcessingState& State() { return mProcessing; }
  DistributionHistograms& Distributions() { return mDistributions; }
  EditorEffectQueue& EditorEffects() { return mEditorEffects; }
  AudioPathRequests& Requests() { return mAudioPathRequests; }
  HistogramModeHostDefaults& HostDefaults() { return mHostDefaults; }
  const HistogramModeHostDefaults& HostDefaults() const { return mHostDefaults; }
  IncomingAudioDetector& IncomingAudio() { return mIncomingAudio; }
  // The state's drop-zone texts, emptied by every measurement reset (not owned; may be null).
  void SetDropTexts(MeasurementStateExtras* extras) { mDropTexts = extras; }

private:
  void ApplyPendingLayout();
  // GUI or main thread: the layout saved before a file analysis comes back.
  void RestoreSavedLayout();
  // Parameter 20 resolved: automatic gives the default of the host's channel count, else stereo.
  int ActiveChannelLayout();
  // The engine part of a layout change (any thread, under the spin lock; allocates nothing):
  // false when the layout is the one applied.
  bool ApplyLayoutToEngine(int layout);
  void FeedFrames(double** inputs, int firstFrame, int frames, int channels);
  void MeasureFrames(double** inputs, int firstFrame, int frames, int channels);
  void CountWrittenPosition();

  IPlugBase& mPlug;
  LoudnessMeter& mEngine;
  // Set while a block is processed; the file job waits for it to clear.
  std::atomic<uint8_t>& mProcessingFlag;
  MeterProcessorOwner mOwner;
  TransportTracker mTransport;
  MeterProcessingState mProcessing;
  DistributionHistograms mDistributions;
  EditorEffectQueue mEditorEffects;
  // What the audio path asks other threads to do, the histogram mode's host defaults it
  // decides, and what the paused notice learns of incoming audio.
  AudioPathRequests mAudioPathRequests;
  HistogramModeHostDefaults mHostDefaults;
  IncomingAudioDetector mIncomingAudio;
  MeasurementStateExtras* mDropTexts = nullptr;
};
