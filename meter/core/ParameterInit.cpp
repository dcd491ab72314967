/*
 * Sets up a parameter object from its table row, choosing the init call by the row's kind after
 * limiting the default to the row's range.
 */
#include "meter/core/ParameterInit.h"

#include "WDL/IPlug/IParam.h"

#include <algorithm>

void InitParameterFromDefinition(IParam& param, const ParameterDefinition& definition, double defaultValue)
{
  if (definition.kind == ParamKind::None)
    return;
  const double clampedDefault = std::clamp(defaultValue, definition.minValue, definition.maxValue);
  switch (definition.kind)
  {
  case ParamKind::Bool:
    param.InitBool(clampedDefault);
    break;
  case ParamKind::Int:
    param.InitInt("", static_cast<int>(clampedDefault), static_cast<int>(definition.minValue),
                  static_cast<int>(definition.maxValue));
    break;
  case ParamKind::Enum:
    // Only a count is passed, so enum values start at 0; the parameter table checks that its enum
    // rows do.
    param.InitEnum("", static_cast<int>(clampedDefault), definition.EnumCount());
    break;
  case ParamKind::Double:
    param.InitDouble("", clampedDefault, definition.minValue, definition.maxValue, definition.step);
    break;
  case ParamKind::None:
    break;
  }
}
