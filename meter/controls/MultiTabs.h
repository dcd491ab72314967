#pragma once
// A rounded bar split into equal tabs with a label each; a blue pill slides from the previous
// tab to the chosen one. The chosen tab lives in the parameter, read at every draw (a value past
// the labels shows the last tab); a press on another tab only writes the parameter and records
// the slide direction, which the plug-in's change handler reads to slide the tab's pages.
// GUI thread only.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"

#include <memory>
#include <string>
#include <vector>

class MultiTabs : public IControl
{
public:
  static constexpr double kSlideSeconds = 0.45;

  MultiTabs(IPlugBase* plug, const RectF& rect, int paramIdx, std::vector<std::string> labels,
            const AnimationClock& clock = AnimationClock::Steady());

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void OnAttached() override;
  void Draw(IGraphics& graphics) override;

  // +1 when the last change went to a higher tab, -1 to a lower one, 0 before any change.
  int SlideDirection() const { return mSlideDirection; }
  int CurrentTab() const { return mCurrent; }
  int PreviousTab() const { return mPrevious; }
  int TabCount() const { return static_cast<int>(mLabels.size()); }
  // All zero until the first draw.
  const RectF& TabRect(int i) const { return mTabRects[static_cast<std::size_t>(i)]; }
  const ControlAnimation& Selection(int i) const { return *mSelection[static_cast<std::size_t>(i)]; }
  const ControlAnimation& Hover(int i) const { return *mHover[static_cast<std::size_t>(i)]; }
  // The pill's horizontal extent now.
  double PillLeft() const;
  double PillRight() const;

private:
  // previous := current, current := the tab clamped to the list, and the slide direction.
  void ChangeTab(int tab);
  int TabAt(float x, float y) const;

  std::vector<std::string> mLabels;
  std::vector<RectF> mTabRects;
  std::vector<std::unique_ptr<ControlAnimation>> mHover;
  std::vector<std::unique_ptr<ControlAnimation>> mSelection;
  int mPrevious = 0;
  int mCurrent = 0;
  int mSlideDirection = 0;
};
