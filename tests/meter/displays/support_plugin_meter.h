#pragma once
// A meter as a plug-in sees it: the test sets the API kind and the transport its host reports.
// Stereo in and out, the histogram mode chosen by the user (no host defaults apply).

#include "meter/Quorvan_Meter.h"

#include <memory>

class PluginMeter : public Quorvan_Meter
{
public:
  TimeInfo hostTime = TimeInfo::NoHostTransport();
  int apiKind = kApiVst3;
  void GetTimeInfo(TimeInfo* info) override { *info = hostTime; }
  int GetApiKind() override { return apiKind; }

  // The parameter, the tracker and the engine together, as a refresh keeps them.
  void SetMode(MeasurementMode mode);
};

// A VST3 meter in REAPER, stereo, in CONTINUOUS mode.
std::unique_ptr<PluginMeter> MakePluginMeter();
