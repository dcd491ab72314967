#pragma once
// Hosts one control, the page, that may be taller than the visible area: passes it every event,
// shifts it up by the scroll position while it draws and draws the scroll bar along its own
// right edge (the page is drawn 25 pixels narrower while the bar shows). Only the scroll
// control is attached to the editor; the page stays owned by whoever made it.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "meter/controls/ScrollBarGeometry.h"

class PageScrollControl : public IControl, public QuorvanIGraphicsGlobal
{
public:
  static constexpr float kBarInset = 25.f;

  PageScrollControl(const RectF& rect, IControl* page, double step,
                    const AnimationClock& clock = AnimationClock::Steady());

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseUp(float x, float y, const MouseModifiers& mod) override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod) override;
  void OnMouseDblClick(float x, float y, const MouseModifiers& mod) override;
  void OnMouseWheel(float x, float y, const MouseModifiers& mod, float delta) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void OnFilesDragOver(float x, float y) override;
  void OnFilesDragLeave() override;
  void OnFilesDropped(float x, float y, const std::vector<std::string>& paths,
                      const std::vector<bool>& isDirectory) override;
  void SetDrawRect(const RectF& rect) override;
  void SetTargetRect(const RectF& rect) override;
  void SetRects(const RectF& rect) override;
  void OnTick() override;
  bool IsDirty() override;
  void Draw(IGraphics& graphics) override;
  void OnAttached() override;
  void SetPlug(IPlugBase* plug) override;
  void SetGlobal(void* global) override;

  // The visible share of the page: view height over page height, 1 when it fits.
  double VisibleFraction() const { return mBar.visibleFraction; }
  double ScrollPosition() const { return mBar.position; }
  float ContentOffset() const { return mContentOffset; }
  IControl* Page() const { return mPage; }

private:
  // The fraction, the thumb and whether the bar shows, from the page's current height.
  void Measure();
  double TrackLength() const { return mBar.track.H(); }

  IControl* mPage;
  ScrollBarGeometry mBar;
  bool mBarShown = false;
  double mStep;
  float mContentOffset = 0.f;
  ControlAnimation mHover;
};
