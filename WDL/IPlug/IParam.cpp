/*
 * Holds one plug-in parameter: its range, step, current value and the text shown for it. The Init
 * methods for int, enum and bool all end in InitDouble, which fills the fields and stores the
 * default. Values pass through Constrain before they are stored, normalized or displayed, while
 * the shape maps between plain and normalized values.
 */
#include "WDL/IPlug/IParam.h"

#include "common/WDL_String.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Null becomes an empty text and long texts are cut. strncpy adds no terminator when the source
// fills the space, hence the explicit last byte.
void CopyText(char (&dest)[IParam::kTextSize], const char* src)
{
  if (!src)
    src = "";
  std::strncpy(dest, src, IParam::kTextSize - 1);
  dest[IParam::kTextSize - 1] = '\0';
}

// Tolerates the rounding that repeated multiplication by 10 adds to steps such
// as 0.001, relative to the value itself.
bool IsWhole(double x)
{
  const double r = std::round(x);
  return x == r || (r != 0.0 && std::fabs(x - r) <= 1e-9 * std::fabs(x));
}
} // namespace

double IParam::ShapeLinear::ValueFromNormalized(double normalized, const IParam& param) const
{
  return param.GetMin() + normalized * param.GetRange();
}

double IParam::ShapeLinear::NormalizedFromValue(double value, const IParam& param) const
{
  const double range = param.GetRange();
  // Written as a negation so that a NaN range is caught along with an empty one, before the
  // division.
  if (!(range > 0.0))
    return 0.0;
  return (value - param.GetMin()) / range;
}

std::unique_ptr<IParam> IParam::Create()
{
  return std::make_unique<IParam>();
}

IParam::IParam() : mShape(std::make_unique<ShapeLinear>())
{
}

void IParam::InitDouble(const char* name, double defaultValue, double minValue, double maxValue, double step,
                        const char* label, int flags, const char* group, const Shape& shape,
                        DisplayFunc displayFunc)
{
  // The type is set only once, so a type chosen by InitInt, InitEnum or InitBool survives the
  // nested calls.
  if (mType == kTypeNone)
    mType = kTypeDouble;
  CopyText(mName, name);
  CopyText(mLabel, label);
  CopyText(mGroup, group);
  mMin = minValue;
  // A range is never narrower than one step.
  mMax = std::fmax(maxValue, minValue + step);
  mStep = step;
  mDefault = defaultValue;
  mKindCode = kKindCode;
  mFlags = flags | kFlagStepped;
  mDisplayFunc = std::move(displayFunc);
  // Constrain reads the range, step, default and flags, so these must be set before this line.
  mValue.exchange(Constrain(defaultValue), std::memory_order_acq_rel);

  // Counts the decimals the step needs: 0.25 becomes 2.5, then 25, giving two, subject to the
  // maximum. A step of 0 is whole and gives none.
  int precision = 0;
  double s = step;
  while (!IsWhole(s) && precision < kMaxDisplayPrecision)
  {
    ++precision;
    s *= 10.0;
  }
  mDisplayPrecision = precision;

  // The parameter keeps its own copy, so callers may pass a temporary shape.
  mShape.reset(shape.Clone());
  mShape->Init(*this);
}

void IParam::InitInt(const char* name, int defaultValue, int minValue, int maxValue, const char* label,
                     int flags, const char* group)
{
  if (mType == kTypeNone)
    mType = kTypeInt;
  InitDouble(name, defaultValue, minValue, maxValue, 1.0, label, flags, group, ShapeLinear(), {});
}

void IParam::InitEnum(const char* name, int defaultValue, int count, const char* label, int flags,
                      const char* group, std::initializer_list<const char*> itemTexts)
{
  if (mType == kTypeNone)
    mType = kTypeEnum;
  InitDouble(name, defaultValue, 0.0, count - 1, 1.0, label, flags | kFlagStepped, group, ShapeLinear(), {});
  if (itemTexts.size() > 0)
  {
    const char* const* items = itemTexts.begin();
    // Items without a text get an empty one, which GetDisplayText shows as a number; texts beyond
    // count are ignored.
    for (int i = 0; i < count; ++i)
      SetDisplayText(i, i < static_cast<int>(itemTexts.size()) ? items[i] : "");
  }
}

