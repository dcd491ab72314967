/*
 * Gathers the addresses of one meter's objects, and callbacks that write, read and reset its
 * measurement, into a single struct for the displays.
 */
#include "meter/editor/MeterDisplayLinks.h"

#include "meter/Quorvan_Meter.h"

DisplayLinks MakeDisplayLinks(Quorvan_Meter& meter)
{
  DisplayLinks links;
  links.engine = &meter.GetEngine();
  links.plug = &meter;
  links.transport = &meter.GetTransport();
  links.settings = &meter.GetSettingsStore();
  links.news = &meter.GetNewsStore();
  links.fallbackFonts = &meter.GetFallbackFonts();
  links.effects = &meter.GetEditorEffects();
  links.extras = &meter.GetStateExtras();
  links.historyCapacity = &meter.GetDisplayHistoryCapacity();
  links.graphsWarmingUp = &meter.GetProcessingState().graphsWarmingUp;
  links.memoryA = &meter.GetGraphMemoryA();
  links.memoryB = &meter.GetGraphMemoryB();
  // The callbacks copy this raw pointer and own nothing; like the addresses above, they must not
  // be used after the meter is destroyed.
  Quorvan_Meter* m = &meter;
  links.writeState = [m](StateChunk& chunk, bool force) { m->WriteMeasurementState(chunk, force); };
  links.resetMeasurement = [m] { m->ResetMeasurement(); };
  links.readState = [m](StateChunk& chunk, int position) { return m->ReadMeasurementState(chunk, position); };
  return links;
}
