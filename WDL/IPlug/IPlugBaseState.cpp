// The parameter block of IPlugBase:
//   int32 first-group count, int32 second-group count, int32 G,
//   G doubles (the resize control's GUI-size values),
//   one double per parameter, index 0 first.

#include "WDL/IPlug/IPlugBase.h"

#include <vector>

namespace
{
constexpr int64_t kValueBytes = static_cast<int64_t>(sizeof(double));

struct ParamBlock
{
  int32_t firstCount = 0;
  int32_t secondCount = 0;
  int32_t guiCount = 0;
  std::vector<double> guiValues;
  std::vector<double> paramValues;
};

// Reads a whole block at `position`; -1 when any part is missing or a count is
// negative. The sizes are checked before anything is allocated.
int ReadParamBlock(const StateChunk& chunk, int position, ParamBlock& block)
{
  position = chunk.Get(&block.firstCount, position);
  position = chunk.Get(&block.secondCount, position);
  position = chunk.Get(&block.guiCount, position);
  if (position < 0 || block.firstCount < 0 || block.secondCount < 0 || block.guiCount < 0)
    return -1;
  const int64_t nParams = static_cast<int64_t>(block.firstCount) + block.secondCount;
  const int64_t end = position + (block.guiCount + nParams) * kValueBytes;
  if (end > chunk.Size())
    return -1;
  block.guiValues.resize(static_cast<size_t>(block.guiCount));
  block.paramValues.resize(static_cast<size_t>(nParams));
  for (double& v : block.guiValues)
    position = chunk.Get(&v, position);
  for (double& v : block.paramValues)
    position = chunk.Get(&v, position);
  return position;
}
} // namespace

bool IPlugBase::SerializeParams(StateChunk& chunk)
{
  const int guiCount = mResizeControl ? mResizeControl->NGuiSizeValues() : 0;
  bool ok = chunk.Put(static_cast<int32_t>(mFirstGroupParamCount)) > 0;
  ok = ok && chunk.Put(static_cast<int32_t>(mSecondGroupParamCount)) > 0;
  ok = ok && chunk.Put(static_cast<int32_t>(guiCount)) > 0;
  for (int i = 0; ok && i < guiCount; ++i)
  {
    const IParam* value = mResizeControl->GetGuiSizeValue(i);
    ok = chunk.Put(value ? value->Value() : 0.0) > 0;
  }
  const int n = NParams();
  for (int i = 0; ok && i < n; ++i)
  {
    const double value = mParams[i]->Value();
    TraceMessage("IPlugBase::SerializeParams", __LINE__, "%d %s %f", i, mParams[i]->GetName(), value);
    ok = chunk.Put(value) > 0;
  }
  return ok;
}

int IPlugBase::UnserializeParams(const StateChunk& chunk, int position)
{
  int32_t storedFirst = 0, storedSecond = 0, storedGui = 0;
  position = chunk.Get(&storedFirst, position);
  if (position >= 0)
    position = chunk.Get(&storedSecond, position);
  if (position >= 0)
    position = chunk.Get(&storedGui, position);
  // Negative counts cannot come from a writer: the block is damaged.
  if (storedFirst < 0 || storedSecond < 0 || storedGui < 0)
    position = -1;

  // Reads `count` stored values into `target(i, value)` for i below `current`
  // and steps over the rest by their size. A value that cannot be read is
  // not stored: the position becomes -1 and reading ends.
  auto readValues = [&](int64_t count, int64_t current, auto&& target)
  {
    const int64_t used = count < current ? count : current;
    for (int64_t i = 0; i < used && position >= 0; ++i)
    {
      double value = 0.0;
      position = chunk.Get(&value, position);
      if (position >= 0)
        target(static_cast<int>(i), value);
    }
    if (position >= 0 && count > used)
    {
      const int64_t next = position + (count - used) * kValueBytes;
      position = next <= chunk.Size() ? static_cast<int>(next) : -1;
    }
  };

  // Without a resize control the stored GUI-size values are stepped over.
  const int guiCurrent = mResizeControl ? mResizeControl->NGuiSizeValues() : 0;
  readValues(storedGui, guiCurrent,
             [&](int i, double value)
             {
               if (IParam* guiValue = mResizeControl->GetGuiSizeValue(i))
                 guiValue->Set(value);
             });

  readValues(storedFirst, mFirstGroupParamCount,
             [&](int i, double value)
             {
               TraceMessage("IPlugBase::UnserializeParams", __LINE__, "%d %s %f", i, mParams[i]->GetName(),
                            value);
               mParams[i]->Set(value);
             });
  readValues(storedSecond, mSecondGroupParamCount,
             [&](int j, double value)
             {
               const int i = mFirstGroupParamCount + j;
               TraceMessage("IPlugBase::UnserializeParams", __LINE__, "%d %s %f", i, mParams[i]->GetName(),
                            value);
               mParams[i]->Set(value);
             });

  {
    SpinLockGuard guard(mLock);
    const int n = NParams();
    for (int i = 0; i < n; ++i)
      HandleParamChange(i, kParamSourceStateLoad);
  }
  return position;
}

bool IPlugBase::PatchParamInChunk(StateChunk& chunk, int paramIdx, double value)
{
  const int nParams = NParams();
  if (paramIdx < 0 || paramIdx >= nParams)
    return false;

  ParamBlock stored;
  if (ReadParamBlock(chunk, 0, stored) < 0)
    return false;

  const int guiCount = mResizeControl ? mResizeControl->NGuiSizeValues() : 0;
  std::vector<double> guiValues(static_cast<size_t>(guiCount));
  for (int l = 0; l < guiCount; ++l)
  {
    if (l < stored.guiCount)
      guiValues[l] = stored.guiValues[l];
    else
    {
      const IParam* current = mResizeControl->GetGuiSizeValue(l);
      guiValues[l] = current ? current->Value() : 0.0;
    }
  }
  std::vector<double> paramValues(static_cast<size_t>(nParams));
  for (int m = 0; m < nParams; ++m)
  {
    if (m == paramIdx)
      paramValues[m] = value;
    else if (m < static_cast<int64_t>(stored.paramValues.size()))
      paramValues[m] = stored.paramValues[m];
    else
      paramValues[m] = mParams[m]->Value();
  }

  // Written aside first, so a chunk that cannot grow keeps its old block.
  StateChunk rewritten;
  bool ok = rewritten.Put(static_cast<int32_t>(mFirstGroupParamCount)) > 0;
  ok = ok && rewritten.Put(static_cast<int32_t>(mSecondGroupParamCount)) > 0;
  ok = ok && rewritten.Put(static_cast<int32_t>(guiCount)) > 0;
  for (int l = 0; ok && l < guiCount; ++l)
    ok = rewritten.Put(guiValues[l]) > 0;
  for (int m = 0; ok && m < nParams; ++m)
    ok = rewritten.Put(paramValues[m]) > 0;
  if (!ok)
    return false;
  rewritten.legacyContainers = chunk.legacyContainers;
  chunk = std::move(rewritten);
  return true;
}
