/*
 * Pins down how a parameter holds its value and shows it. Each test initialises an IParam with a
 * range and a step, then sends values through Constrain or Set, through the mapping to and from
 * 0..1, or into a display text. Tables of cases carry the edge values: halves, infinities, values
 * out of range, and zero with a sign flag.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "WDL/IPlug/IParam.h"
#include "common/WDL_String.h"

TEST(IParam, CreateGivesAnUninitialisedUnitRange)
{
  auto p = IParam::Create();
  EXPECT_EQ(p->Type(), IParam::kTypeNone);
  EXPECT_EQ(p->KindCode(), 21);
  EXPECT_EQ(p->Value(), 0.0);
  EXPECT_EQ(p->GetMin(), 0.0);
  EXPECT_EQ(p->GetMax(), 1.0);
  EXPECT_EQ(p->GetStep(), 1.0);
  EXPECT_EQ(p->GetFlags(), 0);
  EXPECT_EQ(p->GetShape().GetKind(), 0);
  EXPECT_EQ(p->NDisplayTexts(), 0);
}

TEST(IParam, InitDoubleWidensAnEmptyRangeToOneStep)
{
  IParam p;
  // Minimum and maximum are both 0, so the maximum moves up by one step, 0 + 1 = 1. Without that,
  // mapping to 0..1 would divide by a zero range.
  p.InitDouble("", 0.0, 0.0, 0.0, 1.0);
  EXPECT_EQ(p.Type(), IParam::kTypeDouble);
  EXPECT_EQ(p.GetMax(), 1.0);
  EXPECT_TRUE(p.GetFlags() & IParam::kFlagStepped);
}

TEST(IParam, InitKeepsTheFirstTypeAndCutsLongTexts)
{
  IParam p;
  p.InitInt("a name that is far longer than thirty-two characters", 3, 0, 10, "dB", 0, "grp");
  EXPECT_EQ(p.Type(), IParam::kTypeInt);
  // One of the kTextSize characters is kept for the terminating null.
  EXPECT_EQ(std::strlen(p.GetName()), size_t(IParam::kTextSize - 1));
  EXPECT_STREQ(p.GetLabel(), "dB");
  EXPECT_STREQ(p.GetGroup(), "grp");
  // The second call asks for a double, yet the type given by the first call stays.
  p.InitDouble("", 0.5, 0.0, 1.0, 0.1);
  EXPECT_EQ(p.Type(), IParam::kTypeInt);
}

TEST(IParam, ConstrainRoundsToTheStepThenClamps)
{
  struct Case
  {
    double min, max, step, in, expected;
  };
  // Rounding counts whole steps: 0.375 / 0.25 = 1.5 goes to 2 steps, which is 0.5, and -23.06 /
  // 0.1 = -230.6 goes to -231 steps, which is -23.1. An infinite input ends at the bound on its
  // side.
  const Case cases[] = {
      {0, 1, 0.25, 0.26, 0.25},
      {0, 1, 0.25, 0.375, 0.5},
      {0, 1, 0.25, 0.125, 0.25},    // halves away from zero
      {-1, 1, 0.25, -0.125, -0.25}, // also below zero
      {0, 1, 0.25, 7.0, 1.0},
      {0, 1, 0.25, -3.0, 0.0},
      {-60, 0, 0.1, -23.04, -23.0},
      {-60, 0, 0.1, -23.06, -23.1},
      {0, 86400, 1, 86400.4, 86400},
      {0, 100, 1, std::numeric_limits<double>::infinity(), 100},
      {0, 100, 1, -std::numeric_limits<double>::infinity(), 0},
  };
  for (const Case& c : cases)
  {
    IParam p;
    p.InitDouble("", c.min, c.min, c.max, c.step);
    // A tolerance is needed because a step such as 0.1 has no exact binary form.
    EXPECT_NEAR(p.Constrain(c.in), c.expected, 1e-12)
        << "range " << c.min << ".." << c.max << " step " << c.step << " input " << c.in;
  }
}

TEST(IParam, ConstrainOfNaNGivesTheDefault)
{
  IParam p;
  p.InitDouble("", -23.0, -60.0, 0.0, 0.1);
  // Comparisons with NaN are false, so clamping alone could let it through. The default takes its
  // place, and Set stores that too.
  EXPECT_DOUBLE_EQ(p.Constrain(std::nan("")), -23.0);
  EXPECT_DOUBLE_EQ(p.Set(std::nan("")), -23.0);
  EXPECT_FALSE(std::isnan(p.Value()));
}

TEST(IParam, DisplayPrecisionFollowsTheStep)
{
  struct Case
  {
    double step;
    int precision;
  };
  // The precision is the number of decimals needed to write the step: 0.25 needs 2 and 10 needs
  // none. A step of 1e-9 would need 9 but stops at 6.
  const Case cases[] = {{1, 0}, {10, 0}, {0.1, 1}, {0.25, 2}, {0.01, 2}, {0.001, 3}, {1e-9, 6}};
  for (const Case& c : cases)
  {
    IParam p;
    p.InitDouble("", 0.0, 0.0, 1.0, c.step);
    EXPECT_EQ(p.GetDisplayPrecision(), c.precision) << "step " << c.step;
  }
}

TEST(IParam, NormalisedValuesRoundTripThroughTheLinearShape)
{
  struct Case
  {
    double min, max, step;
  };
  const Case cases[] = {{0, 1, 1}, {-60, 0, 0.1}, {-36, 12, 0.5}, {0, 86400, 1}, {0, 96, 1}};
  for (const Case& c : cases)
  {
    IParam p;
    p.InitDouble("", c.min, c.min, c.max, c.step);
    // The division can land just below a whole number, which a plain cast would cut to one step
    // less.
    const int steps = static_cast<int>(std::lround((c.max - c.min) / c.step));
    // The stride keeps long ranges quick: 86400 steps give 86400 / 50 + 1 = 1729, so 50 values are
    // tried. With a single step the stride is 1 and both ends are tried.
    for (int i = 0; i <= steps; i += (steps / 50) + 1)
    {
      const double value = c.min + i * c.step;
      const double n = p.ToNormalized(value);
      EXPECT_GE(n, 0.0);
      EXPECT_LE(n, 1.0);
      // Both sides go through Constrain, so a tiny error from the mapping is rounded away to the
      // same step.
      EXPECT_NEAR(p.Constrain(p.FromNormalized(n)), p.Constrain(value), 1e-9)
          << "range " << c.min << ".." << c.max << " value " << value;
      p.SetNormalized(n);
      EXPECT_NEAR(p.Value(), p.Constrain(value), 1e-9);
    }
  }
}

TEST(IParam, ToNormalizedIsLimitedToTheUnitRange)
{
  IParam p;
  p.InitDouble("", 0.0, -10.0, 10.0, 0.5);
  EXPECT_EQ(p.ToNormalized(-50.0), 0.0);
  EXPECT_EQ(p.ToNormalized(50.0), 1.0);
  // Zero lies halfway along -10..10: (0 + 10) / 20 = 0.5. GetDefault(true) gives this normalised
  // form of the default, GetDefault(false) the plain one.
  EXPECT_DOUBLE_EQ(p.ToNormalized(0.0), 0.5);
  EXPECT_DOUBLE_EQ(p.GetDefault(true), 0.5);
  EXPECT_DOUBLE_EQ(p.GetDefault(false), 0.0);
}

TEST(IParam, BoolAndEnumInitialisation)
{
  IParam b;
  b.InitBool(1);
  EXPECT_EQ(b.Type(), IParam::kTypeBool);
  EXPECT_EQ(b.GetMin(), 0.0);
  EXPECT_EQ(b.GetMax(), 1.0);
  EXPECT_TRUE(b.Bool());
  ASSERT_EQ(b.NDisplayTexts(), 2);
  EXPECT_STREQ(b.GetDisplayTextForValue(0.0), "off");
  EXPECT_STREQ(b.GetDisplayTextForValue(1.0), "on");
  b.Set(0.5);
  EXPECT_TRUE(b.Bool()); // 0.5 rounds up to 1
  b.Set(0.49);
  EXPECT_FALSE(b.Bool());

  IParam one;
  // One entry would make the range 0..0, so the maximum is raised to 1. With three entries, as
  // below, it is the last index, 2.
  one.InitEnum("", 0, 1);
  EXPECT_EQ(one.GetMax(), 1.0);

  IParam e;
  e.InitEnum("", 2, 3, "", 0, "", {"DESKTOP", "DOCUMENTS", "CUSTOM"});
  EXPECT_EQ(e.Type(), IParam::kTypeEnum);
  EXPECT_EQ(e.Int(), 2);
  EXPECT_EQ(e.GetMax(), 2.0);
  EXPECT_STREQ(e.GetDisplayTextForValue(1.0), "DOCUMENTS");
  EXPECT_EQ(e.Set(1.6), 2.0);
}

TEST(IParam, BoolThresholdIsOneHalf)
{
  IParam p;
  // The fine step keeps 0.49 as it is, so this tests the threshold in Bool itself. With InitBool
  // the value would already have been rounded to 0 or 1.
  p.InitDouble("", 0.0, 0.0, 1.0, 0.01);
  p.Set(0.5);
  EXPECT_TRUE(p.Bool());
  p.Set(0.49);
  EXPECT_FALSE(p.Bool());
}

TEST(IParam, DisplayTextOfANormalisedValue)
{
  struct Case
  {
    const char* name;
    double step;
    int flags;
    double plain;
    const char* expected;
  };
  const Case cases[] = {
      {"precision 0 rounds halves away from zero", 1.0, 0, 2.5, "3"},
      {"precision 0 below zero", 1.0, 0, -2.5, "-3"},
      {"precision 2 with sign", 0.01, IParam::kFlagSignDisplay, 1.5, "+1.50"},
      {"precision 2 with sign at zero", 0.01, IParam::kFlagSignDisplay, 0.0, "0.00"},
      {"precision 2 with sign below zero", 0.01, IParam::kFlagSignDisplay, -1.25, "-1.25"},
      {"negated precision 1", 0.1, IParam::kFlagNegateDisplay, -3.0, "3.0"},
      {"negated zero shows no sign", 0.1, IParam::kFlagNegateDisplay, 0.0, "0.0"},
      {"precision 3", 0.001, 0, 1.0, "1.000"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    IParam p;
    p.InitDouble("", 0.0, -10.0, 10.0, c.step, "", c.flags);
    // A plain 2.5 in -10..10 becomes 12.5 / 20 = 0.625, which is exact, so the half survives the
    // trip and shows as "3". Rounding halves to even would show "2".
    EXPECT_EQ(p.GetDisplayText(p.ToNormalized(c.plain)), c.expected);
  }
}

TEST(IParam, DisplayTextPrefersTheFunctionThenTheEntry)
{
  IParam entries;
  entries.InitEnum("", 0, 3, "", 0, "", {"LOW", "", "HIGH"});
  EXPECT_EQ(entries.GetDisplayText(entries.ToNormalized(2.0)), "HIGH");
  // An empty entry falls back to the number.
  EXPECT_EQ(entries.GetDisplayText(entries.ToNormalized(1.0)), "1");

  IParam function;
  function.InitDouble("", 0.0, 0.0, 1.0, 0.01, "", 0, "", IParam::ShapeLinear(),
                      [](double value, WDL_String& text) { text.Set(value >= 0.5 ? "upper half" : "lower half"); });
  EXPECT_EQ(function.GetDisplayText(0.75), "upper half");

  IParam longText;
  // The function writes 80 characters, more than a display text may hold, so the result is cut in
  // the same way as a name.
  longText.InitDouble("", 0.0, 0.0, 1.0, 0.01, "", 0, "", IParam::ShapeLinear(),
                      [](double, WDL_String& text) { text.Set(std::string(80, 'x').c_str()); });
  EXPECT_EQ(longText.GetDisplayText(0.0).size(), static_cast<size_t>(IParam::kTextSize - 1));
}
