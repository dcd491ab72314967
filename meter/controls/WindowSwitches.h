#pragma once
// The three round icon switches that open and close the editor's windows: ViewSelectorButton
// (view window, parameter 24), ExportSwitch (export window, 25) and SettingsSwitch (settings
// window, 23). Each sits once in the main page's top bar, where it hops once at the editor's
// first tick, and once in its own window's header, where its hop height is 0. GUI thread only.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"

struct qg_context;

class WindowSwitch : public IControl
{
public:
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  // Arms the start-up hop once.
  void OnTick() override;
  void Draw(IGraphics& graphics) final;

  // Dark (29, 31, 35) in the light theme; in the dark theme 250 while the window is open, 210
  // while it is closed.
  ColorARGB IconColor() const;
  const ControlAnimation& Hover() const { return mHover; }
  const ControlAnimation& Hop() const { return mHop; }

protected:
  WindowSwitch(IPlugBase* plug, const RectF& rect, int paramIdx, double hopHeight, double hopDelaySeconds,
               const AnimationClock& clock);

  virtual ColorARGB AdjustColor(const ColorARGB& color) const { return color; }
  // The icon's path in the draw rect, filled or stroked in the current source colour.
  virtual void DrawIcon(qg_context& ctx, const RectF& r) = 0;

private:
  ControlAnimation mHover;
  ControlAnimation mHop;
};

class ViewSelectorButton : public WindowSwitch, public QuorvanIGraphicsGlobal
{
public:
  static constexpr double kHopDelaySeconds = 0.1;

  ViewSelectorButton(IPlugBase* plug, const RectF& rect, int paramIdx, double hopHeight,
                     const AnimationClock& clock = AnimationClock::Steady());

protected:
  // Through the shared colour-adjust stack, once the editor has handed it out.
  ColorARGB AdjustColor(const ColorARGB& color) const override;
  // A window frame with a contrast sign, on a 24-unit grid in the rect inset by 5.
  void DrawIcon(qg_context& ctx, const RectF& r) override;
};

class ExportSwitch : public WindowSwitch
{
public:
  static constexpr double kHopDelaySeconds = 0.2;

  ExportSwitch(IPlugBase* plug, const RectF& rect, int paramIdx, double hopHeight,
               const AnimationClock& clock = AnimationClock::Steady());

protected:
  // An open box with an arrow out of its top-right corner, in the rect inset by 10.
  void DrawIcon(qg_context& ctx, const RectF& r) override;
};

class SettingsSwitch : public WindowSwitch
{
public:
  static constexpr double kHopDelaySeconds = 0.25;

  SettingsSwitch(IPlugBase* plug, const RectF& rect, int paramIdx, double hopHeight,
                 const AnimationClock& clock = AnimationClock::Steady());

protected:
  // A seven-tooth gear with a round hole.
  void DrawIcon(qg_context& ctx, const RectF& r) override;

private:
  double mGearSize = 0.8;
};
