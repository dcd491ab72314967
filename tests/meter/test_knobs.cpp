// The knobs on the meter's headless editor: drag gearing and overshoot, the wheel step per
// notch, resets, typed entries per parameter type with relative display, the value texts, the
// global settings written after an edit, and the window-size knob's spans and typed spans.
#include "meter/editor/MeterEditorLinks.h"
#include "tests/meter/support_state.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "platform/WindowSink.h"
#include "meter/controls/ValueKnobs.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/ParameterTable.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/displays/WindowSizeKnob.h"
#include "meter/presets/GlobalSettings.h"
#include "meter/presets/SettingsFile.h"
#include "tests/support/HeadlessPlatform.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace
{
using namespace Param;

const RectF kRect(100, 100, 180, 120); // 20 px high
const ColorARGB kDark(255, 29, 31, 35);

// Events go straight to a knob's handlers, so it does not matter that the tests stack several
// knobs on the same rectangle. The editor is still needed for the typed entry, and the meter for
// the parameters and the saved settings.
class KnobTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The typed entry needs an open window: the meter's editor over the headless platform.
    mWindow = new IGraphicsWin(mMeter.get(), mPlatform.Services());
    // The builder's objects go with the meter's own editor.
    mMeter->GetEditorLinks() = MeterEditorLinks();
    mMeter->SetGraphics(mWindow);
    mEditor = mWindow;
    // Pixel size and logical size are equal, so the window works at a scale of 1.
    mWindow->SetWindowPixelSize(1390, 605);
    mWindow->SetLogicalSize(1390.f, 605.f);
    mWindow->OpenWindow(nullptr);
  }
  // The meter goes before the fixture's members do, and takes the window and its controls along. A
  // derived fixture relies on this: its own members are destroyed before those of this class, yet
  // a knob may hold a pointer to one of them.
  void TearDown() override { mMeter.reset(); }
  template <class Knob>
  Knob* Add(Knob* knob)
  {
    mEditor->AddControl(knob);
    return knob;
  }
  IParam& P(int paramIdx) const { return *mMeter->GetParam(paramIdx); }
  double Value(int paramIdx) const { return P(paramIdx).Value(); }
  // Writes the parameter directly, past every knob, to set up a state without the save that
  // follows an edit.
  void Set(int paramIdx, double value) { P(paramIdx).Set(value); }
  // The value "Settings-Global" holds for the parameter; NaN when it holds none.
  double StoredGlobal(int paramIdx) const
  {
    // The records are read anew at each call, so the result is what an edit has really stored. The
    // NaN for a missing record fails any EXPECT_EQ or EXPECT_NEAR, so no test can take "not saved"
    // for a value.
    for (const GlobalRecord& record : GlobalSettings(*mMeter, GlobalSettingsExcludedParams()).ReadRecords())
      if (record.paramIdx == paramIdx && record.flag != GlobalSettings::kFlagEmpty)
        return record.value;
    return std::nan("");
  }
  IGraphicsWin& Win() { return *mWindow; }
  // The entry closes at the window's next timer tick; a committed text reaches its control then.
  void Tick() { mPlatform.loop.AdvanceMs(IGraphicsWin::kTimerPeriodMs); }
  void CloseEntry()
  {
    mEditor->CancelTextEntry();
    Tick();
  }
  // Types into the open entry, which lets only its accepted characters through, and presses Enter.
  void TypeAndEnter(const std::string& text)
  {
    // The text passes through the entry's filter here, unlike a direct call of OnTextEntryDone,
    // which hands the knob any text at all.
    mWindow->OnTextInput(text);
    constexpr int kVkReturn = 13;
    mWindow->OnKeyDown(kVkReturn, WindowModifiers());
    Tick();
  }
  // The flags stand in the order left, right, shift, ctrl. Shift and Ctrl come with the left
  // button held, as in a real drag.
  static MouseModifiers Left() { return MouseModifiers(true); }
  static MouseModifiers Shift() { return MouseModifiers(true, false, true); }
  static MouseModifiers Ctrl() { return MouseModifiers(true, false, false, true); }
  static MouseModifiers Right() { return MouseModifiers(false, true); }

  TempConfigDir mConfig;
  HeadlessPlatform mPlatform; // outlives the window, which the meter owns
  std::unique_ptr<StateTestMeter> mMeter = MakeStateTestMeter();
  IGraphicsWin* mWindow = nullptr;
  IGraphics* mEditor = nullptr;
};

