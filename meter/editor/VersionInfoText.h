#pragma once
// The version text in the bottom bar. Five quick clicks open the hidden game: each click adds a
// fifth to a progress that drains again at 0.6 per second, darkening the text from the left as
// it fills. Clicks count only from 1 April 2018 on (local date).

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "qgraphics/qgraphics_text.h"

#include <functional>
#include <string>

class IPlugBase;

class VersionInfoText : public IControl
{
public:
  // The local calendar date (year, month 1-12, day 1-31); false when it cannot be read.
  using DateSource = std::function<bool(int& year, int& month, int& day)>;

  static constexpr double kStep = 0.2;

  VersionInfoText(IPlugBase* plug, const std::string* text, double size, const ColorARGB& color, const RectF& rect,
                  const AnimationClock& clock = AnimationClock::Steady());
  ~VersionInfoText() override;

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  bool IsDirty() override;
  void Draw(IGraphics& graphics) override;

  void SetGameControl(IControl* game) { mGame = game; }
  void SetDateSource(DateSource source);
  double GetProgress() const { return mProgress; }
  // True from 1 April 2018 on.
  static bool ClicksCount(int year, int month);
  static DateSource LocalDate();

private:
  // The progress falls by a twentieth of a step per 1/60 s since the last draw.
  void Drain();

  const std::string* mText = nullptr;
  double mSize = 12.0;
  double mProgress = 0.0;
  bool mRedrawRequest = false;
  IControl* mGame = nullptr;
  const AnimationClock* mClock;
  AnimationClock::TimePoint mLastDrain{};
  bool mDraining = false;
  DateSource mDate;
  qgraphics_text mTextObject;
};
