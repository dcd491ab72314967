#pragma once

#include "meter/core/ParameterTable.h"

class IParam;

// Gives one parameter the kind, range, step and default of its table row, with empty
// name, label and group. A row of kind None leaves the parameter as it was created.
// The default is passed apart because a few parameters take it from stored settings or
// from the build; it is clamped to the row's range so that resetting a parameter
// to its default never stores a value outside the range.
void InitParameterFromDefinition(IParam& param, const ParameterDefinition& definition, double defaultValue);
inline void InitParameterFromDefinition(IParam& param, const ParameterDefinition& definition)
{
  InitParameterFromDefinition(param, definition, definition.defaultValue);
}
