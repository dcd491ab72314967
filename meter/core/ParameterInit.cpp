#include "meter/core/ParameterInit.h"

#include "WDL/IPlug/IParam.h"

#include <algorithm>

void InitParameterFromSpec(IParam& param, const ParameterSpec& spec, double defaultValue)
{
  if (spec.kind == ParamKind::None)
    return;
  const double clampedDefault = std::clamp(defaultValue, spec.minValue, spec.maxValue);
  switch (spec.kind)
  {
  case ParamKind::Bool:
    param.InitBool(clampedDefault);
    break;
  case ParamKind::Int:
    param.InitInt("", static_cast<int>(clampedDefault), static_cast<int>(spec.minValue),
                  static_cast<int>(spec.maxValue));
    break;
  case ParamKind::Enum:
    param.InitEnum("", static_cast<int>(clampedDefault), spec.EnumCount());
    break;
  case ParamKind::Double:
    param.InitDouble("", clampedDefault, spec.minValue, spec.maxValue, spec.step);
    break;
  case ParamKind::None:
    break;
  }
}
