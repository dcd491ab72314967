// The time-code fields of the export settings on an editor over the headless platform, driven
// through synthetic clicks and typing: what each rate mode shows, what a typed digit group
// stores, the limits and the BWF time reference.
#include "WDL/IPlug/graphics/AnimationClock.h"
#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "meter/core/ParameterIndex.h"
#include "meter/displays/SyncTimeCode.h"
#include "meter/displays/TimeCodeControl.h"
#include "meter/editor/QGraphicsBackground.h"
#include "resources/EmbeddedFonts.h"
#include "tests/WDL/IPlug/graphics/support_editor.h"
#include "tests/meter/displays/support_render.h"
#include "tests/support/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace Param;

const RectF kFieldRect(10, 10, 155, 40); // the builder's 145 x 30
const RectF kSyncRect(200, 10, 285, 40);  // and 85 x 30

class TimeCodeFieldTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The editor paints only what a plug-in with a resize control reports dirty.
    mPlug.SetResizeControl(&mSizeValues);
    mWindow = new IGraphicsWin(&mPlug, mPlatform.Services());
    mPlug.SetGraphics(mWindow);
    for (const EmbeddedFont& font : EmbeddedOpenSansFonts())
      mWindow->RegisterMemoryFont(font.name, font.data, static_cast<int>(font.size));
    mWindow->GetBackend()->SetDefaultFontName("OpenSans-SemiBold");
    mWindow->SetWindowPixelSize(400, 100);
    mWindow->SetLogicalSize(400.f, 100.f);
    mWindow->OpenWindow(nullptr);
    mWindow->SetMouseOverTracking(true);
    mWindow->AddControl(new QGraphicsBackground(mWindow, ColorARGB(255, 24, 28, 36)));
    mStart = Add(TimeCodeStart);
    mEnd = Add(TimeCodeEnd);
    mSync = new SyncTimeCode(&mPlug, kSyncRect, mStart, mEnd, mClock);
    mWindow->AddControl(mSync);
    // Longer than every time stored below unless a case says otherwise.
    Set(ElapsedSeconds, 1e6);
    Set(MeasuredSampleRate, 48000);
    Tick();
  }

  TimeCodeControl* Add(int paramIdx)
  {
    const float top = paramIdx == TimeCodeStart ? 0.f : 50.f;
    auto* field = new TimeCodeControl(&mPlug, RectF(kFieldRect.left, kFieldRect.top + top, kFieldRect.right,
                                                    kFieldRect.bottom + top),
                                      paramIdx, TimeCodeFps, mClock);
    mWindow->AddControl(field);
    return field;
  }
  void Set(int paramIdx, double value) { mPlug.GetParam(paramIdx)->Set(value); }
  double Value(int paramIdx) const { return mPlug.GetParam(paramIdx)->Value(); }
  // A window timer tick: the paint lays the groups out, a closed entry hands its text over.
  void Tick() { mPlatform.loop.AdvanceMs(IGraphicsWin::kTimerPeriodMs); }
  // What the field shows after the parameters changed.
  std::string Shown(TimeCodeControl& field)
  {
    field.SetDirty(false);
    Tick();
    return field.ShownText();
  }
  void Press(TimeCodeControl& field, int group, MouseButton button = MouseButton::Left)
  {
    Tick(); // lays the groups out for the current mode
    const RectF& box = field.GroupBox(group);
    ASSERT_FALSE(box.IsAllZero()) << "group " << group;
    const int x = static_cast<int>((box.left + box.right) / 2);
    const int y = static_cast<int>((box.top + box.bottom) / 2);
    mWindow->OnMouseDown(x, y, button, WindowModifiers());
    mWindow->OnMouseUp(x, y, button, WindowModifiers());
  }
  // Clicks the group, types into its entry and presses Enter.
  void Type(TimeCodeControl& field, int group, const std::string& text)
  {
    Press(field, group);
    ASSERT_TRUE(mWindow->IsTextEntryOpen());
    mWindow->OnTextInput(text);
    constexpr int kVkReturn = 13;
    mWindow->OnKeyDown(kVkReturn, WindowModifiers());
    Tick();
    ASSERT_FALSE(mWindow->IsTextEntryOpen());
  }

  HeadlessPlatform mPlatform; // outlives the window, which the plug-in owns
  ManualAnimationClock mClock;
  NoGuiSizeValues mSizeValues;
  DefaultParamsPlug mPlug;
  IGraphicsWin* mWindow = nullptr;
  TimeCodeControl* mStart = nullptr;
  TimeCodeControl* mEnd = nullptr;
  SyncTimeCode* mSync = nullptr;
};

