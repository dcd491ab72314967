// The readouts and the clipping indicator: texts, units and colours by kind and parameters,
// the reset of the held maxima by a press, the settings shortcut of a right press, the
// channel list and its label by width, and redraws only when the picture changes.
#include "meter/core/ParameterIndex.h"
#include "meter/displays/ClippingChannelIndicator.h"
#include "common/Formatting.h"
#include "meter/displays/ReadoutText.h"
#include "tests/meter/displays/support_controls.h"

#include <gtest/gtest.h>

#include <clocale>
#include <vector>

namespace
{
using namespace Param;

// One row of the table below: a readout kind, its raw value and the parameter changes to apply,
// followed by the three parts of the picture they must produce.
struct PictureCase
{
  const char* what;
  int kind;
  double value;
  // Parameter index and value, applied in this order over the plug's defaults; an empty list tests
  // the defaults alone.
  std::vector<std::pair<int, double>> params;
  const char* number;
  const char* unit;
  // Red, green and blue are compared; the alpha given here is not.
  ColorARGB color;
};

// The constructor takes alpha first, then red, green and blue. Orange stands for a value below its
// lower bound and red for one above its upper bound; white is the base colour.
const ColorARGB kWhite(255, 250, 250, 250);
const ColorARGB kOrange(255, 255, 127, 0);
const ColorARGB kRed(255, 241, 60, 69);
} // namespace

TEST(ReadoutText, PictureByKindValueAndParameters)
{
  // Texts have one decimal, and emptiness is judged after rounding: -70.04 becomes -70.0 and shows
  // "-", while -69.94 shows -69.9. Relative mode subtracts the target, so -18.04 with target -16
  // reads -2.0. Bounds still apply to the absolute value: -21.9 reads 1.1 LU against the default
  // target -23 and is red over a bound of -22. The focused red is kRed plus 20 per channel, capped
  // at 255: 241, 60, 69 become 255, 80, 89.
  const PictureCase cases[] = {
      {"integrated just above the empty threshold rounds to it", kReadoutIntegratedLufs, -70.04, {}, "-", "", kWhite},
      {"integrated just inside shows its number", kReadoutIntegratedLufs, -69.94, {}, "-69.9", "  LUFS", kWhite},
      {"a range rounding to 0 is empty", kReadoutLoudnessRangeLu, 0.04, {}, "-", "", kWhite},
      {"a small negative true peak prints minus zero", kReadoutMaxTruePeakDbtp, -0.04, {}, "-0.0", "  dB", kRed},
      {"LKFS naming", kReadoutIntegratedLufs, -23.0, {{UseLkfsUnit, 1}}, "-23.0", "  LKFS", kWhite},
      {"relative mode: the target reads 0.0 LU", kReadoutIntegratedLufs, -23.0, {{RelativeScale, 1}}, "0.0", "  LU",
       kWhite},
      {"relative mode shifts by the target", kReadoutShortTermLufs, -18.04, {{RelativeScale, 1}, {LoudnessTarget, -16}},
       "-2.0", "  LU", kWhite},
      {"relative mode never shifts a range", kReadoutLoudnessRangeLu, 7.0, {{RelativeScale, 1}}, "7.0", "  LU", kWhite},
      {"a range is in LU in absolute mode too", kReadoutPlrLu, 9.0, {}, "9.0", "  LU", kWhite},
      {"equal to the rounded upper bound keeps the base colour", kReadoutIntegratedLufs, -22.04,
       {{IntegratedAlertHigh, -22.0}}, "-22.0", "  LUFS", kWhite},
      {"above the upper bound is red", kReadoutIntegratedLufs, -21.9, {{IntegratedAlertHigh, -22.0}, {ReadoutFocus, 0}}, "-21.9",
       "  LUFS", kRed},
      {"below the lower bound is orange", kReadoutIntegratedLufs, -24.1, {{IntegratedAlertLow, -24.0}}, "-24.1",
       "  LUFS", kOrange},
      {"equal to the rounded lower bound keeps the base colour", kReadoutIntegratedLufs, -23.96,
       {{IntegratedAlertLow, -24.0}}, "-24.0", "  LUFS", kWhite},
      {"colours compare the absolute value in relative mode", kReadoutIntegratedLufs, -21.9,
       {{RelativeScale, 1}, {IntegratedAlertHigh, -22.0}, {ReadoutFocus, 0}}, "1.1", "  LU", kRed},
      {"a range value at its floor is not orange", kReadoutDynamicsLu, 0.1, {{DynamicsAlertLow, 5.0}}, "0.1", "  LU",
       kOrange},
      {"focus brightens a value above its bound", kReadoutIntegratedLufs, -21.0,
       {{IntegratedAlertHigh, -22.0}, {ReadoutFocus, 2}}, "-21.0", "  LUFS", ColorARGB(255, 255, 80, 89)},
      {"focus of another readout does not", kReadoutIntegratedLufs, -21.0,
       {{IntegratedAlertHigh, -22.0}, {ReadoutFocus, 1}}, "-21.0", "  LUFS", kRed},
      {"held maxima are never highlighted", kReadoutMaxMomentaryLufs, 0.5, {{MomentaryMaxAlertHigh, -1}, {ReadoutFocus, 0}},
       "0.5", "  LUFS", kRed},
      {"an unknown kind is empty", 3, -10.0, {}, "-", "", kWhite},
  };
  for (const PictureCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    // A new plug for each row, so that bounds or modes set by an earlier row cannot leak into this
    // one.
    DefaultParamsPlug plug;
    for (const auto& [index, value] : c.params)
      plug.Set(index, value);
    // Compose is static and gets all it needs from the plug, the kind and the value; no control,
    // engine or clock takes part.
    const ReadoutPicture p = ReadoutText::Compose(plug, c.kind, c.value);
    EXPECT_EQ(p.number, c.number);
    // The unit is a C string, so its characters must be compared; EXPECT_EQ would compare the two
    // addresses.
    EXPECT_STREQ(p.unit, c.unit);
    EXPECT_EQ(p.color.r, c.color.r);
    EXPECT_EQ(p.color.g, c.color.g);
    EXPECT_EQ(p.color.b, c.color.b);
  }
}

