#pragma once
// The editor's resize corner: a triangle in the bottom-right corner whose opaque part grows
// toward the far end of its gradient while the pointer is over it. White in the dark theme and
// while the tooltip bar runs along the bottom, dark grey otherwise.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IGraphicsResize.h"

class GUIResizeCustomized : public IGraphicsResize
{
public:
  static constexpr int kThemeParam = 68;

  GUIResizeCustomized(IPlugBase* plug, IGraphics* graphics, const AnimationClock& clock = AnimationClock::Steady());
  ~GUIResizeCustomized() override;

  void DrawHandle(IGraphics& graphics, const RectF& rect) override;
  void OnHoverStart() override;
  void OnHoverEnd() override;

  // Written by the parameter handler: the tooltip bar (parameter 86) is on.
  void SetTooltipBarFlag(bool on) { mTooltipBar = on; }
  bool GetTooltipBarFlag() const { return mTooltipBar; }
  ControlAnimation& Hover() { return mHover; }

private:
  ControlAnimation mHover;
  bool mTooltipBar = false;
};
