/*
 * Builds the meter that tests drive as a plug-in, and switches its measurement mode in parameter,
 * transport and engine together, since a test changing just one would leave them disagreeing.
 */
#include "tests/meter/displays/support_plugin_meter.h"

#include "WDL/IPlug/HostId.h"
#include "tests/meter/support_state.h"

void PluginMeter::SetMode(MeasurementMode mode)
{
  GetParam(Param::MeasurementMode)->Set(static_cast<double>(mode));
  GetTransport().SetMode(mode);
  GetEngine().SetMeasurementMode(mode);
}

std::unique_ptr<PluginMeter> MakePluginMeter()
{
  auto meter = std::make_unique<PluginMeter>();
  meter->SetHostId(kHostReaper);
  ConnectStereo(*meter);
  meter->GetParam(Param::HistogramModeChosen)->Set(1.0);
  meter->SetMode(MeasurementMode::Continuous);
  return meter;
}