TEST_F(TimeCodeFieldTest, EachRateModeShowsTheStoredSeconds)
{
  struct Case
  {
    int rateMenu;
    double seconds;
    const char* shown;
  };
  const Case cases[] = {
      {2, 3725.48, "01:02:05:12"},
      {0, 3725.48, "01:02:01:18"}, // real seconds at 23.976: 89322 frames
      {4, 60.0, "00:01:00;02"},    // label seconds: the skipped label moves up to ;02
      {10, 600.0, "00:10:00;00"},
      {16, 1.005, "00:00:01.005"},
      {15, 1.0 + 119.0 / 120.0, "00:00:01:119"},
      {17, 3.0005, "3.0005"},
      {17, 1.99996, "2.0000"}, // rounded once, not "1.10000"
      {17, 0.0, "0.0000"},
      {18, 1.5, "72000"},
      // Outside the menu: 25 frames per second.
      {-1, 3725.48, "01:02:05:12"},
      {19, 3725.48, "01:02:05:12"},
      {1000, 3725.48, "01:02:05:12"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.rateMenu) + " " + c.shown);
    Set(TimeCodeFps, c.rateMenu);
    Set(TimeCodeStart, c.seconds);
    EXPECT_EQ(Shown(*mStart), c.shown);
  }
}

