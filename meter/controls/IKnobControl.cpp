/*
 * Turns drags, wheel notches, double-clicks and typed text into values of the bound parameter and
 * saves that parameter afterwards. Two normalised positions are kept: mDragPosition is where the
 * gesture has got to, and mValue is what the parameter actually stored. Gestures go through Write,
 * while typed text is parsed, constrained and set directly. With relative display on, the loudness
 * target is subtracted from the text offered for editing and added back to the text entered.
 */
#include "meter/controls/IKnobControl.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/Formatting.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/ParameterTable.h"
#include "meter/presets/GlobalSettings.h"

namespace
{
// Leading blanks as the C conversions skip them.
std::size_t SkipBlanks(const std::string& text)
{
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  return i;
}
} // namespace

bool ParseLeadingDouble(const std::string& text, double& out)
{
  std::size_t i = SkipBlanks(text);
  // from_chars takes a leading minus but no plus, so the plus is skipped here.
  if (i < text.size() && text[i] == '+')
    ++i;
  // Only plain decimal forms: no "inf", "nan" or hexadecimal.
  if (i >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.' || text[i] == '-'))
    return false;
  double value = 0.0;
  // Parsing stops at the first character that does not fit, so "12.5 lu" gives 12.5. The caller's
  // variable is written only on success.
  const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
  if (ec != std::errc() || !std::isfinite(value))
    return false;
  out = value;
  return true;
}

bool ParseLeadingInteger(const std::string& text, long long& out)
{
  std::size_t i = SkipBlanks(text);
  if (i < text.size() && text[i] == '+')
    ++i;
  long long value = 0;
  // Stops at a decimal point, so "3.7" gives 3; a number too large for long long fails.
  const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value, 10);
  if (ec != std::errc())
    return false;
  out = value;
  return true;
}

void SaveKnobParameter(IPlugBase* plug, int paramIdx)
{
  if (plug != nullptr && paramIdx >= 0)
    GlobalSettings(*plug, GlobalSettingsExcludedParams()).SaveParameter(paramIdx);
}

double WheelNotchDelta(const IParam& param, bool fine)
{
  const double base = fine ? 0.001 : 0.01;
  const double range = param.GetRange();
  // Written as negated comparisons so that NaN, too, falls back to the base step and never reaches
  // the division.
  if (!(range > 0.0) || !(param.GetStep() > 0.0))
    return base;
  // A notch moves at least one parameter step: with step 1 over a range of 60 it is 1/60, about
  // 0.017, instead of 0.01. With step 0.1 the coarse notch stays at 0.01.
  return std::max(base, param.GetStep() / range);
}

void ParamEditBase::OpenTextEntry(const TextStyle& style, const RectF& rect, const std::string& text)
{
  if (mOwner == nullptr)
    return;
  IControl* owner = mOwner;
  owner->SetTextStyle(style);
  if (IGraphics* gui = owner->GetGUI())
    gui->CreateTextEntry(owner, style, rect, owner->GetTextEntryLength(), text.c_str());
  owner->SetDirty(false);
}

IKnobControl::IKnobControl(const RectF& rect, int paramIdx) : IControl(rect, paramIdx)
{
  // OpenTextEntry works through mOwner and does nothing while it is null; a knob is its own owner.
  mOwner = this;
}

IParam* IKnobControl::BoundParam() const
{
  return mPlug != nullptr && mParamIdx >= 0 ? mPlug->GetParam(mParamIdx) : nullptr;
}

int IKnobControl::RelativeOffset() const
{
  if (!mRelativeDisplay || mPlug == nullptr)
    return 0;
  const IParam* relative = mPlug->GetParam(Param::RelativeScale);
  const IParam* target = mPlug->GetParam(Param::LoudnessTarget);
  if (relative == nullptr || target == nullptr || !relative->Bool())
    return 0;
  // The fraction is cut off toward zero, so a target of -23.5 counts as -23.
  return static_cast<int>(target->Value());
}

void IKnobControl::Write(double normalized)
{
  IParam* param = BoundParam();
  if (param == nullptr)
    return;
  const double stored = param->Set(param->Constrain(param->Constrain(param->FromNormalized(normalized))));
  // Taken from the stored value, which may differ from the request. mDragPosition is left alone so
  // that the gesture keeps its own position.
  mValue = param->ToNormalized(stored);
  SetDirty(true);
}

// Changes only the control's own positions; the caller must follow with Write or SetDirty(true).
void IKnobControl::Reset()
{
  const IParam* param = BoundParam();
  if (param == nullptr)
    return;
  const double n = param->ToNormalized(param->GetDefault());
  mValue = n;
  mDefaultValue = n;
  mDragPosition = n;
}

