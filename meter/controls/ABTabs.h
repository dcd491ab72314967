#pragma once
// The "A" and "B" letter tabs that switch the meter between its two measurement states. The
// chosen state lives in its parameter, read at every draw; a press writes it at once (nothing is
// asked, nothing copied), and the plug-in's change handler has the display exchange the states.
// A small dot marks the tab that is not chosen when its memory holds a stored measurement. The
// letters and the divider follow the theme. GUI thread only.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"

class StateChunk;

class ABTabs : public IControl
{
public:
  ABTabs(IPlugBase* plug, const StateChunk& memoryA, const StateChunk& memoryB, const RectF& rect,
         const AnimationClock& clock = AnimationClock::Steady());

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void OnAttached() override;
  void Draw(IGraphics& graphics) override;

  int State() const { return mState; }
  // All zero until the first draw.
  const RectF& TabA() const { return mTabA; }
  const RectF& TabB() const { return mTabB; }
  const ControlAnimation& MarkA() const { return mMarkA; }
  const ControlAnimation& MarkB() const { return mMarkB; }
  const ControlAnimation& Theme() const { return mTheme; }
  // The divider's and the unchosen letter's colour now.
  ColorARGB ThemeColor() const;

private:
  void DrawMark(qg_context& ctx, ControlAnimation& mark, bool stored, const RectF& tab,
                const ColorARGB& color);
  void DrawHover(qg_context& ctx, const ControlAnimation& hover, const RectF& tab,
                 const ColorARGB& color) const;

  const StateChunk& mMemoryA;
  const StateChunk& mMemoryB;
  int mState = 0;
  RectF mTabA;
  RectF mTabB;
  ControlAnimation mSelection;
  ControlAnimation mHoverA;
  ControlAnimation mHoverB;
  ControlAnimation mMarkA;
  ControlAnimation mMarkB;
  ControlAnimation mTheme;
};
