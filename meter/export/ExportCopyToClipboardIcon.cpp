/*
 * Draws a button that copies a summary text and confirms it with a cross-fade. A click asks the
 * export control for the text and gives it to the editor's clipboard. Success restarts the mCopied
 * sequence, whose value Draw uses to blend from the caption and icon to the confirmation and its
 * tick. The hover animation separately drives the icon's grey and the last argument of its drawing
 * call. OnTick advances mCopied, while mHover goes through RegisterOnce.
 */
#include "meter/export/ExportCopyToClipboardIcon.h"

#include "WDL/IPlug/graphics/Easing.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/ButtonGeneric.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/controls/ControlDrawing.h"
#include "meter/export/DoneMark.h"
#include "meter/export/ExportCreatePDF.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <cmath>

namespace
{
const ColorARGB kBoxColor(76, 200, 200, 200);
const ColorARGB kLightColor(255, 250, 250, 250);
constexpr float kTextSize = 13.f;
constexpr float kIconLineUnit = 1.5f;

void SetUpGroup(KeyframeAnimation& animation, KeyframeGroup& group)
{
  animation.Reset(group, kEaseQuintOut);
  group.keyframes = {0.0, 1.0, 0.0};
  group.durations = {0.9, 0.6};
  group.delays = {0.0, 0.6};
}
} // namespace

ExportCopyToClipboardIcon::ExportCopyToClipboardIcon(const RectF& rect, const AnimationClock& clock)
    : IControl(rect), mHover(clock), mCopied(clock)
{
  Init();
  SetDesignClock(*this, clock);
  SetTooltip(kCopySummaryTooltip);
  SetDblAsSingleClick(true);
  SetUpAnimation(mHover, 0.0, 1.0, kEaseQuintOut, 0.3, 0.3);
  // Both groups get the same rise and fall, so the sequence does not depend on which of them a run
  // uses.
  SetUpGroup(mCopied, mCopied.GetForwardGroup());
  SetUpGroup(mCopied, mCopied.GetBackwardGroup());
}

void ExportCopyToClipboardIcon::OnAttached()
{
  RegisterOnce(mHover, this);
  mCopied.SetOwner(this);
}

void ExportCopyToClipboardIcon::OnMouseDown(float x, float y, const MouseModifiers&)
{
  // Stays false without an export control or an editor; the click animation still plays then, but
  // the confirmation does not.
  bool copied = false;
  IGraphics* editor = GetGUI();
  if (mExport != nullptr && editor != nullptr)
    copied = editor->SetTextToClipboard(mExport->GetSummaryText().c_str());
  StartClickAnimation(this, x, y);
  if (!copied)
    return;
  // A sequence still playing goes back to its start at once, then plays again.
  mCopied.SetOwner(this);
  for (int i = 0; i < mCopied.NSegments(); ++i)
  {
    mCopied.GetSegment(i).progress = 0.0;
    mCopied.GetSegment(i).done = true;
  }
  mCopied.Start(1);
  // Timed by the clock, not by frames: the redraw check runs every 6 ms.
  for (int i = 0; i < mCopied.NSegments(); ++i)
    mCopied.GetSegment(i).frameStepping = false;
  SetDirty(false);
}

void ExportCopyToClipboardIcon::OnMouseOver(float, float, const MouseModifiers&)
{
  ButtonHoverIn(*this, *this);
  RegisterOnce(mHover, this);
  mHover.RunForward();
}

void ExportCopyToClipboardIcon::OnMouseOut()
{
  ButtonHoverOut(*this, *this);
  RegisterOnce(mHover, this);
  mHover.RunBackward();
}

void ExportCopyToClipboardIcon::OnTick()
{
  mCopied.Update();
}

void ExportCopyToClipboardIcon::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const RectF r = mDrawRect;
  // Used as an opacity both directly and as 1 - e, so it is kept within 0 to 1. At e = 0.25 the
  // caption has opacity 0.75 and the confirmation 0.25.
  const double e = std::clamp(mCopied.GetValue(), 0.0, 1.0);
  const double h = mHover.GetValue();
  DrawBox(*ctx, r, kBoxColor, false, true, kLightColor);
  DrawButtonBackground(*ctx, r);

  const RectF inner(r.left + 20.f, r.top + 10.f, r.right - 20.f, r.bottom - 10.f);
  const char* font = DefaultLabelFont(graphics);
  graphics.DrawText(TextStyle(font, kTextSize, kLightColor.WithOpacity(static_cast<float>(1.0 - e)), TextStyle::kLeft),
                    "COPY SUMMARY", inner);
  graphics.DrawText(TextStyle(font, kTextSize, kLightColor.WithOpacity(static_cast<float>(e)), TextStyle::kLeft), "COPIED", inner);

  // The 20 matches the two vertical insets of 10 in inner. A button 50 high gives a square of side
  // 30 at the right end of inner; the smaller icon is inset by 6 on each side, which leaves 18.
  const float side = r.H() - 20.f;
  const RectF square(inner.right - side, inner.top, inner.right, inner.top + side);
  // Runs from 225 at rest to 250 at full hover; half way, 237.5 rounds to 238.
  const int grey = static_cast<int>(std::lround(225.0 + 25.0 * h));
  const FillPattern stroke = FillPattern::MakeSolid(ColorARGB(255, grey, grey, grey).WithOpacity(static_cast<float>(1.0 - e)));
  const FillPattern fill = FillPattern::MakeSolid(ColorARGB(0, 0, 0, 0));
  const RectF grown(square.left - 2.f, square.top - 2.f, square.right + 2.f, square.bottom + 2.f);
  graphics.DrawClipboardIcon(grown, fill, stroke, kIconLineUnit, static_cast<float>(h));
  const float fifth = side / 5.f;
  const RectF insetSquare(square.left + fifth, square.top + fifth, square.right - fifth, square.bottom - fifth);
  graphics.DrawClipboardIcon(insetSquare, fill, stroke, kIconLineUnit, static_cast<float>(h));
  DrawDoneMark(*ctx, square.left, square.top, square.right, square.bottom, e, kCopiedMark);
}