TEST(ReadoutText, RightPressOpensSettingsAndResetsNothing)
{
  DisplayBench bench;
  bench.engine->RestoreReadouts(-3.0, -5.0, -1.0, -23.0, 6.0);
  // One kind whose held maximum a left press would clear and one that a left press leaves alone;
  // the right press must treat both alike.
  for (int kind : {kReadoutMaxMomentaryLufs, kReadoutIntegratedLufs})
  {
    auto* readout = bench.Add(new ReadoutText(&bench.plug, RectF(0, 0, 180, 30), *bench.engine, kind, bench.clock));
    // The log is emptied for each kind so that the exact comparison below sees this press alone.
    bench.plug.calls.clear();
    // Closes the window again after the first pass, so the second pass proves that its own press
    // opens it. Set itself leaves no entry in the log, as the expected list shows.
    bench.plug.Set(SettingsWindowOpen, 0);
    readout->OnMouseDown(50, 10, MouseModifiers(false, true));
    EXPECT_EQ(bench.plug.GetParam(SettingsPage)->Value(), 2.0);
    EXPECT_EQ(bench.plug.GetParam(SettingsWindowOpen)->Value(), 1.0);
    // Two parameters are committed, each as a host entry followed by a change entry with the same
    // index. Comparing the whole vector fixes the order too and rules out further commits.
    const std::vector<std::string> expected = {"host 30", "change 30 2", "host 23", "change 23 2"};
    EXPECT_EQ(bench.plug.calls, expected);
    // The maximum restored before the loop is still there after the press, for both kinds.
    EXPECT_EQ(bench.engine->GetReadout(kReadoutMaxMomentaryLufs), -3.0);
  }
}