// Gearing is the number of control heights that make up the full range. With 20 px and a gearing
// of 4, that is 80 px of travel.
TEST_F(KnobTest, DragMovesOneRangeOverTheGearingAndKeepsTheOvershoot)
{
  struct Case
  {
    const char* name;
    // A function and not a knob, so that each knob is made in its own round.
    std::function<IKnobControl*()> make;
    int param;
    double start;
    double gearing;
    double range;
  };
  const Case cases[] = {
      {"integer", [&] { return Add(new GraphFillOpacityKnob(mMeter.get(), kRect, 4)); }, GraphFillOpacity, 60, 4,
       100},
      {"double", [&] { return Add(new TruePeakKnob(mMeter.get(), kRect, kDark, kDark, TruePeakMax, 4)); },
       TruePeakMax, -10, 4, 40},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    IKnobControl* knob = c.make();
    // The start value is set before the press, so the drag begins from it.
    Set(c.param, c.start);
    const double lo = P(c.param).GetMin();
    const double hi = P(c.param).GetMax();
    knob->OnMouseDown(140, 110, Left());
    // One control height up moves a quarter of the range with gearing 4.
    knob->OnMouseDrag(140, 90, 0, -20, Left());
    // The integer goes from 60 to 85 and the double from -10 to 0.
    EXPECT_NEAR(Value(c.param), c.start + c.range / c.gearing, 1e-9);
    // Shift or Ctrl: ten times finer.
    knob->OnMouseDrag(140, 50, 0, -40, Shift());
    // 40 px count as 4, a fifth of the height, which adds 5 % of the range: 85 becomes 90 and 0
    // becomes 2. The Ctrl drag of 40 px down then takes exactly this back.
    EXPECT_NEAR(Value(c.param), c.start + c.range / c.gearing * 1.2, 1e-9);
    knob->OnMouseDrag(140, 10, 0, 40, Ctrl());
    EXPECT_NEAR(Value(c.param), c.start + c.range / c.gearing, 1e-9);
    // Far past the top, then back by less than the overshoot: the value stays at the limit.
    knob->OnMouseDrag(140, 10, 0, -200, Left());
    EXPECT_EQ(Value(c.param), hi);
    // The sum is the start, the first drag and the 200 px up (10 heights, 2.5 ranges), less the 1
    // where the top lies. For the integer this is 0.6 + 0.25 + 2.5 - 1 = 2.35 ranges, for the
    // double 2.25.
    const double overshoot = (c.start - lo) / c.range + 0.25 + 2.5 - 1.0; // normalised past the top
    knob->OnMouseDrag(140, 10, 0, static_cast<float>(overshoot * 0.5 * 20 * c.gearing), Left());
    EXPECT_EQ(Value(c.param), hi) << "half of the overshoot back";
    // The remaining half of the overshoot is used up first, and only the last quarter range moves
    // the value. For the integer that is 1.425 ranges or 114 px, ending at 75. A knob that dropped
    // the overshoot at the limit would fall much further.
    knob->OnMouseDrag(140, 10, 0, static_cast<float>((overshoot * 0.5 + 0.25) * 20 * c.gearing), Left());
    EXPECT_NEAR(Value(c.param), hi - c.range / 4, 1e-9) << "a quarter below the top once the overshoot is back";
    // The same at the bottom.
    knob->OnMouseDrag(140, 10, 0, static_cast<float>(3 * 20 * c.gearing), Left());
    // Three ranges down reach the bottom from anywhere.
    EXPECT_EQ(Value(c.param), lo);
  }
}

