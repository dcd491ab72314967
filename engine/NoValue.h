// The level a readout, a history entry or a stored measurement holds when there is nothing
// to show: silence, or nothing measured yet. It is also the floor of the displays and of the
// engine's dB conversions, so every level at or below it reads "no value".
#pragma once

constexpr double kNoValueDb = -120.0;
constexpr float kNoValueDbFloat = static_cast<float>(kNoValueDb);