TEST(ReadoutText, LeftPressClearsItsHeldMaximumAndADoubleClickResetsTwice)
{
  DisplayBench bench;
  // The three held maxima, the kinds that a left press clears.
  const int kinds[] = {kReadoutMaxMomentaryLufs, kReadoutMaxShortTermLufs, kReadoutMaxTruePeakDbtp};
  for (int kind : kinds)
  {
    SCOPED_TRACE(kind);
    // Every pass clears something, so all readouts and channel maxima are restored first;
    // otherwise the check that the other maxima survive would fail on the leftovers of the
    // previous pass.
    bench.engine->RestoreReadouts(-3.0, -5.0, -1.0, -23.0, 6.0);
    for (int c = 0; c < LoudnessMeter::kMaxChannels; ++c)
      bench.engine->RestoreChannelMaxTruePeakDb(c, -2.0);
    auto* readout = bench.Add(new ReadoutText(&bench.plug, RectF(0, 0, 180, 30), *bench.engine, kind, bench.clock));
    readout->OnMouseDown(60, 12, MouseModifiers(true));
    EXPECT_EQ(bench.engine->GetReadout(kind), kNoValueDb);
    // The press also starts the ripple animation, which the second half of the loop uses to tell a
    // restart from a run that just goes on.
    EXPECT_TRUE(readout->FlashAnimation().IsRunning());
    for (int other : kinds)
    {
      if (other != kind)
      {
        EXPECT_NE(bench.engine->GetReadout(other), kNoValueDb) << "only its own maximum";
      }
    }
    // The true peak maximum is also held per channel, and its press clears those values as well. A
    // press on either loudness maximum leaves them at -2.0.
    for (int c = 0; c < LoudnessMeter::kMaxChannels; ++c)
      EXPECT_EQ(bench.engine->ChannelMaxTruePeakDb(c), kind == kReadoutMaxTruePeakDbtp ? kNoValueDb : -2.0);

    // The audio side raises it again; the second press of a double click clears it again
    // and restarts the ripple.
    bench.engine->RestoreReadouts(-3.0, -5.0, -1.0, -23.0, 6.0);
    bench.clock.AdvanceMs(500);
    // Two updates are needed because a run shows the progress of the update before it; after the
    // first one alone the value would still lag behind the clock.
    readout->FlashAnimation().Update(false);
    readout->FlashAnimation().Update(false);
    // A precondition for the restart check: if the ripple had not moved past 0.1 by now, a value
    // below 0.1 after the second press would prove nothing.
    ASSERT_GT(readout->FlashAnimation().GetValue(), 0.1);
    readout->OnMouseDown(60, 12, MouseModifiers(true));
    readout->FlashAnimation().Update(false);
    EXPECT_LT(readout->FlashAnimation().GetValue(), 0.1) << "the ripple restarts";
    EXPECT_EQ(bench.engine->GetReadout(kind), kNoValueDb);
  }
  // A readout that holds no maximum ignores the left press: the integrated value from the last
  // restore stays at -23.0 and no ripple starts.
  auto* plain = bench.Add(new ReadoutText(&bench.plug, RectF(0, 0, 180, 30), *bench.engine, kReadoutIntegratedLufs,
                                          bench.clock));
  plain->OnMouseDown(60, 12, MouseModifiers(true));
  EXPECT_EQ(bench.engine->GetReadout(kReadoutIntegratedLufs), -23.0);
  EXPECT_FALSE(plain->FlashAnimation().IsRunning());
}