void IParam::InitBool(double defaultValue)
{
  if (mType == kTypeNone)
    mType = kTypeBool;
  // The cast drops the fraction, so a default of 0.7 means off.
  InitEnum("", static_cast<int>(defaultValue), 2, "", kFlagStepped, "");
  SetDisplayText(0.0, "off");
  SetDisplayText(1.0, "on");
}

double IParam::Constrain(double value) const
{
  if (std::isnan(value))
  {
    // A NaN from a host or a damaged chunk would poison every reader (and is
    // undefined as an index); the default is the safe value to hold instead.
    if (std::isnan(mDefault))
      return mMin;
    value = mDefault;
  }
  // Steps are counted from 0, not from mMin. Clamping comes after rounding: with a step of 4 and a
  // maximum of 10, the value 10 rounds to 12 and is brought back to 10.
  if ((mFlags & kFlagStepped) && mStep > 0.0)
    value = std::round(value / mStep) * mStep;
  if (value < mMin)
    value = mMin;
  if (value > mMax)
    value = mMax;
  return value;
}

double IParam::ToNormalized(double value) const
{
  const double n = mShape->NormalizedFromValue(Constrain(value), *this);
  // The negated test also turns a NaN from the shape into 0.
  if (!(n > 0.0))
    return 0.0;
  return n < 1.0 ? n : 1.0;
}

double IParam::FromNormalized(double normalized) const
{
  return mShape->ValueFromNormalized(normalized, *this);
}

double IParam::Set(double value)
{
  const double constrained = Constrain(value);
  mValue.exchange(constrained, std::memory_order_acq_rel);
  return constrained;
}

double IParam::GetDefault(bool normalized) const
{
  return normalized ? ToNormalized(mDefault) : mDefault;
}

const char* IParam::GetDisplayTextForValue(double value) const
{
  // The comparison is exact, which suits whole item numbers, and the first entry for a value wins
  // over later ones.
  for (const DisplayTextEntry& entry : mDisplayTexts)
    if (entry.value == value)
      return entry.text;
  return nullptr;
}

void IParam::SetDisplayText(double value, const char* text)
{
  DisplayTextEntry entry{value, {}};
  CopyText(entry.text, text);
  mDisplayTexts.push_back(entry);
}

// A display function comes first, then a non-empty text for the value, then the number itself.
std::string IParam::GetDisplayText(double normalized) const
{
  double plain = Constrain(FromNormalized(normalized));
  std::string result;
  if (mDisplayFunc)
  {
    WDL_String text;
    mDisplayFunc(plain, text);
    result = text.Get() ? text.Get() : "";
  }
  else if (const char* entry = GetDisplayTextForValue(plain); entry && entry[0])
    result = entry;
  else
  {
    // Negating 0 would give -0 and print a minus sign, so it is replaced by plain 0.
    if (mFlags & kFlagNegateDisplay)
      plain = -plain == 0.0 ? 0.0 : -plain;
    char text[kTextSize];
    if (mDisplayPrecision == 0)
      std::snprintf(text, sizeof(text), "%d", static_cast<int>(std::lround(plain)));
    else if ((mFlags & kFlagSignDisplay) && plain != 0.0)
      std::snprintf(text, sizeof(text), "%+.*f", mDisplayPrecision, plain);
    else
      std::snprintf(text, sizeof(text), "%.*f", mDisplayPrecision, plain);
    result = text;
  }
  // Applied to all three sources, so a display function cannot return more than the fixed text
  // size allows either.
  if (result.size() > kTextSize - 1)
    result.resize(kTextSize - 1);
  return result;
}