// A notch is 0.01 of the range and a tenth of that when fine, but not less than one step of the
// parameter. Without that lower bound a whole-number parameter with a small range would round back
// to where it was and the wheel would seem dead.
TEST_F(KnobTest, EveryWheelNotchMovesAtLeastOneStep)
{
  struct Case
  {
    const char* name;
    std::function<IKnobControl*()> make;
    int param;
    double start;
    bool fine;
    double afterUp;
  };
  // The input correction shows both sides of the rule. A plain notch is 0.01 of 120 dB, or 1.2 dB.
  // A fine one is 0.12 dB, which lands on 0.1. The transition and the hours move by 1 in either
  // mode.
  const Case cases[] = {
      {"transition", [&] { return Add(new TransitionKnob(mMeter.get(), kRect, kDark, kDark, 4)); }, ColorTransition,
       0, false, 1},
      {"transition fine", [&] { return Add(new TransitionKnob(mMeter.get(), kRect, kDark, kDark, 4)); },
       ColorTransition, 3, true, 4},
      {"history hours", [&] { return Add(new RamUsageKnob(mMeter.get(), kRect, 4)); }, RamUsageSettings, 18, false,
       19},
      {"history hours fine", [&] { return Add(new RamUsageKnob(mMeter.get(), kRect, 4)); }, RamUsageSettings, 18,
       true, 19},
      {"percent: 0.01 is one step", [&] { return Add(new GraphFillOpacityKnob(mMeter.get(), kRect, 4)); },
       GraphFillOpacity, 60, false, 61},
      {"input correction: 0.01 of 120 dB", [&] { return Add(new InputCorrectionKnob(mMeter.get(), kRect, 4)); },
       InputGainCorrection, 0, false, 1.2},
      {"input correction fine: one 0.1 step", [&] { return Add(new InputCorrectionKnob(mMeter.get(), kRect, 4)); },
       InputGainCorrection, 0, true, 0.1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    IKnobControl* knob = c.make();
    Set(c.param, c.start);
    const MouseModifiers mod = c.fine ? Shift() : Left();
    knob->OnMouseWheel(140, 110, mod, 1);
    EXPECT_NEAR(Value(c.param), c.afterUp, 1e-9);
    // One notch down has to undo one notch up, so rounding to a step must not drift.
    knob->OnMouseWheel(140, 110, mod, -1);
    EXPECT_NEAR(Value(c.param), c.start, 1e-9);
  }
  // These are the values after the last notch down of each knob. Had nothing been saved, the NaN
  // would fail both checks.
  EXPECT_NEAR(StoredGlobal(InputGainCorrection), 0.0, 1e-9) << "every wheel edit is saved";
  EXPECT_EQ(StoredGlobal(RamUsageSettings), 18.0);
}

TEST_F(KnobTest, RightPressAndCtrlDoubleClickReset)
{
  auto* knob = Add(new InputCorrectionKnob(mMeter.get(), kRect, 4));
  Set(InputGainCorrection, 5);
  knob->OnMouseDown(140, 110, Right());
  EXPECT_EQ(Value(InputGainCorrection), 0.0);
  EXPECT_EQ(StoredGlobal(InputGainCorrection), 0.0) << "the reset is saved";
  EXPECT_DOUBLE_EQ(knob->GetDefaultValue(), P(InputGainCorrection).ToNormalized(0));

  // Gives the right drag below something to reset.
  knob->OnMouseWheel(140, 110, Left(), 3);
  ASSERT_NE(Value(InputGainCorrection), 0.0);
  // The press and the wheel have already saved a value. With the file gone, a record found after
  // the drag could come only from the drag.
  std::filesystem::remove(GetSettingsFilePath(GlobalSettings::kFileName, false));
  knob->OnMouseDrag(140, 100, 0, -10, Right());
  EXPECT_EQ(Value(InputGainCorrection), 0.0) << "a right drag resets again";
  EXPECT_TRUE(std::isnan(StoredGlobal(InputGainCorrection))) << "without saving";

  Set(InputGainCorrection, 7);
  knob->OnMouseDblClick(140, 110, Ctrl());
  EXPECT_EQ(Value(InputGainCorrection), 0.0);
  EXPECT_FALSE(Win().IsTextEntryOpen()) << "a Ctrl-double-click never opens the entry";
  EXPECT_EQ(StoredGlobal(InputGainCorrection), 0.0);

  Set(InputGainCorrection, 7);
  knob->OnMouseWheel(140, 110, Left(), -1);
  // One notch down is 1.2 dB, so 7 becomes 5.8.
  EXPECT_NEAR(StoredGlobal(InputGainCorrection), 5.8, 1e-9) << "read back after the edit";
}

TEST_F(KnobTest, TypedEntriesByParameterType)
{
  auto* dbl = Add(new TruePeakKnob(mMeter.get(), kRect, kDark, kDark, TruePeakMax, 4));
  auto* integer = Add(new LoudnessKnob(mMeter.get(), kRect, kDark, kDark, LoudnessBlueThreshold, 4, true, false, false));
  auto* boolean = Add(new OffsetKnob(mMeter.get(), kRect, kDark, kDark, Reserved7, 4));
  struct Case
  {
    IKnobControl* knob;
    int param;
    double before;
    const char* typed;
    double after;
  };
  // A number is read as far as it makes sense: "1.2.3" gives 1.2, and an integer drops the
  // fraction of 7.9. The result is held to the range (50 becomes 10) and to the step (-12.34
  // becomes -12.3). Empty text, a lone minus and numbers too large to hold leave the value alone.
  // A boolean takes only whole words or a digit, so "tru" changes nothing.
  const Case cases[] = {
      {dbl, TruePeakMax, -1, "1.2.3", 1.2},   {dbl, TruePeakMax, -1, "-", -1},
      {dbl, TruePeakMax, -1, "", -1},         {dbl, TruePeakMax, -1, "-12.34", -12.3},
      {dbl, TruePeakMax, -1, "1e999", -1},    {dbl, TruePeakMax, -1, "50", 10},
      {dbl, TruePeakMax, -1, ".5", 0.5},      {integer, LoudnessBlueThreshold, -23, "-18", -18},
      {integer, LoudnessBlueThreshold, -23, "7.9", 7},
      {integer, LoudnessBlueThreshold, -23, "", -23},
      {integer, LoudnessBlueThreshold, -23, "99999999999", -23},
      {boolean, Reserved7, 0, "TRUE", 1},     {boolean, Reserved7, 0, "1", 1},
      {boolean, Reserved7, 0, "tru", 0},      {boolean, Reserved7, 1, "FALSE", 0},
      {boolean, Reserved7, 1, "0", 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.typed) + " into parameter " + std::to_string(c.param));
    // The value before differs from the expected one wherever the text should be accepted, so an
    // ignored entry cannot pass.
    Set(c.param, c.before);
    // The direct call skips the filter of the entry. Otherwise the "e" of "1e999" would never
    // reach the knob.
    c.knob->OnTextEntryDone(c.typed);
    EXPECT_NEAR(Value(c.param), c.after, 1e-9);
  }
  EXPECT_EQ(StoredGlobal(Reserved7), 0.0) << "a typed value is saved";

  struct Offer
  {
    IKnobControl* knob;
    int param;
    double value;
    const char* text;
    const char* characters;
  };
  // The offered text uses only characters the entry accepts, so it can be confirmed unchanged. The
  // integer knob has no decimal point in its set, and the boolean one has the letters of both
  // words in both cases.
  const Offer offers[] = {
      {dbl, TruePeakMax, -1, "-1.0", "-0123456789."},
      {integer, LoudnessBlueThreshold, -18, "-18", "-0123456789"},
      {boolean, Reserved7, 1, "true", "01trueTRUEfalseFALSE"},
      {boolean, Reserved7, 0, "false", "01trueTRUEfalseFALSE"},
  };
  for (const Offer& o : offers)
  {
    SCOPED_TRACE(o.text);
    Set(o.param, o.value);
    o.knob->OnMouseDblClick(140, 110, Left());
    ASSERT_TRUE(Win().IsTextEntryOpen());
    EXPECT_EQ(Win().GetTextEntryControl(), o.knob);
    EXPECT_EQ(Win().GetTextEntryBuffer().TextUtf8(), o.text);
    EXPECT_STREQ(o.knob->GetTextEntryCharacters(), o.characters);
    EXPECT_FALSE(o.knob->GetTextEntryRefusesCharacters());
    EXPECT_STREQ(Win().GetTextEntryStyle().fontName, "OpenSans-SemiBold");
    // The next round must open an entry of its own, and not find this one still open.
    CloseEntry();
  }
}