TEST(ReadoutText, DirtyOnlyWhenTheTextOrColourChanges)
{
  DisplayBench bench;
  bench.engine->RestoreReadouts(-3.0, -5.0, -1.0, -23.0, 6.0);
  auto* readout = bench.Add(
      new ReadoutText(&bench.plug, RectF(10, 10, 190, 40), *bench.engine, kReadoutIntegratedLufs, bench.clock));
  // The draw stores the picture that later IsDirty calls compare with, so the readout is clean
  // right after it.
  bench.Draw(*readout);
  EXPECT_FALSE(readout->IsDirty());
  // Counts pixels in the readout's rectangle that differ from the background 26, 28, 32. Without
  // this check a readout that drew nothing would pass the rest of the test.
  EXPECT_GT(bench.target.CountNot(10, 10, 190, 40, 26, 28, 32, 40), 20) << "the number is drawn";
  // -23.04 rounds to the -23.0 already drawn, so the engine's value has changed but the picture
  // has not.
  bench.engine->RestoreReadouts(-3.0, -5.0, -1.0, -23.04, 6.0);
  EXPECT_FALSE(readout->IsDirty()) << "the same text";
  // The value -23.04 now lies above its upper bound of -23.5 and turns red while its text stays
  // -23.0.
  bench.plug.Set(IntegratedAlertHigh, -23.5);
  EXPECT_TRUE(readout->IsDirty()) << "the colour changed";
  bench.Draw(*readout);
  EXPECT_FALSE(readout->IsDirty());
  // Restored after a draw that made the readout clean, so this dirty state comes from the new
  // number and not from the colour change before it.
  bench.engine->RestoreReadouts(-3.0, -5.0, -1.0, -22.0, 6.0);
  EXPECT_TRUE(readout->IsDirty()) << "the text changed";

  // A held maximum stays dirty while its ripple shows, and once more to clear it.
  auto* held = bench.Add(
      new ReadoutText(&bench.plug, RectF(10, 50, 190, 80), *bench.engine, kReadoutMaxMomentaryLufs, bench.clock));
  bench.Draw(*held);
  EXPECT_FALSE(held->IsDirty());
  held->OnMouseDown(100, 60, MouseModifiers(true));
  // The press changes the number to the empty text, which alone would make the readout dirty.
  // Drawing here uses up that change and leaves the ripple as the reason for the check below.
  bench.Draw(*held);
  bench.clock.AdvanceMs(100);
  held->FlashAnimation().Update(false);
  EXPECT_TRUE(held->IsDirty());
  // Long enough for the ripple to end; the two updates then carry the animation to its resting
  // value before the last draw removes it from the picture.
  bench.clock.AdvanceMs(2000);
  held->FlashAnimation().Update(false);
  held->FlashAnimation().Update(false);
  bench.Draw(*held);
  EXPECT_FALSE(held->IsDirty()) << "the ripple has ended";
}

TEST(ClippingChannelIndicator, ListsChannelsAboveTheTarget)
{
  const std::vector<std::string> names = {"L", "R", "C"};
  struct Case
  {
    const char* what;
    // One maximum per channel, in the order of the names.
    std::vector<double> maxima;
    double target;
    // The text has a leading space, since it is drawn directly after the label, and is empty when
    // no channel is over.
    const char* list;
  } const cases[] = {
      {"two over", {0.5, -0.5, -3.0}, -1.0, " (L R)"},
      {"equal to the rounded target is not listed", {-0.9, -0.96, -1.04}, -1.0, " (L)"},
      {"none", {-5, -5, -5}, -1.0, ""},
      {"only as many as both lists hold", {1.0, 1.0}, -1.0, " (L R)"},
  };
  // ChannelList is static, so the rule can be checked without an engine, a plug or a drawing.
  for (const Case& c : cases)
    EXPECT_EQ(ClippingChannelIndicator::ChannelList(names, c.maxima, c.target), c.list) << c.what;
}

