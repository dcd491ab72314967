#pragma once
// The base of every element of the editor: its draw and target rectangles, its normalised value
// and default, the parameter it is bound to, its dirty, hidden and grayed state, a tooltip, a text
// style and the settings of the text entry it may open. Its virtual operations are the contract
// between a control and the editor (IGraphics); each default here is what a control that does not
// care gets. GUI thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/HeapBuffer.h"
#include "qgraphics/TextStyle.h"
#include "common/WDL_String.h"
#include "qgraphics/qg_types.h"
#include "qgraphics/qgraphics_control.h"

class IGraphics;
class IPlugBase;

// The record passed with every mouse event; each button or key byte is 0 or 1.
struct MouseModifiers
{
  std::uint8_t left = 0;
  std::uint8_t right = 0;
  std::uint8_t shift = 0;
  std::uint8_t control = 0;
  std::uint8_t alt = 0;
  void* extra = nullptr;
  std::int32_t extraValue = 0;

  MouseModifiers() = default;
  MouseModifiers(bool l, bool r = false, bool s = false, bool c = false, bool a = false)
      : left(l), right(r), shift(s), control(c), alt(a)
  {
  }
};

// Key codes the window maps its keys onto; other keys go to the root window.
enum IGraphicsKeyCode : int
{
  kKeySpace = 0,
  kKeyUp = 1,
  kKeyDown = 2,
  kKeyLeft = 3,
  kKeyRight = 4,
  kKeyDigit0 = 5,  // digits 0-9 are 5-14
  kKeyLetterA = 15 // letters A-Z are 15-40
};

// Answer codes of message boxes (the system box and the in-editor one report the same).
enum MessageBoxAnswer : int
{
  kAnswerOk = 1,
  kAnswerCancel = 2,
  kAnswerYes = 6,
  kAnswerNo = 7
};

// Message-box kinds in use: OK only, yes/no/cancel, yes/no.
enum MessageBoxKind : int
{
  kBoxOk = 0,
  kBoxYesNoCancel = 3,
  kBoxYesNo = 4
};

using MessageBoxCallback = std::function<void(int answer)>;

// One entry of a control's auxiliary parameter list.
struct AuxParam
{
  double lastValue = -1.0; // normalised; -1 until the plug-in sends one
  std::int32_t paramIdx = -1;
};

class IControl : public qgraphics_control, public qg_control_owner
{
public:
  static constexpr int kDefaultTextEntryLength = 7;
  static constexpr int kAuxParamGranularity = 4096;

