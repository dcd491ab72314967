#pragma once
// The editor's resize and scale control. It owns the base size (the size in control units), the
// size and GUI-scale limits, the GUI scale (kept per user in "GuiScale.ini") and the seven GUI-size
// values that the plug-in state carries. It is the bottom-right corner handle itself (a plain drag
// resizes, Ctrl+Alt with the left button scales); the two edge handles below resize one side.
// Drags and setters only change fields and set the store-pending flag: the window follows at the
// next 6 ms tick, however many mouse moves came in between. GUI thread only; the GUI-size values
// are parameters, stored atomically, because a host may read the state from another thread.
//
// It also keeps every control's rectangles as they were when the edge handles were attached (the
// "recorded" rectangles); the layout containers move controls through the recorded-rectangle
// operations, which change a control and its recorded rectangle together.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugEditorLink.h"
#include "common/SettingsStore.h"

class HorisontalResizing;
class VerticalResizing;

class IGraphicsResize : public IControl, public IPlugGuiSizeValues
{
public:
  enum GuiSizeValueIndex : int
  {
    kGuiSizeZero = 0,
    kGuiSizeBaseWidth = 1,
    kGuiSizeBaseHeight = 2,
    kGuiSizeMinWidth = 3,
    kGuiSizeMaxWidth = 4,
    kGuiSizeMinHeight = 5,
    kGuiSizeMaxHeight = 6,
    kNumGuiSizeValues = 7
  };
  // Which rectangle a recorded-rectangle operation changes.
  enum RecordedRect : int
  {
    kRecordedBoth = 0,
    kRecordedDraw = 1,
    kRecordedTarget = 2
  };
  enum EdgeMode : int
  {
    kEdgeRightOnly = 0,
    kEdgeBottomOnly = 1,
    kEdgeBoth = 2
  };
  // Cursor kinds handed to IGraphics::SetCursorKind.
  static constexpr int kCursorArrow = 0;
  static constexpr int kCursorDiagonal = 5;
  static constexpr int kCursorWestEast = 7;
  static constexpr int kCursorNorthSouth = 8;

  static constexpr const char* kScaleFileName = "GuiScale.ini";
  static constexpr const char* kScaleSection = "gui";
  static constexpr const char* kScaleKey = "GUI Scale";
  // A GUI-size value below this was never stored (the values start at -1).
  static constexpr double kStoredSizeMinimum = 1.0;
  // A base size restored from a project or state is kept inside these bounds (the plug-in's own
  // absolute limits) and inside the largest surface the drawing layer can make at the current
  // scale, so a damaged or hostile state cannot open an unusable or impossible window.
  static constexpr float kStoredMinWidth = 1050.f;
  static constexpr float kStoredMinHeight = 630.f;
  static constexpr float kStoredMaxWidth = 10500.f;
  static constexpr float kStoredMaxHeight = 6300.f;
  static constexpr float kMaxSurfacePixels = 32767.f;
  static constexpr std::int32_t kDefaultCornerSize = 15;
  static constexpr std::int32_t kDefaultMinCornerSize = 10;
  // Scale changes below this are not written to the file.
  static constexpr double kScaleWriteThreshold = 1e-7;

  // Reads the GUI scale from "GuiScale.ini" in the per-user product folder (creating the folders);
  // the base size starts at the editor's window size.
  IGraphicsResize(IPlugBase* plug, IGraphics* graphics);
  ~IGraphicsResize() override;

  // The resize control of a plug-in, or null.
  static IGraphicsResize* FromPlug(IPlugBase* plug);

  // ---- IControl ----
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseUp(float x, float y, const MouseModifiers& mod) override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void OnTick() override;
  // The corner is redrawn only inside another dirty area.
  bool IsDirty() override { return false; }
  void Draw(IGraphics& graphics) override { DrawHandle(graphics, mDrawRect); }

  // ---- Hooks for the drawn corner (empty here) ----
  virtual void DrawHandle(IGraphics& graphics, const RectF& rect) {}
  virtual void OnHoverStart() {}
  virtual void OnHoverEnd() {}
  virtual void OnRightClick() {}

  // ---- IPlugGuiSizeValues ----
  int NGuiSizeValues() const override { return kNumGuiSizeValues; }
  IParam* GetGuiSizeValue(int index) override;

  // Creates and attaches the edge handles, records every control and returns this control for the
  // caller to attach last.
  IGraphicsResize* AttachEdgeHandles();

  // None of the setters resizes the window: callers set the store-pending flag or call StoreSize.
  void SetGUIScale(float scale);
  void SetWindowSize(float width, float height);
  void SetScaleLimits(float minimumPercent, float maximumPercent);
  void SetSizeLimits(float minWidth, float minHeight, float maxWidth, float maxHeight);
  // Makes the current base size and scale take effect (values, file, window, layout).
  void StoreSize();
  // Takes over the stored size (first time only) and the stored scale when the editor opens.
  void ApplyStoredSize();
  float ReadStoredScale(float fallback) const;
  void WriteStoredScale(float scale);
  void PlaceHandles();
  void FitBackground();
  void NormalizeHandles();
  void NotifyScale();
  void NotifyWindowResized();

