/*
 * Shows the entry selected by a parameter on a button and lets a shared pop-up choose another. A
 * click finds the pop-up among the editor's controls and lends it pointers to this menu's style
 * and entries; OnItemChosen then applies a choice, or restores the old value when OnSelect refuses
 * it. Entry ids double as plain parameter values, which is how the button finds its text. Two
 * pointers track the pop-up: mPopup while it is open, and mLastPopup until it is destroyed, so
 * that the destructor can still make it let go.
 */
#include "meter/controls/QuorvanDropDownMenu.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/QuorvanDropDownMenuGlobal.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/ParameterTable.h"
#include "meter/presets/GlobalSettings.h"
#include "qgraphics/ShortenedText.h"
#include "qgraphics/qg_context.h"

namespace
{
constexpr float kHoverInSeconds = 0.3f;
constexpr float kHoverOutSeconds = 0.6f;
// Angle 0 is the downward chevron as Draw builds it; at rest it is a quarter turn away.
constexpr float kChevronRest = -std::numbers::pi_v<float> / 2.f;

void SetupAnimation(FloatAnimation& animation, IControl* owner, float from, float to, float forward, float backward)
{
  animation.SetRange(from, to, 0);
  animation.SetEasing(kEaseQuintOut);
  animation.SetForwardDuration(forward);
  animation.SetBackwardDuration(backward);
  animation.SetOwner(owner);
}

bool RunsForward(const FloatAnimation& animation)
{
  return animation.GetDirection() == FloatAnimation::kForward;
}
} // namespace

QuorvanDropDownMenu::QuorvanDropDownMenu(const RectF& rect, int paramIdx) : QuorvanDropDownMenuBase(rect, paramIdx)
{
  SetupAnimation(mChevron, this, kChevronRest, 0.f, kHoverInSeconds, kHoverOutSeconds);
  SetupAnimation(mHover, this, 0.f, 1.f, kHoverOutSeconds, kHoverOutSeconds);
  SetupAnimation(mGrayOut, this, 0.f, 1.f, kHoverInSeconds, kHoverOutSeconds);
  mTextCache.Init();
  // Text sizes follow the height: a button 24 high gets 12 for the button and list text and 6 for
  // the side label. Pop-up rows are laid out at twice the list size, the button height again.
  const float h = rect.H();
  mStyle.buttonTextSize = h / 2.f;
  mStyle.listTextSize = h / 2.f;
  mStyle.sideLabelSize = h / 4.f;
  SetDblAsSingleClick(true);
}

QuorvanDropDownMenu::~QuorvanDropDownMenu()
{
  // A pop-up still showing (or shrinking from) this list must not keep pointers into it.
  if (mLastPopup != nullptr)
    mLastPopup->ForgetOwner(this);
}

void QuorvanDropDownMenu::OnPopupDestroyed(QuorvanDropDownMenuBase* popup)
{
  // Compared with mLastPopup because mPopup is already null once the list has closed; another
  // pop-up's end changes nothing.
  if (popup == mLastPopup)
  {
    mLastPopup = nullptr;
    mPopup = nullptr;
  }
}

// ---- Entries ----

void QuorvanDropDownMenu::AppendItem(Item item)
{
  // Entries added after SetAnimationClock join the same clock as the earlier ones.
  if (mClock != nullptr)
  {
    item.hover.SetClock(*mClock);
    item.marquee.SetClock(*mClock);
  }
  mItems.push_back(std::move(item));
  mDirty = true;
}

void QuorvanDropDownMenu::ClearItems()
{
  if (mItems.empty())
    return;
  mItems.clear();
  mDirty = true;
}

// With duplicate ids the first entry wins. The pointer is into the vector, so adding or clearing
// entries can leave it dangling.
const QuorvanDropDownMenu::Item* QuorvanDropDownMenu::FindItem(int id) const
{
  for (const Item& item : mItems)
    if (item.id == id)
      return &item;
  return nullptr;
}

QuorvanDropDownMenu::Item* QuorvanDropDownMenu::FindMutableItem(int id)
{
  for (Item& item : mItems)
    if (item.id == id)
      return &item;
  return nullptr;
}

bool QuorvanDropDownMenu::SetGroupOpen(int id, bool open)
{
  // Only a group header matches; a plain entry with the same id is passed over.
  for (Item& item : mItems)
    if (item.id == id && item.groupHeader)
    {
      item.groupOpen = open;
      mDirty = true;
      return true;
    }
  return false;
}

std::vector<int16_t> QuorvanDropDownMenu::GetGroupStates() const
{
  std::vector<int16_t> states;
  for (const Item& item : mItems)
    if (item.groupHeader)
      states.push_back(item.groupOpen ? 1 : 0);
  return states;
}

