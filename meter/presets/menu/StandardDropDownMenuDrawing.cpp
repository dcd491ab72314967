// The preset menu's part of the open pop-up: the action bar, the row buttons of the custom
// presets, their hovers, and the colours of each redraw check.

#include "meter/presets/menu/StandardDropDownMenu.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/IPlugBase.h"
#include "meter/core/ParameterIndex.h"
#include "meter/presets/menu/PresetMenuIcons.h"
#include "qgraphics/qg_context.h"

#include <algorithm>

namespace
{
constexpr int kPresetIndex = 21;
constexpr int kPresetModified = 22;
constexpr int kCursorArrow = 0;
constexpr int kCursorHand = 11;
constexpr float kBarLabelSize = 12.f;
constexpr float kListTextSize = 13.f;
constexpr const char* kBarLabels[3] = {"SET DEFAULT", "IMPORT", "SAVE PRESET"};

// The right and bottom edges lie outside, so a point on an edge shared by two rectangles belongs
// to one of them. An all-zero rectangle contains nothing, so a button that has not been laid out
// cannot be hit.
bool Inside(const RectF& r, float x, float y)
{
  return !r.IsAllZero() && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

ColorARGB WithAlpha(const ColorARGB& c, float alpha)
{
  // The alpha is on the 0 to 255 scale and replaces the colour's own alpha instead of scaling it.
  // It is clamped before the cast, so a product that runs past either end stays a valid channel.
  return ColorARGB(static_cast<int>(std::clamp(alpha, 0.f, 255.f)), c.r, c.g, c.b);
}

ColorARGB Mix(const ColorARGB& from, const ColorARGB& to, float t)
{
  // Adding 0.5 before the cast rounds to the nearest step: from 49 to 250 at t = 0.5 gives 149.5 +
  // 0.5, so 150.
  auto channel = [t](int a, int b) { return static_cast<int>(static_cast<float>(a) + (b - a) * t + 0.5f); };
  return ColorARGB(channel(from.a, to.a), channel(from.r, to.r), channel(from.g, to.g),
                   channel(from.b, to.b));
}

RectF Inset(const RectF& r, float d)
{
  return RectF(r.left + d, r.top + d, r.right - d, r.bottom - d);
}

// For the row buttons' FloatAnimations and the bar buttons' ControlAnimations alike.
template <class Animation> void RunForward(Animation& a)
{
  // Hover handlers can call this on every mouse move, so an animation already heading forward is
  // not started again.
  if (a.GetDirection() != Animation::kForward)
    a.StartForward();
}

template <class Animation> void RunBackward(Animation& a)
{
  // Only an animation heading forward is turned round. One that is already going back is left to
  // finish, which lets callers apply this to all buttons without checking them first.
  if (a.GetDirection() == Animation::kForward)
    a.StartBackward();
}
} // namespace

FloatAnimation* StandardDropDownMenu::RowButtonHover(int id, int rowButton)
{
  // The range is checked first because rowButton indexes the record's hover array directly.
  // Callers must also expect null for an id that has no record. The result points into
  // mRowButtons, so use it at once and do not store it.
  if (rowButton < kRowExport || rowButton > kRowDelete)
    return nullptr;
  for (PresetRowButtons& record : mRowButtons)
    if (record.presetId == id)
      return &record.hover[static_cast<std::size_t>(rowButton)];
  return nullptr;
}

void StandardDropDownMenu::DrawPresetBar(const RectF& bar, float openAmount)
{
  IGraphics* graphics = mGraphics != nullptr ? mGraphics : Editor();
  if (graphics == nullptr || graphics->GetContext() == nullptr)
    return;
  // Every alpha below is multiplied by this amount, so the bar fades together with the pop-up.
  const float o = std::clamp(openAmount, 0.f, 1.f);
  // The local stack must outlive the reference bound to it on the next line, which is why it is
  // declared here even when the menu supplies its own.
  ColorAdjustStack ownStack;
  const ColorAdjustStack& adjust = GetColorAdjustStack() != nullptr ? *GetColorAdjustStack() : ownStack;
  const DropDownMenuStyle& style = Style();
  const ColorARGB text = style.itemTextColor;
  // A faint shade of the text colour sets the bar off from the rows.
  graphics->FillRoundRectCorners(adjust.Apply(WithAlpha(text, 38.f * o)), bar, 0.f, 0.f, style.cornerRadius,
                                 style.cornerRadius);
  // The name entry for saving covers the button row, so only the background is drawn until
  // OnTextEntryDone or a rename clears the flag.
  if (mSaveEntryOpen)
    return;
  // OnPresetBarHover and OnPresetBarClick test the rectangles stored here, so drawing has to lay
  // them out from the same bar it paints.
  LayoutPresetBar(bar);
  qg_context& ctx = *graphics->GetContext();
  const ColorARGB drawn = adjust.Apply(WithAlpha(text, 255.f * o));
  const FillPattern pattern = FillPattern::MakeSolid(drawn);
  const TextStyle label(style.font.c_str(), kBarLabelSize, drawn, TextStyle::kCenter, TextStyle::kMiddle);
  for (int b = kBarSetDefault; b <= kBarSavePreset; ++b)
  {
    const RectF& r = mBarButtons[static_cast<std::size_t>(b)];
    QKnobDesignQG& design = mBarDesigns[static_cast<std::size_t>(b)];
    const float hover = static_cast<float>(design.Hover().GetValue());
    design.SetOpacity(o);
    design.DrawBox(ctx, r, adjust.Apply(text), false, false, adjust.Apply(text));
    design.DrawButtonBackground(ctx, r);
    // LayoutPresetBar makes the buttons 25 high, so the inset is 0.175 * 25 + 1 = 5.375 and the
    // icon is 14.25 high.
    const float inset = 0.175f * r.H() + 1.f;
    const RectF icon = Inset(r, inset);
    // The label keeps clear of the icon at the left end.
    graphics->DrawText(label, kBarLabels[b], RectF(icon.left + icon.H(), r.top, r.right - 10.f, r.bottom));
    switch (b)
    {
    case kBarSetDefault:
      graphics->DrawStarIcon(icon, pattern, hover);
      break;
    case kBarImport:
      graphics->DrawImportIcon(icon, pattern, hover);
      break;
    default:
      DrawSavePresetIcon(*graphics, RectF(icon.left, icon.top, icon.left + icon.H(), icon.bottom), pattern,
                         0.75f + 0.075f * hover);
      break;
    }
  }
}

void StandardDropDownMenu::DecorateItem(int id, int rowButton, const RectF& rect)
{
  // Factory rows and the plain part of a row carry no buttons, so they leave before the lookup.
  if (!IsCustomPresetId(id) || rowButton < kRowExport)
    return;
  FloatAnimation* animation = RowButtonHover(id, rowButton);
  IGraphics* graphics = mGraphics != nullptr ? mGraphics : Editor();
  if (animation == nullptr || graphics == nullptr || graphics->GetContext() == nullptr)
    return;
  const float hover = animation->GetValue();
  const float o = std::clamp(GetPopupOpenAmount(), 0.f, 1.f);
  ColorAdjustStack ownStack;
  const ColorAdjustStack& adjust = GetColorAdjustStack() != nullptr ? *GetColorAdjustStack() : ownStack;
  const DropDownMenuStyle& style = Style();
  const float h = rect.H();
  const float cx = (rect.left + rect.right) / 2.f, cy = (rect.top + rect.bottom) / 2.f;
  // The disc never vanishes at rest: in a fully open pop-up its alpha is 33 at hover 0, 144 at
  // hover 0.5 and 255 at hover 1.
  graphics->FillCircle(adjust.Apply(WithAlpha(style.itemTextColor, (33.f + 222.f * hover) * o)), cx, cy,
                       0.4f * h);
  // The icon turns from the text colour to the panel colour as its disc fills.
  const ColorARGB iconColor = Mix(style.itemTextColor, style.panelFill, hover);
  const FillPattern pattern = FillPattern::MakeSolid(adjust.Apply(WithAlpha(iconColor, 255.f * o)));
  // The icon area is a square as high as the row button and centred on it, so the insets below,
  // all fractions of h, keep the icon's proportions whatever the button's width.
  const RectF square(cx - h / 2.f, rect.top, cx + h / 2.f, rect.bottom);
  switch (rowButton)
  {
  case kRowExport:
    graphics->DrawCurvedArrowIcon(Inset(square, 0.3f * h), pattern, hover);
    break;
  case kRowRename:
    DrawRenamePresetIcon(*graphics, Inset(square, 0.27f * h), pattern, 1.f + 0.15f * hover);
    break;
  default:
    DrawDeletePresetIcon(*graphics, Inset(square, 0.2125f * h), pattern, 1.f + 0.15f * hover);
    break;
  }
}

void StandardDropDownMenu::StartRowButtonHover(int id, int rowButton, const RectF&)
{
  if (FloatAnimation* animation = RowButtonHover(id, rowButton))
    RunForward(*animation);
}

void StandardDropDownMenu::EndRowButtonHover(int id, int rowButton, const RectF&)
{
  if (FloatAnimation* animation = RowButtonHover(id, rowButton))
    RunBackward(*animation);
}

void StandardDropDownMenu::OnPresetBarHover(float x, float y, const MouseModifiers&)
{
  int hit = -1;
  for (int b = kBarSetDefault; b <= kBarSavePreset; ++b)
    if (Inside(mBarButtons[static_cast<std::size_t>(b)], x, y))
      hit = b;
  // The cursor is set on each move, since the pointer can pass from a button to the gap beside it
  // without leaving the bar.
  if (IGraphics* graphics = Editor())
    graphics->SetCursorKind(hit >= 0 ? kCursorHand : kCursorArrow);
  for (int b = kBarSetDefault; b <= kBarSavePreset; ++b)
  {
    ControlAnimation& hover = mBarDesigns[static_cast<std::size_t>(b)].Hover();
    // The bar animations are registered on the first hover, and the clock, if there is one, is
    // handed over before that. Both must come before the animation is started below.
    if (!hover.IsRegistered())
    {
      if (mClock != nullptr)
        hover.SetClock(*mClock);
      hover.Register(this, mPlug, false);
    }
    // Every button except the one hit is sent back, so moving straight from one to the next needs
    // no leave event in between.
    if (b == hit)
      RunForward(hover);
    else
      RunBackward(hover);
  }
  // A pointer over the bar is no longer on a row, so any row button still lit fades out here.
  for (PresetRowButtons& record : mRowButtons)
    for (FloatAnimation& animation : record.hover)
      RunBackward(animation);
}

void StandardDropDownMenu::OnPresetBarLeave()
{
  for (QKnobDesignQG& design : mBarDesigns)
    RunBackward(design.Hover());
}

void StandardDropDownMenu::OnPopupLeave()
{
  OnPresetBarLeave();
  if (IGraphics* graphics = Editor())
    graphics->SetCursorKind(kCursorArrow);
}

void StandardDropDownMenu::UpdateStyle()
{
  // The row animations are brought up to date before the test of mPlug, so they do not depend on a
  // plug-in being attached.
  for (PresetRowButtons& record : mRowButtons)
    for (FloatAnimation& animation : record.hover)
      animation.Update();
  mNameEntryStyle.SetFontName(Style().font.c_str());
  mNameEntryStyle.size = kListTextSize;
  if (mPlug == nullptr)
    return;
  UpdateModifiedMark(mPlug->GetParam(kPresetModified)->Value() >= 0.5, mPlug->GetParam(kPresetIndex)->Int());
  ApplyThemeColours();
  // Without a theme parameter the light colours are used.
  const IParam* theme = mPlug->GetParam(Param::PluginDarkTheme);
  const bool dark = theme != nullptr && theme->Value() >= 0.5;
  mNameEntryStyle.entryText = dark ? ColorARGB(255, 250, 250, 250) : ColorARGB(255, 49, 51, 53);
  mNameEntryStyle.entryBackground = dark ? ColorARGB(255, 29, 31, 35) : ColorARGB(255, 250, 250, 250);
  mNameEntryStyle.color = mNameEntryStyle.entryText;
}