TEST_F(TimeCodeFieldTest, TypedGroupStoresItsTime)
{
  struct Case
  {
    const char* name;
    int rateMenu;
    double start;
    int group;
    const char* typed;
    double stored;
    const char* shown;
  };
  const Case cases[] = {
      {"fraction digit", 17, 3.0, 1, "5", 3.0005, "3.0005"},
      {"whole seconds", 17, 3.25, 2, "12", 12.25, "12.2500"},
      {"samples", 18, 0.0, 1, "48000", 1.0, "48000"},
      {"samples beyond 32 bits", 18, 0.0, 1, "3000000000", 62500.0, "3000000000"},
      {"frames", 2, 10.0, 1, "12", 10.48, "00:00:10:12"},
      {"minutes carry into the hour", 2, 0.0, 3, "75", 4500.0, "01:15:00:00"},
      {"hours", 8, 59.0, 4, "2", 7259.0, "02:00:59:00"},
      {"skipped drop-frame label", 4, 60.0, 1, "00", 1802.0 / 30.0, "00:01:00;02"},
      {"milliseconds", 16, 1.0, 1, "5", 1.005, "00:00:01.005"},
      {"three-digit frames", 15, 0.0, 1, "119", 119.0 / 120.0, "00:00:00:119"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Set(TimeCodeFps, c.rateMenu);
    Set(TimeCodeStart, c.start);
    Type(*mStart, c.group, c.typed);
    EXPECT_NEAR(Value(TimeCodeStart), c.stored, 1e-9);
    EXPECT_EQ(Shown(*mStart), c.shown);
  }
}

TEST_F(TimeCodeFieldTest, StoredTimeStaysWithinTheMeasuredDuration)
{
  Set(TimeCodeFps, 2);
  Set(ElapsedSeconds, 100.0);
  Set(TimeCodeEnd, 50.0);
  Type(*mEnd, 4, "01");
  EXPECT_NEAR(Value(TimeCodeEnd), 100.0, 1e-9) << "an end beyond the duration is the duration";
  EXPECT_EQ(Shown(*mEnd), "00:01:40:00");

  Set(ElapsedSeconds, 0.0);
  Set(TimeCodeStart, 0.0);
  Type(*mStart, 2, "30");
  EXPECT_EQ(Value(TimeCodeStart), 0.0);
  Set(TimeCodeStart, 20.0);
  EXPECT_EQ(Shown(*mStart), "00:00:00:00") << "a stored value beyond the duration shows the duration";
}

TEST_F(TimeCodeFieldTest, TimeReferenceShiftsWhatIsShownAndTyped)
{
  Set(TimeCodeFps, 2);
  Set(UseBwfTimeReference, 1.0);
  Set(BwfTimeReference, 3600.0);
  Set(TimeCodeStart, 0.0);
  EXPECT_EQ(Shown(*mStart), "01:00:00:00");
  Type(*mStart, 2, "10");
  EXPECT_NEAR(Value(TimeCodeStart), 10.0, 1e-9);
  EXPECT_EQ(Shown(*mStart), "01:00:10:00");

  // In samples the reference counts at the sample rate.
  Set(TimeCodeFps, 18);
  EXPECT_EQ(Shown(*mStart), std::to_string(3610 * 48000));

  Set(UseBwfTimeReference, 0.0);
  Set(TimeCodeFps, 2);
  EXPECT_EQ(Shown(*mStart), "00:00:10:00");
}

TEST_F(TimeCodeFieldTest, OnlyTheGroupWhoseEntryIsOpenTakesTheText)
{
  Set(TimeCodeFps, 2);
  Set(TimeCodeStart, 3725.0); // 01:02:05:00
  // An entry closed with Escape leaves nothing waiting.
  Press(*mStart, 4);
  ASSERT_TRUE(mWindow->IsTextEntryOpen());
  constexpr int kVkEscape = 27;
  mWindow->OnKeyDown(kVkEscape, WindowModifiers());
  Tick();
  ASSERT_FALSE(mWindow->IsTextEntryOpen());
  EXPECT_NEAR(Value(TimeCodeStart), 3725.0, 1e-9);
  Type(*mStart, 2, "30");
  EXPECT_EQ(Shown(*mStart), "01:02:30:00");

  // Text without a number keeps the group; a right press opens nothing.
  mStart->Group(3).entryPending = true;
  mStart->OnTextEntryDone("");
  EXPECT_EQ(Shown(*mStart), "01:02:30:00");
  Press(*mStart, 1, MouseButton::Right);
  EXPECT_FALSE(mWindow->IsTextEntryOpen());
  // The entry accepts digits only.
  Press(*mStart, 1);
  mWindow->OnTextInput("1a-2");
  mWindow->OnKeyDown(13, WindowModifiers());
  Tick();
  EXPECT_EQ(Shown(*mStart), "01:02:30:12");
}

TEST_F(TimeCodeFieldTest, HoverHighlightsTheGroupUnderThePointer)
{
  Tick();
  const RectF& minutes = mStart->GroupBox(3);
  mWindow->OnMouseMove(static_cast<int>((minutes.left + minutes.right) / 2),
                       static_cast<int>((minutes.top + minutes.bottom) / 2), WindowModifiers());
  EXPECT_EQ(mWindow->GetCursorKind(), TimeCodeControl::kCursorIBeam);
  EXPECT_EQ(mStart->Group(3).Highlight().GetDirection(), ControlAnimation::kForward);
  EXPECT_EQ(mStart->Group(2).Highlight().GetDirection(), ControlAnimation::kBackward);
  mClock.AdvanceSeconds(0.35);
  Tick();
  Tick(); // a run shows its end one advance after its time is up
  EXPECT_NEAR(mStart->Group(3).Highlight().GetValue(), 0.1, 1e-9);

  mStart->OnMouseOut();
  EXPECT_EQ(mWindow->GetCursorKind(), 0);
  EXPECT_EQ(mStart->Group(3).Highlight().GetDirection(), ControlAnimation::kBackward);
}
TEST_F(TimeCodeFieldTest, SyncSetsStartToZeroAndEndToTheDurationInOnePress)
{
  Set(TimeCodeFps, 2);
  Set(TimeCodeStart, 12.0);
  Set(TimeCodeEnd, 20.0);
  Set(ElapsedSeconds, 90.5);
  Tick();
  mWindow->OnMouseDown(240, 25, MouseButton::Left, WindowModifiers());
  mWindow->OnMouseUp(240, 25, MouseButton::Left, WindowModifiers());
  EXPECT_EQ(Value(TimeCodeStart), 0.0);
  EXPECT_NEAR(Value(TimeCodeEnd), 90.5, 1e-9);
  EXPECT_EQ(Shown(*mStart), "00:00:00:00");
  EXPECT_EQ(Shown(*mEnd), "00:01:30:12");

  // The icon turns once in 0.6 s, and the next press turns it again from the start.
  EXPECT_EQ(mSync->SyncAnimation().GetDirection(), ControlAnimation::kForward);
  for (int i = 0; i < 110; ++i)
  {
    mClock.AdvanceMs(IGraphicsWin::kTimerPeriodMs);
    Tick();
  }
  EXPECT_EQ(mSync->SyncAnimation().GetValue(), 1.0);
  Set(ElapsedSeconds, 0.0);
  mWindow->OnMouseDown(240, 25, MouseButton::Left, WindowModifiers());
  mClock.AdvanceMs(IGraphicsWin::kTimerPeriodMs);
  Tick();
  EXPECT_LT(mSync->SyncAnimation().GetValue(), 0.5);
  EXPECT_EQ(Value(TimeCodeEnd), 0.0) << "no measurement yet: the end is 0";

  // The push buttons' hover.
  mWindow->OnMouseMove(240, 25, WindowModifiers());
  EXPECT_EQ(mWindow->GetCursorKind(), 11);
  EXPECT_EQ(mSync->Hover().GetDirection(), ControlAnimation::kForward);
  mSync->OnMouseOut();
  EXPECT_EQ(mWindow->GetCursorKind(), 0);
  EXPECT_EQ(mSync->Hover().GetDirection(), ControlAnimation::kBackward);

  // Without a bound parameter there is nothing to set.
  SyncTimeCode unbound(&mPlug, kSyncRect, nullptr, nullptr, mClock);
  unbound.OnMouseDown(240, 25, MouseModifiers(true));
  unbound.ResetBoundParam();
  unbound.SetBoundParamToElapsedTime();
}
} // namespace
