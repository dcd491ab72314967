/*
 * Shows the last file's summary and name and, on hover, a panel listing channels and paths. OnTick
 * copies the shared texts under the spin lock, and Draw works from that copy alone, so painting
 * never takes the lock. Draw also stores the icon's rect, which the mouse handlers test to steer
 * the hover animation, and that animation's value decides whether DrawPanel runs. DrawPanel widens
 * the control's draw rect, and the first Draw without a panel puts it back.
 */
#include "meter/editor/DragAndDropFileText.h"

#include "WDL/IPlug/RecursiveSpinLock.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/Formatting.h"
#include "meter/Quorvan_Meter.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/core/MeasurementStateExtras.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/QuorvanProcessing.h"
#include "meter/editor/InfoPopupDrawing.h"
#include "qgraphics/qg_context.h"

#include <algorithm>

namespace
{
constexpr const char* kLineFont = "OpenSans-SemiBold";
constexpr const char* kTitleFont = "OpenSans-ExtraBold";
const ColorARGB kLineColor(255, 250, 250, 250);

// The right and bottom edges are outside. An all-zero rect is rejected first, so an icon that has
// no place yet cannot be hovered.
bool Inside(const RectF& r, float x, float y)
{
  return !r.IsAllZero() && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

ColorARGB WithAlpha(const ColorARGB& c, double alpha01)
{
  // Replaces the colour's own alpha. The product is truncated, so 0.5 gives 127.
  return ColorARGB(static_cast<int>(std::clamp(alpha01, 0.0, 1.0) * 255.0), c.r, c.g, c.b);
}

bool SameRect(const RectF& a, const RectF& b)
{
  // Exact float comparison is enough here: it only asks whether a stored rect was built from the
  // same numbers.
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
} // namespace

DragAndDropFileText::DragAndDropFileText(Quorvan_Meter* plugin, const RectF& rect, const AnimationClock& clock)
    : IControl(rect), mHover(clock), mFade(clock)
{
  SetUpHoverAnimation(mHover);
  SetUpAnimation(mFade, 0.0, 1.0, kEaseQuintOut, 0.15, 0.15);
  // Without a plug-in the three pointers stay null. OnTick and TakeStateTexts test them, and the
  // texts stay empty.
  if (plugin != nullptr)
  {
    mExtras = &plugin->GetStateExtras();
    mLock = &plugin->GetSpinLock();
    mEffects = &plugin->GetEditorEffects();
    SetPlug(plugin);
  }
}

DragAndDropFileText::~DragAndDropFileText() = default;

void DragAndDropFileText::OnAttached()
{
  RegisterOnce(mHover, this);
  RegisterOnce(mFade, this);
}

void DragAndDropFileText::ClearText()
{
  // mIcon and mLineCount keep their values: the icon can still fade out with mFade, and the empty
  // path list alone keeps the panel closed.
  mName.clear();
  mSummary.clear();
  mChannelNames.clear();
  mFilePaths.clear();
  mConfiguration.clear();
  SetDirty(false);
}

void DragAndDropFileText::TakeStateTexts()
{
  if (mExtras == nullptr || mLock == nullptr)
    return;
  // Held until return, so the comparison, the copy and the reset of the flag see one consistent
  // state.
  SpinLockGuard guard(*mLock);
  const MeasurementStateExtras& x = *mExtras;
  // Must be worked out before the copy below, which makes both sides equal.
  const bool listsChanged = x.dropFilePath != mFilePaths || x.dropChannelList != mChannelNames;
  if (!listsChanged && !x.dropLayoutChanged && x.dropFileLine == mName && x.dropCaptionLine == mSummary &&
      x.dropChannelConfiguration == mConfiguration && x.dropChannelLineCount == mLineCount)
    return;
  mName = x.dropFileLine;
  mSummary = x.dropCaptionLine;
  mFilePaths = x.dropFilePath;
  mChannelNames = x.dropChannelList;
  mConfiguration = x.dropChannelConfiguration;
  mLineCount = x.dropChannelLineCount;
  // Accumulates instead of overwriting: many ticks may pass before the panel is next drawn, and a
  // request to refit has to last until DrawPanel serves it.
  mRefit = mRefit || listsChanged || x.dropLayoutChanged;
  // Taken: the flag asks this copy to fit the paths again.
  mExtras->dropLayoutChanged = false;
  SetDirty(false);
}

void DragAndDropFileText::OnTick()
{
  IPlugBase* plug = GetPlug();
  const IParam* theme = plug != nullptr ? plug->GetParam(Param::PluginDarkTheme) : nullptr;
  const bool dark = theme != nullptr && theme->Value() >= 0.5;
  mPanelBackground = dark ? ColorARGB(255, 49, 51, 53) : ColorARGB(255, 250, 250, 250);
  mPanelText = dark ? ColorARGB(255, 250, 250, 250) : ColorARGB(255, 29, 31, 35);
  // The clear comes before the copy, so it cannot wipe texts taken in this tick. Texts still
  // present in the state are copied straight back.
  if (mEffects != nullptr && mEffects->Take(EditorEffectQueue::kClearFileTexts) != 0)
    ClearText();
  TakeStateTexts();
}

void DragAndDropFileText::OnMouseOver(float x, float y, const MouseModifiers&)
{
  // Tests the icon rect stored by the last Draw, not the whole control.
  HeadToward(mHover, Inside(mIcon, x, y));
}

void DragAndDropFileText::OnMouseOut()
{
  HeadToward(mHover, false);
}

bool DragAndDropFileText::IsDirty()
{
  // Keeps the control repainting while the panel is open, so that a Draw follows once the hover
  // value has run down; that Draw clears mPanelShown and ends the repainting.
  return IControl::IsDirty() || mPanelShown;
}

void DragAndDropFileText::Draw(IGraphics& graphics)
{
  const RectF& t = mTargetRect;
  const float h = t.H();
  mUpperHalf = RectF(t.left, t.top, t.right, t.top + h / 2);
  mLowerHalf = RectF(t.left, t.top + h / 2, t.right, t.bottom);

  // Either text starts the fade, but the lines below are drawn only when both are present.
  HeadToward(mFade, !mSummary.empty() || !mName.empty());
  const double F = mFade.GetValue();
  IPlugBase* plug = GetPlug();
  const IParam* scaling = plug != nullptr ? plug->GetParam(Param::TextScaling) : nullptr;
  const float size = static_cast<float>(15.0 * TextSizeFactor(scaling != nullptr ? scaling->Int() : 0));
  if (F > 0.001 && !mSummary.empty() && !mName.empty())
  {
    const TextStyle style(kLineFont, size, WithAlpha(kLineColor, std::min(1.0, 0.9 * F)), TextStyle::kCenter,
                          TextStyle::kMiddle);
    RectF measured = mUpperHalf;
    const float w = graphics.MeasureText(style, mSummary.c_str(), measured);
    const float cx = (mUpperHalf.left + mUpperHalf.right) / 2, cy = (mUpperHalf.top + mUpperHalf.bottom) / 2;
    // Centres the measured text in the upper half, so that summary.right is the real end of the
    // text and the icon can be placed beside it.
    const RectF summary(cx - w / 2, cy - measured.H() / 2, cx + w / 2, cy + measured.H() / 2);
    graphics.DrawText(style, mSummary.c_str(), summary);
    // The gap grows with the font: 3 units at size 15. The icon area is a square as high as the
    // upper half.
    const float left = summary.right + size / 5;
    mIcon = RectF(left, mUpperHalf.top, left + mUpperHalf.H(), mUpperHalf.bottom);
    mNameFit.Update(graphics, style, mName, mLowerHalf.W(), kShortenRatio);
    graphics.DrawText(style, mNameFit.result.c_str(), mLowerHalf);
  }

  const double A = mHover.GetValue();
  // Kept outside the text condition, so the icon still follows the fade after the texts have been
  // emptied.
  if (!mIcon.IsAllZero())
  {
    // Half opacity at rest and full when hovered, both scaled by the fade. The drawing is inset by
    // 2 units, so the hover area is slightly larger than the icon.
    DrawInfoIcon(graphics, RectF(mIcon.left + 2, mIcon.top + 2, mIcon.right - 2, mIcon.bottom - 2),
                 WithAlpha(kLineColor, (0.5 * A + 0.5) * F));
  }

  if (A > 0.001 && !mFilePaths.empty() && !mChannelNames.empty() && mLineCount >= 1)
    DrawPanel(graphics, A);
  else
  {
    // Undoes the enlargement made by DrawPanel.
    mDrawRect = mTargetRect;
    mPanelShown = false;
  }
}

void DragAndDropFileText::DrawPanel(IGraphics& graphics, double a)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  mPanelShown = true;
  graphics.PushTransform();
  ctx->save();
  // The panel lies outside the control's own rect and would otherwise be cut off.
  ctx->reset_clip();
  ColorAdjustStack local;
  // The local stack stands in when no shared one is set, so the colour code below needs no second
  // path.
  ColorAdjustStack& colours = GetColorAdjustStack() != nullptr ? *GetColorAdjustStack() : local;
  colours.Push();
  // Multiplies whatever opacity is already in force, so the panel's colours fade with the hover
  // value.
  colours.Top().opacity *= static_cast<float>(a);

  const RectF& t = mTargetRect;
  const float z = mLineCount < 15 ? 15.f : 13.f;
  mPanelFontSize = z;
  const ColorARGB text = colours.Apply(mPanelText);
  TextStyle title(kTitleFont, z, text, TextStyle::kCenter, TextStyle::kTop);
  TextStyle table(kLineFont, z, text, TextStyle::kCenter, TextStyle::kTop);
  const std::string heading = "CHANNEL CONFIGURATION:  " + mConfiguration;
  RectF measured = t;
  graphics.MeasureText(title, heading.c_str(), measured);
  const float tH = measured.H();
  RectF lfe = t;
  // A sample label sets the width of the name column and the height of its heading row.
  const float lW = graphics.MeasureText(table, "LFE___", lfe);
  const float lH = lfe.H();

  const float W = t.right - t.left;
  // Starts at 0,0, so moving the control does not trigger a refit; a change of width does.
  const RectF fitArea(0, 0, W, 630);
  if (mRefit || !SameRect(mFittedFor, fitArea))
  {
    mPathFit.Update(graphics, table, mFilePaths, W, kShortenRatio);
    mFittedPaths = mPathFit.result;
    mFittedFor = fitArea;
    mRefit = false;
  }
  // The taller column sets the height. The 1.5 must match the value used when drawing, or the
  // lists would not fill the box as measured.
  const float cH = std::max(graphics.MeasureTextWrapped(table, mFittedPaths.c_str(), fitArea, 1.5f).height,
                            graphics.MeasureTextWrapped(table, mChannelNames.c_str(), fitArea, 1.5f).height);

  const float cx = (t.left + t.right) / 2;
  const float half = (lW + 30 + W) / 2;
  // With lW 50 and W 400 the box is 545 wide and its path column 465, 65 more than the paths were
  // fitted to. The height is the sum of the steps taken below: tH + 16, lH + 16, then cH.
  RectF box(cx - half, t.top - 32 - (cH + tH + 32 + lH), cx + half + 65, t.top - 32);
  if (box.top < kPanelTopLimit)
  {
    // Moves the box without shrinking it. A top of -104 moves down by 130 to 26, and the box may
    // then cover the control's own lines.
    const float down = kPanelTopLimit - box.top;
    box.top += down;
    box.bottom += down;
  }
  mPanel = box;
  // Reaches 20 units past the padded popup box on the sides and top, and below the control's own
  // lines.
  mDrawRect = RectF(box.left - 36, box.top - 36, box.right + 36, t.bottom + 36);

  DrawPopupBox(graphics, RectF(box.left - 16, box.top - 16, box.right + 16, box.bottom + 16),
               colours.Apply(mPanelBackground), 0.3 * a);

  graphics.DrawText(title, heading.c_str(), box);
  // Channel names right-aligned in their column, each path left-aligned facing its name.
  const float split = box.left + lW;
  float top = box.top + tH + 16;
  title.hAlign = TextStyle::kRight;
  graphics.DrawText(title, "CHANNEL", RectF(box.left, top, split, box.bottom));
  title.hAlign = TextStyle::kLeft;
  graphics.DrawText(title, "FILE PATH", RectF(split + 30, top, box.right, box.bottom));
  top += lH + 16;
  table.hAlign = TextStyle::kRight;
  // Both lists use the same top, style and spacing, which keeps each name level with its path.
  graphics.DrawTextWrapped(table, mChannelNames.c_str(), RectF(box.left, top, split, box.bottom), 1.5f);
  table.hAlign = TextStyle::kLeft;
  graphics.DrawTextWrapped(table, mFittedPaths.c_str(), RectF(split + 30, top, box.right, box.bottom), 1.5f);

  // Balances the Push above. On the shared stack a missing Pop would leave the panel's opacity on
  // later drawing.
  colours.Pop();
  graphics.PopState();
}