  // Both rectangles := rect. Not attached until IGraphics::AddControl.
  explicit IControl(const RectF& rect, int paramIdx = -1);
  ~IControl() override;
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // ---- Input (x, y in logical units) ----
  virtual void OnMouseDown(float x, float y, const MouseModifiers& mod) {}
  virtual void OnMouseUp(float x, float y, const MouseModifiers& mod) {}
  virtual void OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod) {}
  // Restores the default value (when one is set) and sends it to the plug-in.
  virtual void OnMouseDblClick(float x, float y, const MouseModifiers& mod);
  virtual void OnMouseWheel(float x, float y, const MouseModifiers& mod, float deltaNotches) {}
  virtual bool OnKeyDown(float x, float y, int keyCode) { return false; }
  // The "Anywhere" forms are broadcast to every control but the background, before the hit test.
  virtual void OnMouseDownAnywhere(float x, float y, const MouseModifiers& mod) {}
  virtual void OnMouseUpAnywhere(float x, float y, const MouseModifiers& mod) {}
  virtual void OnMouseDragAnywhere(float x, float y, float dx, float dy, const MouseModifiers& mod) {}
  virtual void OnMouseDblClickAnywhere(float x, float y, const MouseModifiers& mod) {}
  virtual void OnMouseWheelAnywhere(float x, float y, const MouseModifiers& mod, float deltaNotches) {}
  virtual bool OnKeyDownAnywhere(float x, float y, int keyCode) { return false; }
  virtual void OnMouseOver(float x, float y, const MouseModifiers& mod) {}
  virtual void OnMouseOut() {}
  virtual void OnMouseMoveAnywhere(float x, float y, const MouseModifiers& mod) {}
  virtual void OnMouseLeaveWindow() {}
  virtual void OnFilesDragOver(float x, float y) {}
  virtual void OnFilesDragLeave() {}
  virtual void OnFilesDropped(float x, float y, const std::vector<std::string>& paths,
                              const std::vector<bool>& isDirectory)
  {
  }

  // Left and top edges included, right and bottom excluded; an all-zero target is never hit.
  virtual bool IsHit(float x, float y);

  // ---- Rectangles ----
  virtual void SetDrawRect(const RectF& rect);
  virtual void SetTargetRect(const RectF& rect);
  virtual void SetRects(const RectF& rect);
  // Negative coordinates are raised to 0; the target keeps its offset from the draw rectangle.
  virtual void MoveTo(float x, float y);
  virtual void Resize(float width, float height);

  // ---- Redraw ----
  virtual void OnTick() {}
  // Marks dirty and clamps the value to [0, 1]; with push, sends it to the bound parameter.
  virtual void SetDirty(bool pushParamToPlug);
  virtual void SetClean() { mDirty = false; }
  virtual void GrayOut(bool grayed);
  virtual bool IsGrayed() { return mGrayed; }
  virtual void Hide(bool hidden);
  virtual bool IsHidden() { return mHidden; }
  // Once after a hide: true with the rect the control covered when it was hidden, whose
  // pixels still show it until that area is redrawn.
  bool TakeAreaLeftByHide(RectF& area);
  virtual void SetBackgroundPanel(bool isPanel) { mBackgroundPanel = isPanel; }
  virtual bool IsBackgroundPanel() { return mBackgroundPanel; }
  virtual void SetDrawAlways(bool always) { mDrawAlways = always; }
  virtual bool IsDrawAlways() { return mDrawAlways; }
  virtual void SetTooltip(const char* text);
  // "" when there is none.
  virtual const char* GetTooltip();
  virtual bool IsDirty() { return mDirty; }
  virtual void Draw(IGraphics& graphics) = 0;

  // ---- Lifecycle notifications ----
  virtual void OnWindowOpen() {}
  virtual void OnWindowClose() {}
  virtual void OnIdleTick() {}
  virtual void OnLayoutRefresh() {}
  virtual void OnRectChanged() {}
  virtual void OnPlugAttached() {}
  virtual void OnAttached() {}
  virtual void OnSurfaceReady(bool ready) {}
  virtual void OnPluginClosing() {}
  // The in-editor message box shows it and answers later; the base drops the callback unanswered.
  virtual void ShowMessage(const char* title, const char* text, int kind, MessageBoxCallback callback);

  // ---- Values ----
  virtual void SetValue(double value) { mValue = value; }
  // Binds the control to the plug-in and its editor (called by IGraphics::AddControl).
  virtual void SetPlug(IPlugBase* plug);
  virtual void OnScaleChanged(float scale) {}
  virtual void OnWindowResized() {}
  // A normalised value from the plug-in. The first one becomes the default; later ones mark the
  // control dirty only when the value changes, and nothing is sent back.
  virtual void SetValueFromParam(double normalized);
  virtual void OnTextEntryDone(const char* text) {}
  virtual void SetAuxValueFromPlug(int entry, double normalized);
  // The bound parameter := value (constrained, stored atomically), then every control bound to it
  // takes the value and sends it on. Nothing without a bound parameter.
  void SetBoundParamValue(double value);
  // SetBoundParamValue(0).
  void ResetBoundParam();
  // The same with the plug-in's elapsed measurement time in seconds (kElapsedTimeParamIdx).
  void SetBoundParamToElapsedTime();
  static constexpr int kElapsedTimeParamIdx = 147;

  // qg_control_owner
  RectF GetDrawRect() const override { return mDrawRect; }

  // ---- Plain accessors ----
  IPlugBase* GetPlug() const { return mPlug; }
  IGraphics* GetGUI() const { return mGraphics; }
  const RectF& GetTargetRect() const { return mTargetRect; }
  double GetValue() const { return mValue; }
  double GetDefaultValue() const { return mDefaultValue; }
  void SetDefaultValue(double value) { mDefaultValue = value; }
  int GetParamIdx() const { return mParamIdx; }
  void SetParamIdx(int paramIdx) { mParamIdx = paramIdx; }
  int GetControlIdx() const { return mControlIdx; }
  void SetControlIdx(int index) { mControlIdx = index; }
  bool GetDblAsSingleClick() const { return mDblAsSingleClick; }
  void SetDblAsSingleClick(bool asPress) { mDblAsSingleClick = asPress; }
  int GetTextEntryLength() const { return mTextEntryLength; }
  void SetTextEntryLength(int length) { mTextEntryLength = length; }
  TextStyle& GetTextStyle() { return mText; }
  void SetTextStyle(const TextStyle& style) { mText = style; }

  // Auxiliary parameters, for controls that follow more than one parameter.
  int NAuxParams() const;
  AuxParam* GetAuxParam(int entry);
  // Appends an entry for the parameter; returns its position.
  int AddAuxParam(int paramIdx);
  // First entry bound to the parameter, or -1.
  int FindAuxParam(int paramIdx) const;

  // Text-entry character filter: with refuse false only the listed characters are accepted
  // (backspace always is); with refuse true they are refused. An empty list accepts everything.
  void SetTextEntryCharacters(const char* characters, bool refuse);
  const char* GetTextEntryCharacters() const { return mTextEntryCharacters.c_str(); }
  bool GetTextEntryRefusesCharacters() const { return mTextEntryRefuse; }

protected:
  IPlugBase* mPlug = nullptr;
  IGraphics* mGraphics = nullptr;
  RectF mDrawRect;
  RectF mTargetRect;
  double mValue = 0.0;
  double mDefaultValue = -1.0; // < 0: none
  bool mDirty = true;          // so every control paints once after it is attached
  bool mHidden = false;
  bool mHiddenSinceCheck = false;
  RectF mRectWhenHidden;
  bool mGrayed = false;
  bool mBackgroundPanel = false;
  bool mDblAsSingleClick = false;
  bool mDrawAlways = false;
  std::int32_t mTextEntryLength = kDefaultTextEntryLength;
  WDL_String mTooltip;
  TextStyle mText;
  std::int32_t mParamIdx = -1;
  std::int32_t mControlIdx = -1;
  HeapBuffer mAuxParams{kAuxParamGranularity};
  bool mTextEntryRefuse = false;
  std::string mTextEntryCharacters;
};

// Second base of the controls that act on all other controls (menus, in-editor windows, the
// message box, file panels): they receive the shared colour-adjust stack.
class QuorvanIGraphicsGlobal
{
public:
  virtual ~QuorvanIGraphicsGlobal() = default;
  virtual void SetGlobal(void* global) { mGlobal = global; }
  ColorAdjustStack* GetColorAdjustStack() const { return static_cast<ColorAdjustStack*>(mGlobal); }
  // The colour through the shared stack, unchanged before the editor has handed the stack out.
  ColorARGB ThroughColorStack(const ColorARGB& color) const
  {
    const ColorAdjustStack* stack = GetColorAdjustStack();
    return stack != nullptr ? stack->Apply(color) : color;
  }

protected:
  void* mGlobal = nullptr;
};
