#pragma once
// One plug-in parameter: a double value with range, step, default, texts and a
// shape that maps it to the normalised 0..1 value hosts and controls exchange.
// The value is the only member written after initialisation; it is stored with
// an atomic exchange and read atomically, without a lock, on any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class WDL_String;

class IParam
{
public:
  enum ParamType : int32_t
  {
    kTypeNone = 0,
    kTypeBool = 1,
    kTypeInt = 2,
    kTypeEnum = 3,
    kTypeDouble = 4,
  };

  enum Flags : int32_t
  {
    kFlagCannotAutomate = 1,
    kFlagStepped = 2,       // the value snaps to the nearest multiple of the step
    kFlagNegateDisplay = 4, // display texts show the negated value
    kFlagSignDisplay = 8,   // display texts show a sign
  };

  static constexpr int32_t kKindCode = 21;
  static constexpr int kTextSize = 32; // name, label, group and display texts
  static constexpr int kMaxDisplayPrecision = 6;

  // Mapping between plain and normalised values.
  class Shape
  {
  public:
    virtual ~Shape() = default;
    virtual Shape* Clone() const = 0;
    virtual void Init(const IParam& param) {}
    virtual int GetKind() const = 0;
    virtual double ValueFromNormalized(double normalized, const IParam& param) const = 0;
    virtual double NormalizedFromValue(double value, const IParam& param) const = 0;
  };

  class ShapeLinear : public Shape
  {
  public:
    Shape* Clone() const override { return new ShapeLinear(*this); }
    int GetKind() const override { return 0; }
    double ValueFromNormalized(double normalized, const IParam& param) const override;
    double NormalizedFromValue(double value, const IParam& param) const override;
  };

  // Replaces the built-in display text of a value.
  using DisplayFunc = std::function<void(double value, WDL_String& text)>;

  struct DisplayTextEntry
  {
    double value;
    char text[kTextSize];
  };

  // An uninitialised parameter: range 0..1, step 1, value and default 0, linear.
  static std::unique_ptr<IParam> Create();

  IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  void InitDouble(const char* name, double defaultValue, double minValue, double maxValue, double step,
                  const char* label = "", int flags = 0, const char* group = "",
                  const Shape& shape = ShapeLinear(), DisplayFunc displayFunc = {});
  void InitInt(const char* name, int defaultValue, int minValue, int maxValue, const char* label = "",
               int flags = 0, const char* group = "");
  // Item texts, when given, become display texts of the values 0, 1, ...
  void InitEnum(const char* name, int defaultValue, int count, const char* label = "", int flags = 0,
                const char* group = "", std::initializer_list<const char*> itemTexts = {});
  void InitBool(double defaultValue);

  // Rounds to the step (when stepped, halves away from zero), then clamps to the
  // range. A NaN gives the constrained default: no parameter ever holds a NaN.
  double Constrain(double value) const;
  double ToNormalized(double value) const;
  // The shape's plain value of a normalised one (not constrained).
  double FromNormalized(double normalized) const;

  double Value() const { return mValue.load(std::memory_order_acquire); }
  bool Bool() const { return Value() >= 0.5; }
  // The integer part of the value: the item of a choice.
  int Int() const { return static_cast<int>(Value()); }
  double GetNormalized() const { return ToNormalized(Value()); }
  // Stores the constrained value by atomic exchange and returns it.
  double Set(double value);
  double SetNormalized(double normalized) { return Set(FromNormalized(normalized)); }

  ParamType Type() const { return mType; }
  int32_t KindCode() const { return mKindCode; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetRange() const { return mMax - mMin; }
  double GetStep() const { return mStep; }
  double GetDefault(bool normalized = false) const;
  void SetDefault(double value) { mDefault = value; }
  int GetDisplayPrecision() const { return mDisplayPrecision; }
  int GetFlags() const { return mFlags; }
  const char* GetName() const { return mName; }
  const char* GetLabel() const { return mLabel; }
  const char* GetGroup() const { return mGroup; }
  const Shape& GetShape() const { return *mShape; }
  const DisplayFunc& GetDisplayFunc() const { return mDisplayFunc; }

  int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  const DisplayTextEntry& GetDisplayTextEntry(int index) const { return mDisplayTexts[index]; }
  // The display text set for exactly this value, or null.
  const char* GetDisplayTextForValue(double value) const;
  void SetDisplayText(double value, const char* text);
  // The text a host shows for a normalised value (at most kTextSize - 1 characters): the
  // display function's, else the display text of exactly that value, else the number at the
  // display precision (negated and signed as the flags say; integers round halves away from 0).
  std::string GetDisplayText(double normalized) const;

private:
  static_assert(std::atomic<double>::is_always_lock_free, "parameter values need a lock-free 64-bit atomic");

  ParamType mType = kTypeNone;
  int32_t mKindCode = kKindCode;
  std::atomic<double> mValue{0.0};
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mDefault = 0.0;
  int32_t mDisplayPrecision = 0;
  int32_t mFlags = 0;
  char mName[kTextSize] = {};
  char mLabel[kTextSize] = {};
  char mGroup[kTextSize] = {};
  std::unique_ptr<Shape> mShape;
  DisplayFunc mDisplayFunc;
  std::vector<DisplayTextEntry> mDisplayTexts;
};