TEST_F(KnobTest, RelativeDisplayOffersAndReadsAroundTheTarget)
{
  // A relative knob shows the value minus the target and adds the target back to what is typed.
  // With the target at -23, a stored -18 reads as 5.
  Set(RelativeScale, 1);
  Set(LoudnessTarget, -23);
  // TruePeakMax serves here as a parameter with one decimal, hence "5.0", next to a whole-number
  // threshold that shows "5".
  auto* dbl = Add(new LoudnessKnob(mMeter.get(), kRect, kDark, kDark, TruePeakMax, 4, false, false, false));
  auto* integer = Add(new LoudnessKnob(mMeter.get(), kRect, kDark, kDark, LoudnessBlueThreshold, 4, false, false, false));
  auto* absolute = Add(new LoudnessKnob(mMeter.get(), kRect, kDark, kDark, LoudnessGrayThreshold, 4, true, false, false));
  Set(TruePeakMax, -18);
  Set(LoudnessBlueThreshold, -18);
  Set(LoudnessGrayThreshold, -18);
  EXPECT_EQ(dbl->ValueText(), "5.0");
  EXPECT_EQ(integer->ValueText(), "5");
  EXPECT_EQ(absolute->ValueText(), "-18") << "an absolute knob is never relative";

  dbl->OnMouseDblClick(140, 110, Left());
  EXPECT_EQ(Win().GetTextEntryBuffer().TextUtf8(), "5.0");
  // Moved away from -18 while the entry is open, so that the -18 below can come only from the
  // typed text.
  Set(TruePeakMax, 0);
  // The filter drops the space and the letters, leaving "5".
  TypeAndEnter("5 LU");
  EXPECT_FALSE(Win().IsTextEntryOpen());
  EXPECT_EQ(Value(TruePeakMax), -18.0) << "typed through the editor's entry: 5 above -23";
  integer->OnTextEntryDone("2");
  // 2 above -23 is -21.
  EXPECT_EQ(Value(LoudnessBlueThreshold), -21.0);
  absolute->OnTextEntryDone("-30");
  EXPECT_EQ(Value(LoudnessGrayThreshold), -30.0);

  Set(RelativeScale, 0);
  EXPECT_EQ(dbl->ValueText(), "-18.0") << "with the relative scale off the value stands as it is";
}

