#pragma once
// Parameter editing shared by every knob: drag up or down, the mouse wheel, typed text and the
// reset to the default by a right press or a Ctrl-double-click. Every edit is written into the
// parameter at once, sent to the host through the editor path and saved into the global
// settings. Drawing is left to the knob classes. GUI thread only.

#include <string>

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/graphics/IControl.h"

class IKnobControl;

// The edit state of a knob.
class ParamEditBase
{
public:
  // Opens the editor's text entry for the owner over rect, starting with text.
  void OpenTextEntry(const TextStyle& style, const RectF& rect, const std::string& text);

  void SetRelativeDisplay(bool relative) { mRelativeDisplay = relative; }
  bool GetRelativeDisplay() const { return mRelativeDisplay; }
  void SetTextEntryEnabled(bool enabled) { mTextEntryEnabled = enabled; }
  bool GetTextEntryEnabled() const { return mTextEntryEnabled; }
  double GetGearing() const { return mGearing; }
  double GetDragPosition() const { return mDragPosition; }

protected:
  IKnobControl* mOwner = nullptr;
  int mOrientation = 0; // 0 vertical drag, else horizontal
  double mGearing = 1.0; // control heights of travel for the whole range
  double mDragPosition = 0.0; // accumulated normalised value, never clamped
  bool mTextEntryEnabled = true;
  bool mRelativeDisplay = false;
};

class IKnobControl : public IControl, public ParamEditBase
{
public:
  IKnobControl(const RectF& rect, int paramIdx);
  ~IKnobControl() override = default;

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod) override;
  void OnMouseDblClick(float x, float y, const MouseModifiers& mod) override;
  void OnMouseWheel(float x, float y, const MouseModifiers& mod, float deltaNotches) override;
  void OnTextEntryDone(const char* text) override;

  // The offset that relative display subtracts: int(target loudness) while relative display is
  // set and the relative scale is on, else 0.
  int RelativeOffset() const;

protected:
  IParam* BoundParam() const;
  // The normalised value n through the shape, constrained, stored and sent.
  void Write(double normalized);
  // Control value, default value and drag position become the parameter's default.
  void Reset();
  void Save() const;
  // The normalised change of a drag by (dx, dy): one control height (width when horizontal) over
  // the gearing, ten times finer with Shift or Ctrl; moving up raises the value.
  double DragStep(float dx, float dy, const MouseModifiers& mod) const;
};

// Shift or Ctrl: the fine edit of drag and wheel.
inline bool IsFineEdit(const MouseModifiers& mod) { return mod.shift || mod.control; }

// Hands the parameter to the global settings after an edit; the result is not wanted here.
void SaveKnobParameter(IPlugBase* plug, int paramIdx);
// The normalised change of one wheel notch: 0.01 (0.001 fine), but never less than one step, so
// that a parameter with few steps still moves.
double WheelNotchDelta(const IParam& param, bool fine);
// Typed numbers: the longest leading decimal number, or the leading base-10 integer. False for no
// number, one out of range or one that is not finite. "." is always the decimal separator.
bool ParseLeadingDouble(const std::string& text, double& out);
bool ParseLeadingInteger(const std::string& text, long long& out);