void QuorvanDropDownMenu::SetGroupStates(const std::vector<int16_t>& states)
{
  // States are matched to headers by position, not by id, in the order GetGroupStates gives them.
  // With three headers and {1, 0} the first opens, the second closes and the third stays as it is;
  // surplus values are ignored.
  std::size_t k = 0;
  for (Item& item : mItems)
    if (item.groupHeader && k < states.size())
      item.groupOpen = states[k++] != 0;
  mDirty = true;
}

void QuorvanDropDownMenu::MarkOnlyItem(int id)
{
  // An unknown id or a header's id leaves no entry marked.
  for (Item& item : mItems)
    item.defaultMark = item.id == id && !item.groupHeader;
  mDirty = true;
}

int QuorvanDropDownMenu::CurrentId() const
{
  const IParam* param = mPlug != nullptr && mParamIdx >= 0 ? mPlug->GetParam(mParamIdx) : nullptr;
  // The plain value is truncated to an id; -1 stands for no plug-in or no parameter, and callers
  // then skip the lookup.
  return param != nullptr ? static_cast<int>(param->Value()) : -1;
}

std::string QuorvanDropDownMenu::GetShownText() const
{
  const int v = CurrentId();
  const Item* item = v >= 0 ? FindItem(v) : nullptr;
  if (item == nullptr || item->groupHeader)
    return mStyle.placeholder;
  return mStyle.fixedLabel.empty() ? item->buttonText : mStyle.fixedLabel;
}

std::function<void(int)> QuorvanDropDownMenu::AnswerWhileAlive(std::function<void(int)> handler) const
{
  // The answer may arrive after this menu is gone. The captured watch has expired by then, so the
  // handler, which may use the menu, is not run.
  return [alive = mLifetime.Watch(), handler = std::move(handler)](int answer) {
    if (!alive.expired() && handler)
      handler(answer);
  };
}

void QuorvanDropDownMenu::SetAnimationClock(const AnimationClock& clock)
{
  // Only the address is kept, so the clock must outlive this menu.
  mClock = &clock;
  for (FloatAnimation* a : {&mChevron, &mHover, &mGrayOut})
    a->SetClock(clock);
  for (Item& item : mItems)
  {
    item.hover.SetClock(clock);
    item.marquee.SetClock(clock);
  }
}

// ---- The open pop-up ----

RectF QuorvanDropDownMenu::GetItemRectInPopup(int id) const
{
  if (mPopup == nullptr)
    return RectF();
  for (std::size_t i = 0; i < mItems.size(); ++i)
    if (mItems[i].id == id)
    {
      // An entry that currently has no row in the pop-up gets an empty rectangle.
      if (mPopup->RowIndexOf(static_cast<int>(i)) < 0)
        return RectF();
      RectF row = mPopup->GetRowRect(mItems, static_cast<int>(i), mPopup->GetRowHeight());
      // Row rectangles are in unscrolled list coordinates: a row at 240 to 264 with a scroll
      // offset of 100 shows at 140 to 164. The scroll track's width is cut off on the right.
      const float offset = mPopup->GetScrollOffset();
      row.top -= offset;
      row.bottom -= offset;
      row.right -= mPopup->GetTrackRect().W();
      return row;
    }
  return RectF();
}

void QuorvanDropDownMenu::RefreshOpenPopup()
{
  if (mPopup == nullptr)
    return;
  // Relayout comes first so that the selection is made among the new rows.
  mPopup->Relayout(mStyle.listTextSize * 2.f, mDrawRect);
  mPopup->SelectRowOfId(CurrentId());
}

void QuorvanDropDownMenu::OnPopupClosed()
{
  // OnClose runs while mPopup is still set. mLastPopup is kept on purpose, for the destructor.
  OnClose();
  mPopup = nullptr;
}

// ---- Parameter writing ----

void QuorvanDropDownMenu::WriteParamFromGUI(int paramIdx, double plainValue)
{
  IParam* param = mPlug != nullptr ? mPlug->GetParam(paramIdx) : nullptr;
  if (param == nullptr)
    return;
  // Clamped so that a plain value outside the parameter's range is written as its nearest end.
  const double normalized = std::clamp(param->ToNormalized(plainValue), 0.0, 1.0);
  SetValue(normalized);
  mPlug->SetParamFromEditor(paramIdx, normalized);
  // Other controls on the parameter show what was stored.
  if (mGraphics != nullptr)
    mGraphics->SyncControlsToParam(paramIdx, param->GetNormalized());
  else if (IGraphics* editor = IGraphics::FromPlug(mPlug))
    editor->SyncControlsToParam(paramIdx, param->GetNormalized());
  mDirty = true;
}