TEST(ClippingChannelIndicator, LabelByWidthAndMarqueeRemeasuredForEveryNewList)
{
  DisplayBench bench;
  auto* indicator =
      bench.Add(new ClippingChannelIndicator(*bench.engine, &bench.plug, RectF(0, 0, 180, 20), bench.clock));
  bench.Draw(*indicator);
  EXPECT_EQ(indicator->LastShown().label, "TRUE PEAK MAX");
  EXPECT_EQ(indicator->LastShown().list, "");
  EXPECT_FALSE(indicator->IsDirty());

  // Both values exceed the default target, so the next comparison with the drawn list finds a
  // difference.
  bench.engine->RestoreChannelMaxTruePeakDb(0, 0.3);
  bench.engine->RestoreChannelMaxTruePeakDb(1, 0.2);
  EXPECT_TRUE(indicator->IsDirty()) << "the list changed";
  bench.Draw(*indicator);
  EXPECT_EQ(indicator->LastShown().label, "TRUE PEAK MAX");
  EXPECT_EQ(indicator->LastShown().list, " (L R)");
  EXPECT_FALSE(indicator->IsDirty());

  // Six names; the long list needs the short label, then the marquee.
  bench.plug.Set(ChannelConfiguration, 3); // 5.1 ITU
  // The configuration must name six channels for all of these maxima to show up in the list.
  for (int c = 0; c < 6; ++c)
    bench.engine->RestoreChannelMaxTruePeakDb(c, 0.5);
  bench.Draw(*indicator);
  const std::string six = indicator->LastShown().list;
  // Makes sure the list really grew; with the short list from before, the label choice would not
  // be tested.
  ASSERT_GT(six.size(), 8u) << six;
  qg_context& ctx = bench.target.Ctx();
  // Measured with the indicator's own function at size 12, so the expectation follows the font in
  // use instead of fixed pixel widths.
  const double wt = indicator->MeasureWidth(ctx, six, 12);
  const double ws = indicator->MeasureWidth(ctx, "TP MAX", 12);
  const double wl = indicator->MeasureWidth(ctx, "TRUE PEAK MAX", 12);
  // The longest label that fits beside the list within the 180 units wins: the full one, then the
  // short one, then none.
  const char* expected = wt + wl <= 180 ? "TRUE PEAK MAX" : (wt + ws <= 180 ? "TP MAX" : "");
  EXPECT_EQ(indicator->LastShown().label, expected);

  // A narrow indicator scrolls; two lists of the same length are measured each.
  auto* narrow =
      bench.Add(new ClippingChannelIndicator(*bench.engine, &bench.plug, RectF(0, 30, 20, 50), bench.clock));
  bench.plug.Set(ChannelConfiguration, 1); // L R
  // Lowers all six channels, including those hidden by the two-channel layout, so that none of
  // them reappears when the layout grows again below.
  for (int c = 0; c < 6; ++c)
    bench.engine->RestoreChannelMaxTruePeakDb(c, -10);
  bench.engine->RestoreChannelMaxTruePeakDb(0, 1.0);
  bench.engine->RestoreChannelMaxTruePeakDb(1, 1.0);
  bench.Draw(*narrow);
  EXPECT_TRUE(narrow->LastShown().scrolling);
  const double first = narrow->Overflow();
  // Overflow is the part of the list that does not fit: its measured width less the 20 units of
  // the indicator.
  EXPECT_NEAR(first, narrow->MeasureWidth(ctx, " (L R)", 12) - 20, 1e-9);
  // The marquee moves 10 units per unit of time, so an overflow of 15 would take 1.5. The duration
  // must follow each new overflow.
  EXPECT_NEAR(narrow->Marquee().GetForwardDuration(), first / 10.0, 1e-9);
  // Checked right after a draw: nothing in the data has changed, and the movement alone asks for
  // the next frame.
  EXPECT_TRUE(narrow->IsDirty()) << "the list scrolls";
  bench.plug.Set(ChannelConfiguration, 3); // L R C LFE Ls Rs
  bench.engine->RestoreChannelMaxTruePeakDb(0, -10);
  bench.engine->RestoreChannelMaxTruePeakDb(1, -10);
  bench.engine->RestoreChannelMaxTruePeakDb(3, 1.0);
  bench.Draw(*narrow);
  const std::string second = narrow->LastShown().list;
  // Both lists have six characters. If that failed, the check below would no longer catch a width
  // cached by text length.
  ASSERT_EQ(second, " (LFE)") << "the same length as the first list";
  EXPECT_NEAR(narrow->Overflow(), narrow->MeasureWidth(ctx, second, 12) - 20, 1e-9) << second;
  // Guards the check above: if both texts happened to be equally wide, a stale width would go
  // unnoticed.
  EXPECT_NE(narrow->Overflow(), first) << "same length, other width";
}
