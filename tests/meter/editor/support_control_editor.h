#pragma once
// The meter's editor over the headless platform, opened, with a background, the embedded fonts
// and the in-window message box recorded, and every control's animations on one manual clock:
// the bench of the button, switch and checkbox tests.

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "meter/editor/EditorFonts.h"
#include "tests/meter/editor/support_headless_editor.h"
#include "tests/meter/recording_message_box.h"
#include "tests/meter/support_state.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

class ControlEditorTest : public ::testing::Test
{
protected:
  void SetUp() override;

  template <class Control> Control* Add(Control* control)
  {
    mEditor->AddControl(control);
    return control;
  }
  // Mouse events through the window, in logical units.
  void Move(float x, float y);
  void Click(float x, float y);
  void DoubleClick(float x, float y);
  // The animation clock moves on, with a redraw check at every window timer period.
  void Advance(double ms);
  // The cursor kind the controls asked for last.
  int Cursor() const;
  IParam& P(int paramIdx) const { return *mMeter->GetParam(paramIdx); }
  double Value(int paramIdx) const { return P(paramIdx).Value(); }
  // "Settings-Global" holds a stored record of the parameter with that value.
  bool StoredGlobal(int paramIdx, double value) const;

  ManualAnimationClock mClock; // outlives the controls
  TempConfigDir mConfig;
  HeadlessPlatform mPlatform; // outlives the meter and its editor
  NoSizeValues mSizeValues;
  std::unique_ptr<StateTestMeter> mMeter = MakeStateTestMeter();
  FontSetup mFonts;
  IGraphicsWin* mEditor = nullptr; // owned by the meter
  HeadlessWindow* mWindow = nullptr;
  RecordingMessageBox* mMessages = nullptr;
};
