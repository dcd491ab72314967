/*
 * Compares the parameter values with those stored by the previous call and stores the new ones in
 * the same pass.
 */
#include "meter/displays/ParamWatch.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"

bool ParamWatch::Changed(const IPlugBase& plug)
{
  const int n = plug.NParams();
  // A changed parameter count also reports a change; resize gives added entries 0.0.
  bool changed = !mSeen || static_cast<int>(mValues.size()) != n;
  mValues.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
  {
    const IParam* param = plug.GetParam(i);
    const double v = param != nullptr ? param->Value() : 0.0;
    // Bitwise: a NaN never reaches a parameter, so != is exact here.
    if (v != mValues[static_cast<std::size_t>(i)])
    {
      mValues[static_cast<std::size_t>(i)] = v;
      changed = true;
    }
  }
  mSeen = true;
  return changed;
}
