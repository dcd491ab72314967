#pragma once
// In-editor windows: a modal panel over the dimmed editor, bracketed in the control list by two
// markers. Every control attached between a QuorvanWindowStart and its QuorvanWindowEnd is a
// member: the start marker dims the editor, draws the panel and its close box, shows and hides
// the members with the window, fades and slides everything drawn up to the end marker, and
// swallows every click the members do not take while the window is open. GUI thread only; the
// bound parameter may change on any thread and is only read at the tick.
//
// QuorvanTransparentWindow draws nothing: laid over a panel, it makes every redraw inside the
// panel repaint the whole panel.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"

#include <functional>

class QuorvanWindowStart : public IControl, public QuorvanIGraphicsGlobal
{
public:
  using CloseCallback = std::function<void(QuorvanWindowStart*)>;

  static constexpr float kInset = 40.f;
  static constexpr double kOpenSeconds = 0.3;
  static constexpr double kCloseSeconds = 0.6;
  static constexpr int kThemeParam = 68;

  // A window opened and closed through Hide (its layout container's Show / Hide).
  QuorvanWindowStart(const RectF& rect, CloseCallback callback,
                     const AnimationClock& clock = AnimationClock::Steady());
  // A window shown while the parameter is at 0.5 or more.
  QuorvanWindowStart(const RectF& rect, int paramIdx, CloseCallback callback,
                     const AnimationClock& clock = AnimationClock::Steady());
  ~QuorvanWindowStart() override;

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  bool IsHit(float x, float y) override;
  void OnTick() override;
  void Hide(bool hidden) override;
  void Draw(IGraphics& graphics) override;
  void OnAttached() override;

  // Set by the end marker when it pairs with this one.
  void SetMemberRange(int startIndex, int endIndex);
  int GetStartIndex() const { return mStartIndex; }
  int GetEndIndex() const { return mEndIndex; }
  bool Drew() const { return mDrew; }
  void ClearDrew() { mDrew = false; }

  const RectF& GetPanelRect() const { return mPanel; }
  const RectF& GetCloseBoxRect() const { return mCloseBox; }
  ControlAnimation& OpenAmount() { return mOpen; }
  ControlAnimation& Theme() { return mTheme; }

private:
  void RegisterAnimations();
  void SetHiddenFlag(bool hidden);

  CloseCallback mCallback;
  RectF mPanel;
  RectF mCloseBox;
  int mStartIndex = -1;
  int mEndIndex = -1;
  bool mDrew = false;
  ControlAnimation mOpen;
  ControlAnimation mHover;
  ControlAnimation mTheme;
};

class QuorvanWindowEnd : public IControl, public QuorvanIGraphicsGlobal
{
public:
  // The builder passes the start marker's rect.
  explicit QuorvanWindowEnd(const RectF& rect);
  ~QuorvanWindowEnd() override;

  void OnTick() override;
  void Hide(bool hidden) override;
  void Draw(IGraphics& graphics) override;
  void OnAttached() override;

  QuorvanWindowStart* GetStart() const { return mStart; }

private:
  int mStartIndex = -1;
  int mOwnIndex = -1;
  QuorvanWindowStart* mStart = nullptr;
};

class QuorvanTransparentWindow : public IControl
{
public:
  explicit QuorvanTransparentWindow(const RectF& rect);
  void Draw(IGraphics& graphics) override;
};