bool QuorvanDropDownMenu::OnItemChosen(int id)
{
  IParam* param = mPlug != nullptr && mParamIdx >= 0 ? mPlug->GetParam(mParamIdx) : nullptr;
  const double before = param != nullptr ? param->GetNormalized() : mValue;
  // Set before OnSelect so that the hook already sees the new choice, and again after it, because
  // WriteParamFromGUI on another parameter overwrites this control's value.
  if (param != nullptr)
    SetValue(param->ToNormalized(id));
  const bool accepted = OnSelect(id);
  // The selection step may have written other parameters through this control's value.
  if (param != nullptr)
    SetValue(param->ToNormalized(id));
  IControl::SetDirty(true);
  if (accepted)
  {
    AfterSelect();
    return true;
  }
  // A refused choice puts back the value read at the start and pushes that to the plug-in as well.
  SetValue(before);
  IControl::SetDirty(true);
  return false;
}

void QuorvanDropDownMenu::SaveGlobalSetting()
{
  if (mPlug != nullptr && mParamIdx >= 0)
    GlobalSettings(*mPlug, GlobalSettingsExcludedParams()).SaveParameter(mParamIdx);
}

// ---- Shared hook bodies ----

void QuorvanDropDownMenu::ApplyThemeColours()
{
  const IParam* theme = mPlug != nullptr ? mPlug->GetParam(Param::PluginDarkTheme) : nullptr;
  // Without a plug-in or theme parameter the light colours apply.
  const bool dark = theme != nullptr && theme->Value() >= 0.5;
  mStyle.panelFill = dark ? ColorARGB(255, 49, 51, 53) : ColorARGB(255, 250, 250, 250);
  mStyle.hoverFill = dark ? ColorARGB(255, 88, 102, 119) : ColorARGB(255, 210, 210, 210);
  mStyle.selectedFill = dark ? ColorARGB(255, 75, 86, 102) : ColorARGB(255, 220, 220, 220);
  mStyle.itemTextColor = dark ? ColorARGB(255, 250, 250, 250) : ColorARGB(255, 29, 31, 35);
  mStyle.scrollTrackColor = ColorARGB(255, 160, 160, 160);
  mStyle.headerTextColor = dark ? ColorARGB(255, 250, 250, 250) : ColorARGB(255, 29, 31, 35);
}

bool QuorvanDropDownMenu::RedrawAllControls(int)
{
  // The false argument asks for a redraw without pushing each control's value to the plug-in.
  if (mGraphics != nullptr)
    mGraphics->ForEachControl([](IControl* control) { control->SetDirty(false); });
  return true;
}

bool QuorvanDropDownMenu::MarkDirtyOnSelect(int)
{
  mDirty = true;
  return true;
}

// ---- IControl ----

void QuorvanDropDownMenu::OnMouseDown(float, float, const MouseModifiers&)
{
  if (mGraphics == nullptr)
    return;
  QuorvanDropDownMenuGlobal* popup = nullptr;
  // Searches from the last control down and takes the first pop-up met; without one the click does
  // nothing.
  for (int i = mGraphics->GetControlCount() - 1; i >= 0 && popup == nullptr; --i)
    popup = dynamic_cast<QuorvanDropDownMenuGlobal*>(mGraphics->GetControl(i));
  if (popup == nullptr)
    return;
  mPopup = popup;
  mLastPopup = popup;
  const int v = CurrentId();
  // Open receives pointers, not copies, so the style and entries must stay in place while the
  // pop-up uses them. Selecting and scrolling act on the list it has just been given, so they
  // follow.
  popup->Open(this, &mStyle, &mItems);
  popup->SelectId(v);
  popup->ScrollToId(v);
}

void QuorvanDropDownMenu::OnMouseOver(float, float, const MouseModifiers&)
{
  if (mGraphics != nullptr)
    mGraphics->SetCursorKind(11);
  // Mouse-over events repeat while the pointer moves; checking the direction keeps them from
  // restarting the run.
  if (!RunsForward(mChevron))
    mChevron.StartForward();
  if (!RunsForward(mHover))
    mHover.StartForward();
}

void QuorvanDropDownMenu::OnMouseOut()
{
  if (mGraphics != nullptr)
    mGraphics->SetCursorKind(0);
  if (RunsForward(mChevron))
    mChevron.StartBackward();
  if (RunsForward(mHover))
    mHover.StartBackward();
}

bool QuorvanDropDownMenu::IsDirty()
{
  // Style and animations are updated before mDirty is read, so a change they flag counts in this
  // same poll.
  UpdateStyle();
  mChevron.Update();
  mHover.Update();
  mGrayOut.Update();
  return mDirty;
}

