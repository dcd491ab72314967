#pragma once

#include "meter/core/ParameterIndex.h"

#include <span>
#include <string_view>

// The meter's parameter table: how each of the 221 parameters is initialised, which of
// them the global settings file never holds, and which old "Settings" keys map onto them.
// Pure data, the same in every build (except the one default below).

enum class ParamKind : int
{
  None,   // left as created: range 0 to 1, step 1, default 0, no step rounding
  Bool,   // range 0 to 1, display texts "off" and "on"
  Int,    // step 1
  Enum,   // range 0 to count - 1, step 1
  Double, // step as given
};

struct ParameterDefinition
{
  Param::Index index;
  ParamKind kind;
  double minValue;
  double maxValue;
  double step;
  double defaultValue;
  // Never written to or applied from "Settings-Global": measurement, target, colour-zone,
  // layout and preset state that belongs to one instance or preset.
  bool excludedFromGlobalSettings;

  constexpr bool IsInitialised() const { return kind != ParamKind::None; }
  // Item count for ParamKind::Enum.
  constexpr int EnumCount() const { return static_cast<int>(maxValue - minValue) + 1; }
};

// All 221 rows, in index order (row i describes parameter i).
std::span<const ParameterDefinition, Param::kCount> ParameterTable();

// True for the 66 parameters never stored in "Settings-Global"; false for every other
// parameter and for indices that name no parameter (callers range-check separately).
bool IsExcludedFromGlobalSettings(int index);

// The 66 excluded indices in the order the global settings keep them.
std::span<const int, 66> GlobalSettingsExcludedParams();

// The command-line analyser starts with a fixed STEREO layout instead of the automatic one.
inline constexpr double kCommandLineChannelConfigurationDefault = 1.0;

// Keys of section "Settings" that older versions used for settings that are parameters
// now; the one-time migration reads them in this order.
enum class LegacyKeyKind : int
{
  Bool, // integer value, non-zero is on
  Int,  // 32-bit integer value
  Real, // floating-point value
};

struct LegacySettingKey
{
  std::string_view key;
  LegacyKeyKind kind;
  Param::Index param;
};

std::span<const LegacySettingKey, 46> LegacySettingKeys();
