#pragma once
// One measured result as a large number with its unit, coloured against the user's bounds.
// The three held maxima (kinds 4, 5 and 6) reset on a left press, with a ripple over a pill.
// A right press opens the settings window on page 2 instead.
//
// Pull model: the value and the parameters are read when the editor asks whether the
// readout is dirty; it is dirty only when its text or colour changed or the ripple runs.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"

#include <string>

class IPlugBase;
class LoudnessMeter;

// What a readout shows: the number text ("-" when empty), the unit text, the colour.
struct ReadoutPicture
{
  std::string number;
  const char* unit = "";
  ColorARGB color{255, 250, 250, 250};
  bool empty = true;

  bool operator==(const ReadoutPicture& other) const
  {
    return number == other.number && unit == other.unit && color.a == other.color.a && color.r == other.color.r &&
           color.g == other.color.g && color.b == other.color.b && empty == other.empty;
  }
};

// The settings of one kind; other kinds keep these defaults and always show "-".
struct ReadoutKindSettings
{
  bool loudnessUnit = false;
  bool rangeValue = false;
  bool resettable = false;
  int focusId = -2;
  int lowerParam = -1; // -1: -999999
  int upperParam = -1; // -1: 999999
  int emptyThreshold = -70;
  bool known = false;
};

class ReadoutText : public IControl
{
public:
  static constexpr double kNumberSize = 22.0;
  static constexpr double kUnitSize = 14.0;

  ReadoutText(IPlugBase* plug, const RectF& rect, LoudnessMeter& engine, int kind,
              const AnimationClock& clock = AnimationClock::Steady());

  static ReadoutKindSettings SettingsOf(int kind);
  // The picture of a value for the kind under the plug-in's current parameters.
  static ReadoutPicture Compose(const IPlugBase& plug, int kind, double value);

  // The engine's value of the kind (the selection's while one is set); -120 for other kinds.
  double ReadValue() const;
  int Kind() const { return mKind; }
  bool IsResettable() const { return SettingsOf(mKind).resettable; }
  const ControlAnimation& FlashAnimation() const { return mFlash; }
  ControlAnimation& FlashAnimation() { return mFlash; }

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseUp(float x, float y, const MouseModifiers& mod) override { SetDirty(false); }
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  bool IsDirty() override;
  void Draw(IGraphics& graphics) override;

private:
  void DrawPill(qg_context& ctx) const;
  void DrawRipple(qg_context& ctx);

  // Held maxima are written by whole stores; the engine is otherwise only read.
  LoudnessMeter& mEngine;
  int mKind;
  float mClickX = 0.f, mClickY = 0.f;
  ControlAnimation mFlash;
  ReadoutPicture mDrawn;
  bool mFlashShown = false; // the ripple was visible at the last draw
};
