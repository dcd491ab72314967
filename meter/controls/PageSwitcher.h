#pragma once
// The page switcher of the settings, export and view windows: a rounded bar naming the current
// page with a left and a right arrow that step through the pages with wrap-around, and the row of
// dots under it, the current page's bright. Both read the page from their parameter at every
// draw or tick and keep no selection of their own; a value outside the page list shows (and
// steps from) the nearest page. A step only writes the parameter; the plug-in's change handler
// slides the pages. GUI thread only.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"

#include <memory>
#include <string>
#include <vector>

class PageSwitcher : public IControl
{
public:
  PageSwitcher(IPlugBase* plug, const RectF& rect, int paramIdx, std::vector<std::string> pageNames,
               const AnimationClock& clock = AnimationClock::Steady());

  // The left half steps back, the right half (its centre included) forward.
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void OnAttached() override;
  void Draw(IGraphics& graphics) override;

  // The page shown now.
  int CurrentPage() const;
  int PageCount() const { return static_cast<int>(mPageNames.size()); }
  const ControlAnimation& LeftHover() const { return mLeftHover; }
  const ControlAnimation& RightHover() const { return mRightHover; }

private:
  void DrawChevron(qg_context& ctx, double x0, double x1, double hover, bool left) const;

  std::vector<std::string> mPageNames;
  ControlAnimation mLeftHover;
  ControlAnimation mRightHover;
};

class PageSwitcherIndicator : public IControl
{
public:
  static constexpr double kDotRadius = 3.0;
  static constexpr double kDotGap = 1.5;

  PageSwitcherIndicator(IPlugBase* plug, const RectF& rect, int paramIdx, int dotCount,
                        const AnimationClock& clock = AnimationClock::Steady());

  void OnTick() override;
  void OnAttached() override;
  void Draw(IGraphics& graphics) override;

  int DotCount() const { return mDotCount; }
  // Centre of dot i; a single dot sits in the middle.
  double DotCentreX(int i) const;
  const ControlAnimation& DotAnimation(int i) const { return *mDots[static_cast<std::size_t>(i)]; }

private:
  int mDotCount;
  std::vector<std::unique_ptr<ControlAnimation>> mDots;
};