  // ---- Recorded rectangles ----
  // x, y in control units; which is a RecordedRect (the left/top moves take draw or target only).
  void MoveRecordedTo(IControl* control, float x, float y, int which);
  void MoveRecordedLeftTo(IControl* control, float x, int which);
  void MoveRecordedTopTo(IControl* control, float y, int which);
  void SetRecordedLeft(IControl* control, float x, int which);
  void SetRecordedTop(IControl* control, float y, int which);
  void SetRecordedRight(IControl* control, float x, int which);
  void SetRecordedBottom(IControl* control, float y, int which);
  bool IsRecorded(const IControl* control) const;
  // All-zero for a control that was never recorded.
  RectF GetRecordedDrawRect(const IControl* control) const;
  RectF GetRecordedTargetRect(const IControl* control) const;
  bool IsLayoutRecorded() const { return mLayoutRecorded; }

  // ---- Configuration and state ----
  void SetEdgeHandleThickness(int thickness) { mEdgeThickness = thickness; }
  void SetMinEdgeExtent(int extent) { mMinEdgeExtent = extent; }
  void SetEdgeHandlesEnabled(bool enabled) { mEdgeHandlesEnabled = enabled; }
  void SetEdgeMode(int mode) { mEdgeMode = mode; }
  void SetCtrlAltScaling(bool enabled) { mCtrlAltScaling = enabled; }
  void SetUnclamped(bool unclamped) { mUnclamped = unclamped; }
  bool IsUnclamped() const { return mUnclamped; }
  void SetStorePending() { mStorePending = true; }
  bool IsStorePending() const { return mStorePending; }
  void SetLayoutNotificationPending() { mLayoutPending = true; }
  bool IsBusy() const { return mBusy; }
  bool IsStoredSizeApplied() const { return mStoredSizeApplied; }

  float GetGUIScale() const { return mGuiScale; }
  float GetMinGUIScale() const { return mMinGuiScale; }
  float GetMaxGUIScale() const { return mMaxGuiScale; }
  float GetBaseWidth() const { return mBaseWidth; }
  float GetBaseHeight() const { return mBaseHeight; }
  float GetMinWidth() const { return mMinWidth; }
  float GetMinHeight() const { return mMinHeight; }
  float GetMaxWidth() const { return mMaxWidth; }
  float GetMaxHeight() const { return mMaxHeight; }
  int GetPixelWidth() const { return mPixelWidth; }
  int GetPixelHeight() const { return mPixelHeight; }
  const RectF& GetCornerRect() const { return mCornerRect; }
  const std::string& GetScaleFilePath() const { return mScaleFilePath; }
  HorisontalResizing* GetRightHandle() const { return mRightHandle; }
  VerticalResizing* GetBottomHandle() const { return mBottomHandle; }

  // Edge drags (called by the handles): the new base width or height, within the limits unless
  // unclamped, then store pending.
  void DragRightEdge(float x);
  void DragBottomEdge(float y);

private:
  struct Recorded
  {
    RectF draw;
    RectF target;
  };
  void Record(IControl* control, const RectF& draw, const RectF& target);
  Recorded* FindRecorded(const IControl* control);
  const Recorded* FindRecorded(const IControl* control) const;
  // Changes the chosen rectangles of a control and its recorded ones with the same edit.
  template <typename Edit> void EditRecorded(IControl* control, int which, Edit edit);
  void SetRectsAndRecorded(IControl* control, const RectF& rect);
  void ComputePixelSize();
  float ClampWidth(float width) const;
  float ClampHeight(float height) const;
  void StoreGuiSizeValues();
  void CheckStoredScale();
  void ApplyStoredBaseSizeOnce();

  IGraphics* mEditor = nullptr; // not owned
  SettingsStore mScaleStore;
  float mMinWidth = 0.f;
  float mMinHeight = 0.f;
  float mMaxWidth = 1e12f;
  float mMaxHeight = 1e12f;
  bool mUnclamped = false;
  std::vector<IControl*> mRecordedControls;
  std::vector<Recorded> mRecordedRects; // parallel to mRecordedControls, in base units
  std::unordered_map<const IControl*, std::size_t> mRecordedIndex;
  bool mCtrlAltScaling = false;
  float mGuiScale = 1.f;
  float mMinGuiScale = 0.f;
  float mMaxGuiScale = 1e9f;
  float mBaseWidth = 0.f;
  float mBaseHeight = 0.f;
  std::int32_t mEdgeThickness = 0;
  std::int32_t mMinEdgeExtent = 0;
  bool mEdgeHandlesEnabled = false;
  std::int32_t mEdgeMode = kEdgeBoth;
  std::int32_t mPixelWidth = 0;
  std::int32_t mPixelHeight = 0;
  std::int32_t mCornerSize = kDefaultCornerSize;
  std::int32_t mMinCornerSize = kDefaultMinCornerSize;
  bool mBusy = false;
  bool mStoredSizeApplied = false;
  bool mStorePending = false;
  bool mLayoutPending = false;
  RectF mCornerRect;
  std::string mScaleFilePath;
  std::unique_ptr<IParam> mGuiSizeValues[kNumGuiSizeValues];
  bool mLayoutRecorded = false;
  HorisontalResizing* mRightHandle = nullptr; // owned by the editor once attached
  VerticalResizing* mBottomHandle = nullptr;
};

// The invisible right-edge handle.
class HorisontalResizing : public IControl
{
public:
  HorisontalResizing(IGraphics* graphics, const RectF& rect);
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override { OnMouseOver(x, y, mod); }
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod) override;
  void Draw(IGraphics& graphics) override {}

private:
  IGraphics* mEditor = nullptr;
};

// The invisible bottom-edge handle.
class VerticalResizing : public IControl
{
public:
  VerticalResizing(IGraphics* graphics, const RectF& rect);
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override { OnMouseOver(x, y, mod); }
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod) override;
  void Draw(IGraphics& graphics) override {}

private:
  IGraphics* mEditor = nullptr;
};
