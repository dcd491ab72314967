/*
 * A press switches a page parameter on and reports it; the button opens nothing itself. Hovering
 * drives two animations side by side, the shared design's glow and the button's own fade.
 * LabelColor turns the fade and the theme into one colour, and Draw uses that for the border, the
 * text and the folder icon.
 */
#include "meter/controls/BrowseFile.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/ButtonGeneric.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/controls/ControlDrawing.h"
#include "meter/core/ParameterIndex.h"
#include "qgraphics/qg_context.h"

namespace
{
constexpr double kHoverSeconds = 0.3;
constexpr int kFillAlpha = 38;
constexpr float kBoxInset = 3.f;
constexpr float kLabelInset = 20.f;
constexpr float kIconMargin = 14.f;
constexpr float kIconInset = 7.f;
constexpr float kIconLine = 1.25f;
} // namespace

BrowseFile::BrowseFile(IPlugBase* plug, const RectF& rect, const AnimationClock& clock)
    : IControl(rect, Param::ImportButton), mHoverFade(clock)
{
  mPlug = plug;
  Init();
  SetDesignClock(*this, clock);
  SetUpAnimation(mHoverFade, 0.0, 1.0, kEaseQuintOut, kHoverSeconds, kHoverSeconds);
  RegisterOnce(mHoverFade, this);
  SetDblAsSingleClick(true);
}

void BrowseFile::OnMouseDown(float, float, const MouseModifiers&)
{
  IParam* page = mPlug != nullptr ? mPlug->GetParam(Param::FileBrowsePageOpen) : nullptr;
  if (page == nullptr)
    return;
  // Set to on, not toggled, so a second press leaves the page open. The value is stored before the
  // host and the handler are told, so both see the new state, and the host gets the normalized
  // form of what was really stored.
  const double stored = page->Set(page->Constrain(1.0));
  mPlug->HostSetParamValue(Param::FileBrowsePageOpen, page->ToNormalized(stored));
  mPlug->HandleParamChange(Param::FileBrowsePageOpen, kParamSourceEditor);
  // The press itself puts the arrow back and starts the fade-out, without waiting for a mouse-out.
  if (IGraphics* graphics = GetGUI())
    graphics->SetCursorKind(kCursorArrowKind);
  HeadToward(mHoverFade, false);
  SetDirty(false);
}

void BrowseFile::OnMouseOver(float, float, const MouseModifiers&)
{
  RegisterOnce(mHoverFade, this);
  ButtonHoverIn(*this, *this);
  HeadToward(mHoverFade, true);
}

void BrowseFile::OnMouseOut()
{
  RegisterOnce(mHoverFade, this);
  ButtonHoverOut(*this, *this);
  HeadToward(mHoverFade, false);
}

// Only the opacity follows the fade; the theme picks the colour. At rest the truncated alpha is
// 216 in the dark theme (0.85 * 255 = 216.75) and 229 in the light one. Without a theme parameter
// the light theme's dark strokes are used.
ColorARGB BrowseFile::LabelColor() const
{
  const IParam* theme = mPlug != nullptr ? mPlug->GetParam(Param::PluginDarkTheme) : nullptr;
  const double a = mHoverFade.GetValue();
  if (theme != nullptr && theme->Value() >= 0.5)
    return ColorARGB(static_cast<int>((0.85 + 0.15 * a) * 255), 250, 250, 250);
  return ColorARGB(static_cast<int>((0.9 + 0.1 * a) * 255), 29, 31, 35);
}

void BrowseFile::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const RectF& r = mDrawRect;
  const ColorARGB color = LabelColor();
  const RectF box(r.left, r.top + kBoxInset, r.right, r.bottom - kBoxInset);
  // The fill takes the label's colour but its own fixed alpha, so hovering strengthens the outline
  // and the text while the fill stays equally faint.
  DrawBox(*ctx, box, ColorARGB(kFillAlpha, color.r, color.g, color.b), false, true, color);
  DrawButtonBackground(*ctx, box);
  graphics.DrawText(TextStyle(DefaultLabelFont(graphics), kLabelSize, color, TextStyle::kLeft, TextStyle::kMiddle),
                    kLabel, RectF(r.left + kLabelInset, box.top, r.right - kLabelInset, box.bottom));
  const float h = r.H();
  // The icon is sized from the control's height and held to the right edge: with a height of 30 it
  // lies between 37 and 14 from the right, 23 wide and 16 high.
  graphics.DrawFolderIcon(RectF(r.right - kIconMargin - (h - kIconMargin) - kIconInset, r.top + kIconInset,
                                r.right - kIconMargin, r.bottom - kIconInset),
                          color, kIconLine, static_cast<float>(mHoverFade.GetValue()));
}
