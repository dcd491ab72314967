#pragma once
// The editor's knobs that show their parameter's value as text in a pill: scale offset and
// range, colour transition, loudness and true-peak thresholds, input correction, graph fill,
// history capacity and the normalisation hit range. Editing is the shared knob editing; each
// class only chooses its value text and colours. GUI thread only.

#include <string>

#include "meter/controls/QKnobBase.h"
#include "meter/controls/QKnobDesignQG.h"

struct qg_context;

// A pill with the value text in its middle; the classes below give the text.
class ValueKnob : public QKnobBase, public QKnobDesignQG
{
public:
  static inline const ColorARGB kNearWhite{255, 250, 250, 250};

  ValueKnob(IPlugBase* plug, const RectF& rect, int paramIdx, double gearing, const ColorARGB& textColor,
            bool greyedLook);

  void OnMouseOver(float x, float y, const MouseModifiers& mod) override { HoverIn(this); }
  void OnMouseOut() override { HoverOut(this); }
  void Draw(IGraphics& graphics) override;

  // The text drawn now for the parameter's current value; "" without a parameter.
  virtual std::string ValueText() const = 0;
  const ColorARGB& GetTextColor() const { return mTextColor; }

protected:
  double ParamValue() const;
  // The greyed look of the draw: without colour at 70 % brightness while greyed. True when it
  // changed the drawing state, which the draw then sets back.
  virtual bool ApplyGreyedLook(qg_context& ctx);

  ColorARGB mTextColor;
  bool mGreyedLook;
};

class OffsetKnob : public ValueKnob
{
public:
  OffsetKnob(IPlugBase* plug, const RectF& rect, const ColorARGB& textColor, const ColorARGB& secondColor,
             int paramIdx, double gearing);
  std::string ValueText() const override;

private:
  ColorARGB mSecondColor; // kept, not drawn
};

class TransitionKnob : public ValueKnob
{
public:
  TransitionKnob(IPlugBase* plug, const RectF& rect, const ColorARGB& textColor, const ColorARGB& secondColor,
                 double gearing);
  std::string ValueText() const override;

private:
  ColorARGB mSecondColor; // kept, not drawn
};

class RangeKnob : public ValueKnob
{
public:
  RangeKnob(IPlugBase* plug, const RectF& rect, const ColorARGB& textColor, const ColorARGB& secondColor,
            int paramIdx, double gearing);
  std::string ValueText() const override;

private:
  ColorARGB mSecondColor; // kept, not drawn
};

// A loudness value, relative to the target while the relative scale is on unless absolute; "OFF"
// at an end that switches the threshold off. Fades into the greyed look.
class LoudnessKnob : public ValueKnob
{
public:
  LoudnessKnob(IPlugBase* plug, const RectF& rect, const ColorARGB& textColor, const ColorARGB& secondColor,
               int paramIdx, double gearing, bool absolute, bool offAtMaximum, bool offAtMinimum);
  std::string ValueText() const override;
  GrayOutControl& GetFade() { return mFade; }

protected:
  bool ApplyGreyedLook(qg_context& ctx) override;

private:
  ColorARGB mSecondColor; // kept, not drawn
  bool mAbsolute;
  bool mOffAtMaximum;
  bool mOffAtMinimum;
  GrayOutControl mFade;
};

class TruePeakKnob : public ValueKnob
{
public:
  TruePeakKnob(IPlugBase* plug, const RectF& rect, const ColorARGB& textColor, const ColorARGB& secondColor,
               int paramIdx, double gearing);
  std::string ValueText() const override;

private:
  ColorARGB mSecondColor; // kept, not drawn
};

class InputCorrectionKnob : public ValueKnob
{
public:
  InputCorrectionKnob(IPlugBase* plug, const RectF& rect, double gearing);
  std::string ValueText() const override;
};

class GraphFillOpacityKnob : public ValueKnob
{
public:
  GraphFillOpacityKnob(IPlugBase* plug, const RectF& rect, double gearing);
  std::string ValueText() const override;
};

class GraphFillContrastKnob : public ValueKnob
{
public:
  GraphFillContrastKnob(IPlugBase* plug, const RectF& rect, double gearing);
  std::string ValueText() const override;
};

class GraphFillSaturationKnob : public ValueKnob
{
public:
  GraphFillSaturationKnob(IPlugBase* plug, const RectF& rect, double gearing);
  std::string ValueText() const override;
};

class RamUsageKnob : public ValueKnob
{
public:
  RamUsageKnob(IPlugBase* plug, const RectF& rect, double gearing);
  std::string ValueText() const override;
};

class NormalizationTargetHitRangeKnob : public ValueKnob
{
public:
  NormalizationTargetHitRangeKnob(IPlugBase* plug, const RectF& rect, double gearing);
  std::string ValueText() const override;
};