TEST_F(KnobTest, ValueTexts)
{
  auto* input = Add(new InputCorrectionKnob(mMeter.get(), kRect, 4));
  auto* contrast = Add(new GraphFillContrastKnob(mMeter.get(), kRect, 4));
  auto* saturation = Add(new GraphFillSaturationKnob(mMeter.get(), kRect, 4));
  auto* hours = Add(new RamUsageKnob(mMeter.get(), kRect, 4));
  auto* hit = Add(new NormalizationTargetHitRangeKnob(mMeter.get(), kRect, 4));
  auto* peak = Add(new TruePeakKnob(mMeter.get(), kRect, kDark, kDark, TruePeakMax, 4));
  // The three flags are: absolute, "OFF" at the maximum, "OFF" at the minimum. Each end is
  // switched on its own, so the opposite end still shows its number.
  auto* offAtMin = Add(new LoudnessKnob(mMeter.get(), kRect, kDark, kDark, LoudnessGrayThreshold, 4, true, false, true));
  auto* offAtMax = Add(new LoudnessKnob(mMeter.get(), kRect, kDark, kDark, LoudnessBlueThreshold, 4, true, true, false));
  auto* offset = Add(new OffsetKnob(mMeter.get(), kRect, kDark, kDark, LoudnessScaleOffset, 4));
  struct Case
  {
    ValueKnob* knob;
    int param;
    double value;
    const char* text;
  };
  // Only the input correction marks a positive value with a plus, and zero has no sign. "OFF"
  // belongs to the exact limit: -70 is off, -69 is a number again.
  const Case cases[] = {
      {input, InputGainCorrection, 0, "0.0 dB"},    {input, InputGainCorrection, 0.1, "+0.1 dB"},
      {input, InputGainCorrection, -0.1, "-0.1 dB"}, {input, InputGainCorrection, 12.3, "+12.3 dB"},
      {contrast, GraphFillContrast, -5, "-5%"},      {saturation, GraphFillSaturation, 100, "100%"},
      {hours, RamUsageSettings, 18, "18 HRS"},       {hit, NormalizationTargetHitRange, 1.5, "1.5"},
      {peak, TruePeakMax, -1, "-1.0"},               {offAtMin, LoudnessGrayThreshold, -70, "OFF"},
      {offAtMin, LoudnessGrayThreshold, -69, "-69"}, {offAtMin, LoudnessGrayThreshold, 30, "30"},
      {offAtMax, LoudnessBlueThreshold, 30, "OFF"},  {offAtMax, LoudnessBlueThreshold, -70, "-70"},
      {offset, LoudnessScaleOffset, -12, "-12"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    Set(c.param, c.value);
    EXPECT_EQ(c.knob->ValueText(), c.text);
  }
  EXPECT_EQ(input->GetTextColor(), ValueKnob::kNearWhite);
  EXPECT_EQ(peak->GetTextStyle().size, 15.f);
  EXPECT_EQ(peak->GetTextStyle().color, kDark);
}

// ---- Window size ----

class WindowSizeKnobTest : public KnobTest
{
protected:
  void SetUp() override
  {
    // The base set-up comes first, since it creates the editor that Add puts the knob on.
    KnobTest::SetUp();
    knob = Add(new WindowSizeKnob(mMeter.get(), &display, kRect, 16));
  }
  // A custom length above 0 takes the place of the span chosen by the index, and 0 means that the
  // index counts.
  void Span(int index, int customSeconds)
  {
    Set(GraphWindowSize, index);
    Set(CustomWindowLength, customSeconds);
  }

  DisplayProperties display;
  WindowSizeKnob* knob = nullptr;
};

// Parsing needs no meter or window, so this test does without the fixture.
TEST(WindowSizeKnobParser, TypedSpans)
{
  struct Case
  {
    const char* typed;
    std::optional<long long> seconds;
  };
  // Fields between colons are read from the left as minutes and seconds or, with three, hours,
  // minutes and seconds: "1:02:03" is 3600 + 120 + 3. A fourth field is ignored. A bare number
  // means minutes, so "90" is 5400 s. A unit needs a number before it, and a number without a unit
  // after "45s" is passed over. Spans above a day become 86400 s, but a number that does not fit
  // 64 bits gives no result.
  const Case cases[] = {
      {"1:30", 90},           {"1:02:03", 3723},      {"1h 15m 53s", 4553}, {"1H15M", 4500},
      {"90", 5400},           {"m5", std::nullopt},   {"5m s", std::nullopt}, {"999999:00:00", 86400},
      {"1:2:3:4", 3723},      {":30", std::nullopt},  {"1:", std::nullopt}, {"", std::nullopt},
      {"45s 10", 45},         {"99999999999999999999h", std::nullopt},      {"9999999999999h", 86400},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(WindowSizeKnob::ParseSpanSeconds(c.typed), c.seconds);
  }
}

TEST_F(WindowSizeKnobTest, TypedSpanBecomesTheCustomSpanAndIsSaved)
{
  // The texts below depend on this starting index, so the test stops if the default is a different
  // one.
  ASSERT_EQ(Value(GraphWindowSize), 1.0);
  EXPECT_EQ(knob->SpanText(), "10 sec");
  knob->OnMouseDblClick(140, 110, Left());
  ASSERT_TRUE(Win().IsTextEntryOpen());
  // The entry offers a form that the parser reads back as the same span.
  EXPECT_EQ(Win().GetTextEntryBuffer().TextUtf8(), "10s");
  EXPECT_STREQ(knob->GetTextEntryCharacters(), WindowSizeKnob::kEntryCharacters);
  CloseEntry();

  knob->OnTextEntryDone("1:30");
  EXPECT_EQ(Value(CustomWindowLength), 90.0);
  // The span counts hundredths of a second: 90 s are 9000.
  EXPECT_EQ(knob->CurrentSpan(), 9000);
  EXPECT_EQ(knob->SpanText(), "1m 30s");
  EXPECT_EQ(StoredGlobal(CustomWindowLength), 90.0);

  knob->OnTextEntryDone("m5");
  EXPECT_EQ(Value(CustomWindowLength), 90.0) << "an unreadable entry changes nothing";
  knob->OnTextEntryDone("999999:00:00");
  // A span that is too long is cut to one day and not refused, unlike the unreadable entry above.
  EXPECT_EQ(Value(CustomWindowLength), 86400.0);
  EXPECT_EQ(knob->SpanText(), "24 hrs");
}

// A custom span lies between two list entries, so the first move leaves it for the next longer or
// shorter one, however small the move. A single pixel or a fine notch is enough, where the usual
// gearing would leave the index unchanged.
TEST_F(WindowSizeKnobTest, LeavingACustomSpanGoesToTheNeighbourInTheDirectionOfTravel)
{
  struct Case
  {
    const char* name;
    std::function<void()> act;
    double index;
  };
  // 90 s lies between index 4 (1 min) and index 5 (2 min).
  const Case cases[] = {
      {"wheel up", [&] { knob->OnMouseWheel(140, 110, Left(), 1); }, 5},
      {"wheel down", [&] { knob->OnMouseWheel(140, 110, Left(), -1); }, 4},
      {"drag down", [&] { knob->OnMouseDrag(140, 111, 0, 1, Left()); }, 4},
      {"drag up", [&] { knob->OnMouseDrag(140, 109, 0, -1, Left()); }, 5},
      {"fine wheel up still moves", [&] { knob->OnMouseWheel(140, 110, Ctrl(), 1); }, 5},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Index 10 is far from both neighbours. A result of 4 or 5 therefore comes from the 90 s and
    // not from a step away from the stored index.
    Span(10, 90);
    knob->OnMouseDown(140, 110, Left());
    c.act();
    // The custom length has to be cleared too, or it would go on hiding the new index.
    EXPECT_EQ(Value(CustomWindowLength), 0.0);
    EXPECT_EQ(Value(GraphWindowSize), c.index);
  }
  // Without a custom span the ordinary lower bound of one step applies.
  Span(4, 0);
  knob->OnMouseWheel(140, 110, Shift(), 1);
  EXPECT_EQ(Value(GraphWindowSize), 5.0) << "a fine notch moves one index";
}

TEST_F(WindowSizeKnobTest, ScrollPositionScalesWithTheSpan)
{
  Span(4, 0); // 1 min
  // Positions count back from the newest data at 0, so this view lies 1000 in the past.
  display.SetLength(-1000);
  knob->OnMouseWheel(140, 110, Left(), 1);
  // The notch goes from 1 min (6000) to 2 min (12000). The position is multiplied by the same
  // factor of 2.
  ASSERT_EQ(knob->CurrentSpan(), 12000);
  EXPECT_EQ(display.AnimatedLength(), -2000) << "twice the span, twice as far back";

  display.SetLength(0);
  knob->OnMouseWheel(140, 110, Left(), -1);
  // Halving the span multiplies the position by 0.5, and 0 stays 0.
  EXPECT_EQ(display.AnimatedLength(), 0) << "a view at the newest data stays there";
}

TEST_F(WindowSizeKnobTest, CtrlDoubleClickAndRightPressReturnToTheDefaultSpan)
{
  for (const MouseModifiers& mod : {Ctrl(), Right()})
  {
    // Both parameters start away from their defaults, so a reset that forgot one of them would
    // show.
    Span(10, 90);
    // The two gestures arrive through different handlers: the right button resets at the press,
    // Ctrl at the double-click.
    if (mod.right)
      knob->OnMouseDown(140, 110, mod);
    else
      knob->OnMouseDblClick(140, 110, mod);
    EXPECT_EQ(Value(CustomWindowLength), 0.0);
    EXPECT_EQ(Value(GraphWindowSize), 1.0);
    EXPECT_EQ(knob->SpanText(), "10 sec");
    // The plain double-click opens the entry, so the Ctrl case has to be caught before that
    // happens.
    EXPECT_FALSE(Win().IsTextEntryOpen());
  }
}
} // namespace
