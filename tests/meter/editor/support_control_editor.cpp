/*
 * Runs a real editor on a headless platform so that control tests can drive it with synthetic
 * mouse input and a manual clock. SetUp has to come first, since the other helpers work on the
 * editor it attaches. Mouse helpers enter through the editor's own window handlers, so hit testing
 * and capture are exercised too. Window and logical size are equal, so test coordinates are also
 * pixels, cut to whole numbers.
 */
#include "tests/meter/editor/support_control_editor.h"

#include "meter/core/ParameterTable.h"
#include "meter/editor/QGraphicsBackground.h"
#include "meter/presets/GlobalSettings.h"
#include "meter/presets/SettingsFile.h"

#include <algorithm>

void ControlEditorTest::SetUp()
{
  mEditor = AttachHeadlessEditor(*mMeter, mPlatform, mSizeValues);
  RegisterEmbeddedFonts(*mEditor, mFonts);
  mEditor->GetBackend()->SetDefaultFontName("OpenSans-SemiBold");
  mEditor->AddControl(new QGraphicsBackground(mEditor, ColorARGB(255, 24, 28, 36)));
  mMessages = new RecordingMessageBox();
  mMessages->SetRects(RectF());
  mEditor->AddControl(mMessages);
  mEditor->SetMessageBoxControl(mMessages);
  mEditor->EnableCustomMessageBox(true);
  mEditor->SetMouseOverTracking(true);
  mEditor->SetWindowPixelSize(400, 200);
  mEditor->SetLogicalSize(400.f, 200.f);
  mEditor->OpenWindow(nullptr);
  // Fetched only after OpenWindow, which creates it; a null here fails SetUp and the test body is
  // skipped.
  mWindow = mPlatform.LastWindow();
  ASSERT_NE(mWindow, nullptr);
}

void ControlEditorTest::Move(float x, float y)
{
  mEditor->OnMouseMove(static_cast<int>(x), static_cast<int>(y), WindowModifiers());
}

void ControlEditorTest::Click(float x, float y)
{
  WindowModifiers left;
  left.left = true;
  mEditor->OnMouseDown(static_cast<int>(x), static_cast<int>(y), MouseButton::Left, left);
  mEditor->OnMouseUp(static_cast<int>(x), static_cast<int>(y), MouseButton::Left, WindowModifiers());
}

// Follows the platform's message order, where the second press arrives as a double click instead
// of another button down.
void ControlEditorTest::DoubleClick(float x, float y)
{
  Click(x, y);
  WindowModifiers left;
  left.left = true;
  mEditor->OnMouseDoubleClick(static_cast<int>(x), static_cast<int>(y), left);
  mEditor->OnMouseUp(static_cast<int>(x), static_cast<int>(y), MouseButton::Left, WindowModifiers());
}

void ControlEditorTest::Advance(double ms)
{
  // In steps of the window timer: a run shows its time one redraw check later.
  for (double done = 0.0; done < ms; done += IGraphicsWin::kTimerPeriodMs)
  {
    // The last step is cut to the remainder, so the clock advances by exactly ms.
    mClock.AdvanceMs(std::min<double>(IGraphicsWin::kTimerPeriodMs, ms - done));
    RectF dirty;
    mEditor->IsDirty(dirty);
  }
}

int ControlEditorTest::Cursor() const
{
  return mEditor->GetCursorKind();
}

// Empty records are ignored and the last matching one decides. A parameter without a record gives
// false, even for value 0.
bool ControlEditorTest::StoredGlobal(int paramIdx, double value) const
{
  bool found = false;
  for (const GlobalRecord& record : GlobalSettings(*mMeter, GlobalSettingsExcludedParams()).ReadRecords())
    if (record.paramIdx == paramIdx && record.flag != GlobalSettings::kFlagEmpty)
      found = record.value == value;
  return found;
}
