// The knobs drawn: the value text in the pill in its colour, without colour while greyed, and the
// window-size knob in the colours of the theme.
#include "meter/controls/ValueKnobs.h"
#include "meter/core/ParameterIndex.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/displays/WindowSizeKnob.h"
#include "tests/meter/displays/support_controls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace
{
// CountNear repeats these bounds as plain numbers, so the two must change together.
const RectF kRect(20, 20, 140, 50);

// Pixels of the knob's rect within 40 per channel of the colour.
int CountNear(const RenderTarget& target, int r, int g, int b)
{
  int count = 0;
  for (int y = 20; y < 50; ++y)
    for (int x = 20; x < 140; ++x)
    {
      const SheetColor c = target.At(x, y);
      // The limit is strict: for a red of 220, values from 181 up count.
      if (std::abs(c.r - r) < 40 && std::abs(c.g - g) < 40 && std::abs(c.b - b) < 40)
        ++count;
    }
  return count;
}

TEST(KnobDrawing, ValueTextInItsColourAndWithoutColourWhileGreyed)
{
  DisplayBench bench(160, 70);
  bench.plug.Set(Param::LoudnessScaleRange, 60);
  auto* knob = bench.Add(new RangeKnob(&bench.plug, kRect, ColorARGB(255, 220, 0, 0), ColorARGB(255, 0, 0, 0),
                                       Param::LoudnessScaleRange, 4));
  bench.Draw(*knob);
  EXPECT_GT(CountNear(bench.target, 220, 0, 0), 20) << "the red text of 60";
  EXPECT_GT(CountNear(bench.target, 250, 250, 250), 40) << "the near-white outline";
  EXPECT_TRUE(ColorNear(bench.target.At(80, 21), 250, 250, 250, 30)) << "the pill's top edge";

  knob->GrayOut(true);
  bench.Draw(*knob);
  // A grey has equal channels, so it cannot have red above 180 and green below 40 at once.
  EXPECT_EQ(CountNear(bench.target, 220, 0, 0), 0) << "no colour left while greyed";
  // 250 x 0.7 = 175, which is 75 away from 250 and so outside the tolerance of 40; the same pixels
  // are counted around 175 next.
  EXPECT_EQ(CountNear(bench.target, 250, 250, 250), 0) << "the outline at 70 % brightness";
  EXPECT_GT(CountNear(bench.target, 175, 175, 175), 40);
}

TEST(KnobDrawing, WindowSizeKnobFollowsTheTheme)
{
  DisplayBench bench(160, 70);
  DisplayProperties display;
  auto* knob = bench.Add(new WindowSizeKnob(&bench.plug, &display, kRect, 16));
  const auto draw = [&]
  {
    // Mid grey is more than 40 away from both text colours, so the background is never counted as
    // text.
    bench.target.Clear(128, 128, 128);
    bench.Draw(*knob, false);
  };
  draw();
  EXPECT_GT(CountNear(bench.target, 29, 31, 35), 20) << "dark text on the light theme";
  // The light theme's count serves as the measure for the dark one, which avoids fixed pixel
  // numbers that depend on the font.
  const int lightText = CountNear(bench.target, 29, 31, 35);

  // The theme changes while the knob exists, so the next draw has to pick up the new colours.
  bench.plug.Set(Param::PluginDarkTheme, 1);
  draw();
  EXPECT_LT(CountNear(bench.target, 29, 31, 35), lightText / 4) << "the dark text is gone";
  EXPECT_GT(CountNear(bench.target, 210, 210, 210), lightText / 2) << "light text on the dark theme";
}
} // namespace

TEST(KnobDrawing, EachReleaseAsksTheHostOnceToRefreshItsDisplay)
{
  DisplayBench bench(160, 70);
  bench.plug.Set(Param::LoudnessScaleRange, 60);
  bench.Add(new RangeKnob(&bench.plug, kRect, ColorARGB(255, 220, 0, 0), ColorARGB(255, 0, 0, 0),
                          Param::LoudnessScaleRange, 4));
  const float x = (kRect.left + kRect.right) / 2, y = (kRect.top + kRect.bottom) / 2;
  // Two full gestures, so that a refresh sent only for the first release, or more than once for
  // each, would be noticed.
  for (int press = 0; press < 2; ++press)
  {
    // The events go through the editor at the knob's centre, (80, 35), so they also pass its mouse
    // dispatch.
    bench.editor->OnMouseDown(x, y, MouseModifiers(true));
    bench.editor->OnMouseDrag(x, y - 5, MouseModifiers(true));
    bench.editor->OnMouseUp(x, y - 5, MouseModifiers(true));
  }
  int updates = 0;
  // Other recorded host calls are ignored; only the refresh requests are counted.
  for (const std::string& call : bench.plug.calls)
    updates += call == "update" ? 1 : 0;
  EXPECT_EQ(updates, 2);
}
