#pragma once
// Passive controls that tell the user about the meter's state; none is bound to a parameter,
// each reads the plug-in's parameters when it draws.
// - DebugInfo: the help page's block with the platform, deliverable, renderer, bus
//   configuration and channel counts.
// - PresetTargetsInfo: the "i" beside the preset menu; while hovered it opens "PRESET INFO"
//   with the loudness target and every alert limit that is set.
// - RecalculateReadoutsBackground: the tint over the readouts while they show a re-measured
//   range of the graph.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"

#include <string>

class IPlugBase;

class DebugInfo : public IControl
{
public:
  DebugInfo(IPlugBase* plug, const RectF& rect);

  // The block's text, lines separated by "\n". A channel count is the run of connected
  // channels from the first one, so 0 when the first is not connected.
  static std::string Text(IPlugBase& plug);
  void Draw(IGraphics& graphics) override;
};

class PresetTargetsInfo : public IControl, public QuorvanIGraphicsGlobal
{
public:
  static constexpr double kHoverInSeconds = 0.3;
  static constexpr double kHoverOutSeconds = 0.6;
  static constexpr double kSlideSeconds = 0.45;

  // The five bottom-aligned columns of one row group; each value sits on its row's line.
  struct Group
  {
    std::string labels, minValues, maxValues, minUnits, maxUnits;
    bool Empty() const { return labels.empty(); }
  };

  PresetTargetsInfo(IPlugBase* plug, const RectF& rect, const AnimationClock& clock = AnimationClock::Steady());
  ~PresetTargetsInfo() override;

  // Group 1 "ALERTS / TARGETS" or 2 "ALERTS": the rows whose limits are not both at their ends.
  static Group BuildGroup(IPlugBase& plug, int group);
  // "LOUDNESS TARGET"'s value and unit ("LKFS" or "LUFS", never "LU").
  static std::string TargetText(IPlugBase& plug);
  static const char* TargetUnit(IPlugBase& plug);

  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void OnTick() override;
  void Draw(IGraphics& graphics) override;
  void OnAttached() override;

  ControlAnimation& Hover() { return mHover; }
  // The popup's box as last drawn (all zero while closed).
  const RectF& GetPanelRect() const { return mPanel; }
  const ColorARGB& GetIconColor() const { return mIconColor; }
  const ColorARGB& GetPanelColor() const { return mPanelColor; }

private:
  void DrawPopup(IGraphics& graphics, double h);

  ColorARGB mIconColor{255, 29, 31, 35};
  ColorARGB mPanelColor{255, 250, 250, 250};
  ColorARGB mTextColor{255, 29, 31, 35};
  ControlAnimation mHover;
  ControlAnimation mSlide;
  RectF mPanel;
};

class RecalculateReadoutsBackground : public IControl, public QuorvanIGraphicsGlobal
{
public:
  explicit RecalculateReadoutsBackground(const RectF& rect, const AnimationClock& clock = AnimationClock::Steady());
  ~RecalculateReadoutsBackground() override;

  // Also at the tick: the tint follows the selection even while nothing else redraws.
  void OnTick() override;
  void Draw(IGraphics& graphics) override;
  void OnAttached() override;

  ControlAnimation& Active() { return mActive; }

private:
  void FollowSelection();

  ControlAnimation mActive;
};
