/*
 * Collects what an export writes: a copy of the parameters, channel names and history lengths, and
 * the engine's readouts. ExportSelectionIndex turns seconds into history positions, which
 * ExportRangeSelection can give the engine as its range until it is destroyed. ReadExportReadouts
 * must run during that lifetime to get the export range's numbers instead of the user's.
 */
#include "meter/export/ExportSource.h"

#include "WDL/IPlug/IPlugBase.h"
#include "common/Formatting.h"
#include "engine/LoudnessMeter.h"
#include "engine/QuorvanRecalculate.h"
#include "meter/core/ParameterIndex.h"
#include "meter/displays/DisplayChannelNames.h"
#include "meter/export/ExportText.h"

#include <algorithm>
#include <cmath>

ExportReadouts ReadExportReadouts(const LoudnessMeter& engine)
{
  ExportReadouts r;
  r.integrated = engine.GetReadout(kReadoutIntegratedLufs);
  r.loudnessRange = engine.GetReadout(kReadoutLoudnessRangeLu);
  r.plr = engine.GetReadout(kReadoutPlrLu);
  r.maxMomentary = engine.GetReadout(kReadoutMaxMomentaryLufs);
  r.maxShortTerm = engine.GetReadout(kReadoutMaxShortTermLufs);
  r.maxTruePeak = engine.GetReadout(kReadoutMaxTruePeakDbtp);
  r.dialogueIntegrated = engine.Dialogue().GetIntegrated();
  r.dialogueLoudnessRange = engine.Dialogue().GetLoudnessRange();
  r.speechPercent = engine.Dialogue().GetSpeechPercent();
  return r;
}

ExportSnapshot::ExportSnapshot(const ExportSource& source)
{
  DisplayChannelNames names;
  // Held to the end of the constructor, so that values, names and lengths belong to the same
  // moment.
  SpinLockGuard guard(source.plugin);
  const int count = source.plugin.NParams();
  values.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    values[static_cast<size_t>(i)] = source.plugin.GetParam(i)->Value();
  liveChannelNames = names.Current(source.plugin);
  length100Hz = source.engine.History100HzLength();
  length10Hz = source.engine.History10HzLength();
  historyStart100Hz = source.engine.FirstValid100Hz();
}

std::string ExportSnapshot::Unit() const
{
  return On(Param::UseLkfsUnit) ? "LKFS" : "LUFS";
}

int32_t ExportSelectionIndex(const ExportSnapshot& snap, double seconds)
{
  // 12.347 seconds gives 1234.7 and so position 1234.
  const double index = std::trunc(seconds * 100.0);
  // With nothing recorded, length - 1 is -1; the max keeps the upper bound from falling below the
  // start, which std::clamp requires. With a start of 0 and 500 positions, 7.2 seconds gives 720
  // and is held at 499.
  const double last = static_cast<double>(std::max<int64_t>(snap.historyStart100Hz, snap.length100Hz - 1));
  // Clamped while still a double, because converting a value beyond the int32_t range would be
  // undefined.
  return static_cast<int32_t>(std::clamp(index, static_cast<double>(snap.historyStart100Hz), last));
}

std::string Tenths(double value, const char* suffix)
{
  return FormatTenths(value) + suffix;
}

ExportRangeSelection::ExportRangeSelection(LoudnessMeter& engine, QuorvanRecalculate& recalculation, bool active,
                                           int32_t first, int32_t last)
    : mEngine(engine), mRecalculation(recalculation), mActive(active)
{
  if (!mActive)
    return;
  // The user's range is saved before SetSelection replaces it.
  mUserFirst = recalculation.SelectionFirst();
  mUserLast = recalculation.SelectionLast();
  mEngine.SetSelection(first, last);
}

ExportRangeSelection::~ExportRangeSelection()
{
  if (!mActive)
    return;
  // A measurement still running has to end before the selection changes again.
  mRecalculation.WaitUntilIdle();
  // The graphs still show the user's selection: its readouts come back with it.
  if (mUserFirst == -1 && mUserLast == -1)
    mRecalculation.ClearSelection();
  else
    mEngine.SetSelection(mUserFirst, mUserLast);
}