void IKnobControl::Save() const { SaveKnobParameter(mPlug, mParamIdx); }

double IKnobControl::DragStep(float dx, float dy, const MouseModifiers& mod) const
{
  // A fine edit needs ten times the movement.
  const double gearing = mGearing * (IsFineEdit(mod) ? 10.0 : 1.0);
  // Top minus bottom is negative, so moving up, with negative dy, raises the value: 20 up on a
  // height of 100 with gearing 4 adds 0.05.
  if (mOrientation == 0)
    return dy / (mTargetRect.top - mTargetRect.bottom) / gearing;
  return dx / (mTargetRect.right - mTargetRect.left) / gearing;
}

void IKnobControl::OnMouseDown(float x, float y, const MouseModifiers& mod)
{
  const IParam* param = BoundParam();
  if (param == nullptr)
    return;
  if (mod.right)
  {
    Reset();
    Write(mDragPosition);
  }
  else
  {
    // Read afresh, since the parameter may have changed since the last gesture.
    mValue = param->GetNormalized();
    mDragPosition = mValue;
  }
  Save();
}

void IKnobControl::OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod)
{
  if (BoundParam() == nullptr)
    return;
  if (mod.right)
  {
    Reset();
    SetDirty(true);
    return;
  }
  // Adding to mDragPosition instead of mValue lets movements smaller than a parameter step build
  // up. It is not clamped, so after an overshoot the pointer has to come back by the same amount
  // first.
  mDragPosition += DragStep(dx, dy, mod);
  Write(mDragPosition);
  Save();
}

void IKnobControl::OnMouseWheel(float x, float y, const MouseModifiers& mod, float deltaNotches)
{
  const IParam* param = BoundParam();
  if (param == nullptr)
    return;
  mValue = param->GetNormalized();
  mDragPosition = mValue + deltaNotches * WheelNotchDelta(*param, IsFineEdit(mod));
  Write(mDragPosition);
  Save();
}

void IKnobControl::OnMouseDblClick(float x, float y, const MouseModifiers& mod)
{
  const IParam* param = BoundParam();
  if (param == nullptr)
    return;
  // Without text entry, a plain double-click resets as well.
  if (mod.control || mod.right || !mTextEntryEnabled)
  {
    Reset();
    SetDirty(true);
  }
  else
  {
    const int rel = RelativeOffset();
    const double value = param->Value();
    const char* characters = nullptr;
    std::string text;
    switch (param->Type())
    {
    case IParam::kTypeDouble:
      characters = "-0123456789.";
      // A value of -20 with a target of -23 is offered as 3.0.
      text = FormatTenths(value - rel);
      break;
    case IParam::kTypeInt:
      characters = "-0123456789";
      text = FormatInteger(static_cast<long long>(static_cast<int>(value)) - rel);
      break;
    case IParam::kTypeBool:
      characters = "01trueTRUEfalseFALSE";
      text = value >= 0.5 ? "true" : "false";
      break;
    default:
      break;
    }
    // Parameter types without a character set open no entry.
    if (characters != nullptr)
    {
      SetTextEntryCharacters(characters, false);
      OpenTextEntry(mText, mDrawRect, text);
    }
  }
  Save();
}

void IKnobControl::OnTextEntryDone(const char* typed)
{
  IParam* param = BoundParam();
  if (param == nullptr || typed == nullptr)
    return;
  std::string text(typed);
  // Lets "TRUE" match below. The unsigned char cast is needed because tolower is undefined for
  // other negative values.
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  double result = 0.0;
  switch (param->Type())
  {
  case IParam::kTypeDouble:
  {
    double parsed = 0.0;
    // Text that cannot be read leaves the parameter as it was, and nothing is saved.
    if (!ParseLeadingDouble(text, parsed))
      return;
    result = RoundToOneDecimal(parsed);
    break;
  }
  case IParam::kTypeInt:
  {
    long long parsed = 0;
    // Parsing in the wider type lets a number such as 3000000000 be refused here instead of
    // wrapping in an int.
    if (!ParseLeadingInteger(text, parsed) || parsed < std::numeric_limits<int>::min() ||
        parsed > std::numeric_limits<int>::max())
      return;
    result = static_cast<double>(parsed);
    break;
  }
  case IParam::kTypeBool:
    if (text == "true" || text == "1")
      result = 1.0;
    else if (text == "false" || text == "0")
      result = 0.0;
    else
      return;
    break;
  default:
    return;
  }
  // Added before Constrain, because the parameter's limits apply to the absolute value: 3 typed
  // with a target of -23 stores -20 if the range allows it.
  result += RelativeOffset();
  const double stored = param->Set(param->Constrain(result));
  mValue = param->ToNormalized(stored);
  SetDirty(true);
  Save();
}