void QuorvanDropDownMenu::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  ApplyViewState(graphics);
  ColorAdjustStack ownStack;
  // Uses the shared stack when there is one, so outer adjustments carry over; otherwise a local
  // one. The Push must be matched by the Pop at the end.
  ColorAdjustStack& adjust = GetColorAdjustStack() != nullptr ? *GetColorAdjustStack() : ownStack;
  adjust.Push();

  if (IsGrayed())
  {
    if (!RunsForward(mGrayOut))
      mGrayOut.StartForward();
  }
  else if (RunsForward(mGrayOut))
    mGrayOut.StartBackward();
  const float g = mGrayOut.GetValue();
  if (g > 0.f)
  {
    // Fully greyed, g = 1 removes the colour and leaves 70 % brightness.
    adjust.Top().saturation *= 1.f - g;
    adjust.Top().brightness *= 1.f - 0.3f * g;
  }

  const float L = mDrawRect.left, T = mDrawRect.top, R = mDrawRect.right, B = mDrawRect.bottom;
  const float s = mStyle.buttonTextSize;
  graphics.PushTransform();
  ctx->save();
  graphics.FillRoundRect(adjust.Apply(mStyle.buttonFill), mDrawRect, (B - T) / 2.f);

  const ColorARGB textColor = adjust.Apply(mStyle.buttonTextColor);
  const float x0 = L + 0.7f * s;
  // With s = 18 the chevron is 10 wide and 5 high, its right end 7.6 from the edge, and the text
  // ends at 22.6 from the edge. The style's right inset counts only when no chevron is shown.
  const float hx = R - (0.7f * s - s / 3.6f);
  float xr = hx - mStyle.rightInset;
  if (mStyle.showChevron)
  {
    const float w = 2.f * s / 3.6f;
    const float x1 = hx - w;
    const float v = ((B - T) - s / 3.6f) / 2.f;
    const float y1 = T + v, y2 = B - v;
    graphics.PushTransform();
    AffineMatrix m = graphics.GetTransform();
    const float cx = (x1 + hx) / 2.f, cy = (y1 + y2) / 2.f;
    m.Multiply(AffineMatrix::Translation(mStyle.chevronOffset - 2.f, 0.0));
    m.Multiply(AffineMatrix::Translation(cx, cy));
    m.Multiply(AffineMatrix::Rotation(mChevron.GetValue()));
    m.Multiply(AffineMatrix::Translation(-cx, -cy));
    graphics.SetTransform(m);
    graphics.PathMoveTo(x1, y1);
    graphics.PathLineTo(x1 + w / 2.f, y2);
    graphics.PathLineTo(hx, y1);
    StrokeOptions options;
    options.lineCap = StrokeOptions::kCapButt;
    options.lineJoin = StrokeOptions::kJoinMiter;
    graphics.StrokePath(FillPattern::MakeSolid(textColor), 2.f, options);
    graphics.PopTransform();
    xr = x1 - w / 2.f;
  }

  TextStyle text(mStyle.font.c_str(), s, textColor, TextStyle::kLeft, TextStyle::kMiddle);
  // Hovering slides the text right by up to a fifth of its size, 3.6 at s = 18. The whole
  // rectangle moves, so the available width, and with it the cached fit, stays the same.
  const float shift = 0.2f * s * mHover.GetValue();
  const float xs = xr - (R - xr) / 2.f;
  const bool sideLabel = mStyle.showSideLabel && !mStyle.sideLabel.empty();
  const int v = CurrentId();
  const Item* item = v >= 0 ? FindItem(v) : nullptr;
  const RectF textRect(x0 + shift, T, xr + shift, B);
  if (item != nullptr && !item->groupHeader)
  {
    mStyle.title = item->buttonText;
    const std::string& shown = mStyle.fixedLabel.empty() ? mStyle.title : mStyle.fixedLabel;
    float available = xr - x0;
    if (sideLabel)
    {
      TextStyle side(mStyle.font.c_str(), mStyle.sideLabelSize, textColor);
      RectF bounds;
      // The side label's width and a gap of 10 come off: 150 between x0 and xs with a label 40
      // wide leaves 100.
      available = xs - graphics.MeasureText(side, mStyle.sideLabel.c_str(), bounds) - x0 - 10.f;
    }
    // Measuring and shortening run again only when the text, size or width differs from the last
    // fit.
    if (shown != mTextCache.lastText || s != mTextCache.lastSize || available != mTextCache.lastWidth)
    {
      mTextCache.fittedText = TruncateTextToWidth(graphics, text, shown, available);
      mTextCache.lastText = shown;
      mTextCache.lastSize = s;
      mTextCache.lastWidth = available;
    }
    graphics.DrawText(text, mTextCache.fittedText.c_str(), textRect);
  }
  else
    graphics.DrawText(text, mStyle.placeholder.c_str(), textRect);

  if (sideLabel)
  {
    TextStyle side(mStyle.font.c_str(), mStyle.sideLabelSize, textColor, TextStyle::kRight, TextStyle::kMiddle);
    graphics.DrawText(side, mStyle.sideLabel.c_str(), RectF(x0 + shift, T, xs + shift, B));
  }
  graphics.PopState();
  adjust.Pop();
}
