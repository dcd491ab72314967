#pragma once
// The editor of one plug-in instance, independent of the operating system: it owns the controls
// (background at index 0), the root layout containers and the font registry, carries parameter
// values between the controls and the plug-in, runs the redraw check of the window's timer, paints
// the dirty area, dispatches input and advances the registered animations. Every coordinate a
// control sees is in logical units: window pixels / (DPI scale x GUI scale).
//
// The window class (IGraphicsWin) derives from it and supplies the operations marked "platform".
// GUI thread only; the one value other threads read is the parameter value stored by
// SetParamFromEditor (an atomic exchange inside IParam).

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "WDL/IPlug/graphics/IControl.h"
#include "qgraphics/IGraphicsDrawing.h"
#include "WDL/IPlug/IPlugEditorLink.h"
#include "WDL/IPlug/graphics/PlatformFont.h"
#include "platform/Desktop.h"
#include "qgraphics/TextStyle.h"
#include "common/WDL_String.h"
#include "qgraphics/qg_editor.h"
#include "qgraphics/qg_types.h"

class ControlAnimation;
class IPlugBase;
class LayoutContainer;
struct qg_context;
struct qg_surface;

// One registered font name.
struct FontRecord
{
  std::string name;
  std::string source; // file path or family name of fonts registered by name; empty for memory fonts
  bool fromMemory = false;
  const void* data = nullptr; // not owned: embedded font blobs live for the whole process
  std::int32_t size = 0;
  bool fallbackOnly = false;
  std::int32_t faceIndex = 0; // face within a collection file or blob
  std::vector<std::string> fallbackNames;
};

struct WrappedTextSize
{
  float width = 0.f;
  float height = 0.f;
};

using FileDialogCallback = std::function<void(const WDL_String& file, const WDL_String& folder)>;
using ColorDialogCallback = std::function<void(const ColorARGB& color)>;

class IGraphics : public IPlugEditorLink, public qg_editor, public IGraphicsDrawing
{
public:
  static constexpr int kDefaultWindowWidth = 1390;
  static constexpr int kDefaultWindowHeight = 630;
  // Consecutive quiet redraw checks after which every control gets OnIdleTick.
  static constexpr int kIdleTicks = 100;

  explicit IGraphics(IPlugBase* plug);
  // The plug-in's editor; null without a plug-in or before its editor exists.
  static IGraphics* FromPlug(const IPlugBase* plug);
  ~IGraphics() override;
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // ---- Platform operations (IGraphicsWin supplies them) ----
  qg_backend* GetBackend() override { return nullptr; }
  // Routes to the in-editor box when one is enabled (RouteToCustomMessageBox), else the system one.
  virtual void ShowMessageBox(const char* message, const char* title, int kind, MessageBoxCallback callback) {}
  virtual void CreateTextEntry(IControl* control, const TextStyle& style, const RectF& rect, int maxLength,
                               const char* text)
  {
  }
  // Fonts: owned results or null. style: 0 regular, 1 bold, 2 italic.
  virtual PlatformFont* GetPlatformFont(const char* family, int style) { return nullptr; }
  virtual PlatformFont* LoadFontFromMemory(const char* name, const void* data, int size) { return nullptr; }
  virtual PlatformFont* LoadFontResource(const char* name, const char* source) { return nullptr; }
  virtual void CacheScaledFont(const char* name, PlatformFont* font) {}
  virtual void CancelTextEntry() {}
  virtual bool ResizeWindow(int width, int height) { return SetWindowSizeBase(width, height); }
  virtual bool HasWindow() { return HasWindowBase(); }
  virtual const char* DrawingApiName() { return ""; }
  virtual void ClearMouseCapture() { ClearCapture(); }
  virtual void GetProgramFolder(WDL_String& folder) {}
  virtual void GetModuleFolder(WDL_String& folder) {}
  virtual void GetDesktopFolder(WDL_String& folder) {}
  virtual void GetDocumentsFolder(WDL_String& folder) {}
  virtual void GetAppDataFolder(WDL_String& folder, bool allUsers) {}
  virtual void GetUserAppDataFolder(WDL_String& folder) {}
  virtual bool RevealFile(const char* path, bool select) { return false; }
  // action 1 saves, anything else opens; extensions is a blank-separated list or null.
  virtual void PromptForFile(WDL_String& file, WDL_String& folder, int action, const char* extensions,
                             FileDialogCallback callback)
  {
  }
  virtual void PromptForFolder(WDL_String& folder, FileDialogCallback callback) {}
  virtual bool PromptForColor(ColorARGB& color, const char* caption, ColorDialogCallback callback) { return false; }
  virtual bool OpenURL(const char* url, const char* title, const char* confirmMessage, const char* errorMessage)
  {
    return false;
  }
  virtual bool DownloadURL(const char* url, const char* destinationPath) { return false; }
  // The platform's download for a thread that may outlive this editor; empty without one.
  virtual UrlDownloadOperation GetDownloadOperation() { return nullptr; }
  // Opens the window inside the parent; returns the window handle (null when none was made).
  virtual void* OpenWindow(void* parent) { return nullptr; }
  virtual void CloseWindow() {}
  virtual void* GetWindowHandle() { return nullptr; }
  virtual void* GetParentWindow() { return nullptr; }
  virtual std::string GetHostExeName() { return std::string(); }
  virtual RectF GetWindowRect(bool divideByDpi) { return RectF(); }
  virtual RectF GetMainWindowRect(bool divideByDpi) { return RectF(); }
  virtual RectF GetMonitorRect(bool divideByDpi) { return RectF(); }
  virtual RectF GetWorkAreaRect(bool divideByDpi) { return RectF(); }
  virtual RectF CenterRectInWorkArea(const RectF& rect, bool divideByDpi) { return rect; }
  virtual RectF FitRectToMonitors(const RectF& rect, float horizontalAllowancePercent,
                                  float bottomAllowancePercent, bool divideByDpi)
  {
    return rect;
  }
  virtual bool GetTextFromClipboard(WDL_String& text) { return false; }
  virtual bool SetTextToClipboard(const char* text) { return false; }
  virtual void SetAcceptDrops(bool accept) {}
  virtual void* GetModuleInstance() { return nullptr; }
  virtual void InvalidateWindow() {}
  virtual void SetCursorKind(int kind) {}
  virtual void HideCursor() {}
  virtual void ShowCursor() {}

  // The default of ResizeWindow: asks the plug-in when the size differs; stores the size.
  bool SetWindowSizeBase(int width, int height);
  bool HasWindowBase() { return GetWindowHandle() != nullptr; }

  // ---- Controls ----
  // Takes ownership; binds, appends, notifies, adds to the open layout containers, renumbers.
  IControl* AddControl(IControl* control);
  // The index must be valid.
  IControl* GetControl(int index) const { return mControls[static_cast<std::size_t>(index)]; }
  int GetControlCount() const { return static_cast<int>(mControls.size()); }
  void ForEachControl(std::function<void(IControl*)> function);
  // A new root layout container, owned by the editor.
  LayoutContainer* BeginLayoutContainer();
  int NLayoutContainers() const { return static_cast<int>(mLayoutContainers.size()); }
  LayoutContainer* GetLayoutContainer(int index) const { return mLayoutContainers[static_cast<std::size_t>(index)]; }
  // Called by ControlAnimation::Register; the animation must outlive the editor's use of it.
  void AddAnimation(ControlAnimation* animation);
  int NAnimations() const { return static_cast<int>(mAnimations.size()); }
  void SetMessageBoxControl(IControl* control) { mMessageBoxControl = control; }
  IControl* GetMessageBoxControl() const { return mMessageBoxControl; }
  void EnableCustomMessageBox(bool enable) { mUseCustomMessageBox = enable; }
  bool IsCustomMessageBoxEnabled() const { return mUseCustomMessageBox; }
  // Step one of every ShowMessageBox: when the in-editor box is enabled and present, it gets the
  // message (it answers later) and true is returned; otherwise false and the caller shows its own.
  bool RouteToCustomMessageBox(const char* message, const char* title, int kind, MessageBoxCallback& callback);
  // Hands the pointer to every control with the QuorvanIGraphicsGlobal base.
  void ShareGlobalObject(void* global);

  // ---- Parameter plumbing ----
  // IPlugEditorLink: gives a value to the controls bound to the parameter; sends nothing back.
  void SetControlFromParam(int paramIdx, double value, bool normalized) override;
  // Sets the parameter from the editor side (source 2) and syncs its controls.
  void SetParamFromEditor(int paramIdx, double value, bool normalized);
  // Every control on the parameter whose value differs takes it and sends it to the plug-in.
  void SetControlValueByParam(int paramIdx, double normalized);
  // Stores the parameter from a normalised value (through its shape, constrained, atomic), runs
  // the plug-in's HandleParamChange with the given source, then SyncControlsToParam with the
  // stored value. Nothing is sent to the host. An unknown index does nothing.
  void SetParamAndSyncControls(int paramIdx, double normalized, int source);
  // Every control bound to the parameter whose value differs takes the normalised value and is
  // redrawn without sending it back to the plug-in.
  void SyncControlsToParam(int paramIdx, double normalized);
  // After a whole parameter set was loaded: every control takes its parameter's normalised
  // value (0 without one) and is redrawn; the resize control and its edge handles keep theirs.
  void SetControlValuesFromParams();
  void SetAllControlsDirty(bool invalidate);
  // IPlugEditorLink: the base attaches the resize control's edge handles and then the control.
  void AttachResizeControl(IPlugGuiSizeValues* resizeControl) override;

  // ---- Redraw and input, called by the window (coordinates in window pixels) ----
  bool IsDirty(RectF& dirtyPixels);
  void Draw(const RectF& updatePixels);
  void OnMouseDown(float x, float y, const MouseModifiers& mod);
  void OnMouseUp(float x, float y, const MouseModifiers& mod);
  // Whether mouse-over tracking is on.
  bool OnMouseOver(float x, float y, const MouseModifiers& mod);
  // Whether a control took the capture (the window then captures the mouse).
  bool OnMouseDblClick(float x, float y, const MouseModifiers& mod);
  // A move with a button down while the window holds the capture: broadcast with dx, dy from the
  // last mouse position, then the captured control when it moved (the only place that updates it).
  void OnMouseDrag(float x, float y, const MouseModifiers& mod);
  // x, y in client pixels; delta in notches (one notch = 120 wheel units). Goes to the captured
  // control, else the hit control.
  void OnMouseWheel(float x, float y, const MouseModifiers& mod, float deltaNotches);
  // False when nothing (or only the background) takes the key: the window passes it on.
  bool OnKeyDown(float x, float y, int keyCode);
  // The pointer left the window: every control but the background is told, then every control
  // gets OnMouseOut and nothing is hovered.
  void OnMouseLeaveWindow();
  // Topmost control that is neither hidden nor grayed and is hit at (x, y) in logical units; -1.
  int GetMouseControlIdx(float x, float y);
  // Also ends the host edit that the last press began, when no release has ended it.
  void ClearCapture();
  int GetCaptureIdx() const { return mCaptureIdx; }
  // The parameter whose host edit a press began and no release or cleared capture ended; -1.
  int GetHostEditParamIdx() const { return mHostEditParamIdx; }
  int GetHoverIdx() const { return mHoverIdx; }
  void SetHoverIdx(int index) { mHoverIdx = index; }
  void GetLastMousePosition(float& x, float& y) const
  {
    x = mLastMouseX;
    y = mLastMouseY;
  }
  void SetMouseOverTracking(bool enable) { mMouseOverTracking = enable; }
  bool GetMouseOverTracking() const { return mMouseOverTracking; }

  // ---- Sizes and scales ----
  int GetWindowPixelWidth() const override { return mWindowWidth; }
  int GetWindowPixelHeight() const override { return mWindowHeight; }
  void SetWindowPixelSize(int width, int height)
  {
    mWindowWidth = width;
    mWindowHeight = height;
  }
  float GetDpiScale() const override { return mDpiScale; }
  void SetDpiScale(float scale) { mDpiScale = scale; }
  float GetGuiScale() const override { return mGuiScale; }
  void SetGuiScale(float scale) { mGuiScale = scale; }
  float GetLogicalWidth() const { return mLogicalWidth; }
  float GetLogicalHeight() const { return mLogicalHeight; }
  void SetLogicalSize(float width, float height)
  {
    mLogicalWidth = width;
    mLogicalHeight = height;
  }
  const RectF& GetPaintRect() const { return mPaintRect; }
  void SetPaintRect(const RectF& pixels) { mPaintRect = pixels; }
  const std::vector<RectF>& GetRedrawRects() const { return mRedrawRects; }
  const RectF& GetLastRedrawRectScaled() const { return mLastRedrawRectScaled; }
  bool IsWindowInvalidatedOnce() const { return mWindowInvalidatedOnce; }
  void ClearWindowInvalidatedOnce() { mWindowInvalidatedOnce = false; }
  bool IsCursorHidden() const { return mCursorHidden; }
  void SetCursorHiddenState(bool hidden, int screenX, int screenY)
  {
    mCursorHidden = hidden;
    mHiddenCursorX = screenX;
    mHiddenCursorY = screenY;
  }
  void GetHiddenCursorPosition(int& x, int& y) const
  {
    x = mHiddenCursorX;
    y = mHiddenCursorY;
  }
  int GetIdleCount() const { return mIdleCount; }

  IPlugBase* GetPlug() const { return mPlug; }

  // qg_editor
  IGraphics* GetGraphics() override { return this; }
  void MarkAllControlsDirty() override { SetAllControlsDirty(false); }

  // ---- Drawing operations for controls (on the current context of the frame) ----
  qg_context* GetContext() const { return mContext; }
  qg_surface* GetSurface() const { return mSurface; }
  // Makes a context the current one outside the window's paint (offscreen drawing, tests).
  void SetDrawingTarget(qg_context* context, qg_surface* surface)
  {
    mContext = context;
    mSurface = surface;
  }
  const RectF& GetCurrentControlRect() const { return mCurrentControlRect; }
  void SetCurrentControlRect(const RectF& rect) { mCurrentControlRect = rect; }

  void SetSourcePattern(qg_context& context, const FillPattern& pattern);
  void ClearPath() override;
  void PathRect(const RectF& rect) override;
  // Radii in the order top-left, top-right, bottom-left, bottom-right; all <= 0 gives a plain rectangle.
  void PathRoundRect(const RectF& rect, float topLeft, float topRight, float bottomLeft, float bottomRight);
  // Degrees: 0 is straight up, angles grow clockwise.
  void PathArc(float cx, float cy, float r, float startDegrees, float endDegrees);
  void PathCircle(float cx, float cy, float r);
  void PathMoveTo(float x, float y) override;
  void PathLineTo(float x, float y) override;
  void PathClose() override;
  void StrokePath(const FillPattern& pattern, float width, const StrokeOptions& options);
  void FillPath(const FillPattern& pattern, int rule, bool keepPath) override;
  void DrawLine(const ColorARGB& color, float x1, float y1, float x2, float y2, float width);
  void DrawRect(const ColorARGB& color, const RectF& rect, float width);
  void DrawRoundRect(const ColorARGB& color, const RectF& rect, float radius, float width);
  void DrawCircle(const ColorARGB& color, float cx, float cy, float r, float width);
  void FillRect(const ColorARGB& color, const RectF& rect);
  void FillRoundRect(const ColorARGB& color, const RectF& rect, float radius);
  void FillRoundRectCorners(const ColorARGB& color, const RectF& rect, float topLeft, float topRight,
                            float bottomLeft, float bottomRight);
  void FillCircle(const ColorARGB& color, float cx, float cy, float r);
  void PushTransform() override;
  void PopTransform() override;
  AffineMatrix GetTransform() const override { return mTransform; }
  void SetTransform(const AffineMatrix& transform) override;
  void Rotate(float degrees);
  // Restores the context's saved drawing state and pops the transform stack when not empty.
  void PopState();
  // All-zero: the current control rectangle; otherwise its intersection with it.
  void ClipToRect(const RectF& rect);
  void DrawText(const TextStyle& style, const char* text, const RectF& rect);
  float MeasureText(const TextStyle& style, const char* text, RectF& rect) override;
  WrappedTextSize DrawTextWrapped(const TextStyle& style, const char* text, const RectF& rect, float lineSpacing);
  WrappedTextSize MeasureTextWrapped(const TextStyle& style, const char* text, const RectF& rect,
                                     float lineSpacing);

  // ---- Vector icons (IGraphicsIcons.cpp); each leaves the transform as it found it ----
  // A square of the rect's height at its left edge: an arrow into a tray.
  void DrawImportIcon(const RectF& rect, const FillPattern& pattern, float hover);
  // Five points on a 48 grid, outlined one pixel wide at any size.
  void DrawStarIcon(const RectF& rect, const FillPattern& pattern, float hover);
  // A right-pointing head with a tail curving down to the left, on an 8 grid.
  void DrawCurvedArrowIcon(const RectF& rect, const FillPattern& pattern, float hover);
  // Two circling arrows on a 24 grid, turned clockwise by turn (fraction of a full turn).
  void DrawSyncIcon(const RectF& rect, const FillPattern& pattern, float turn);
  // A circle with an "i"; u is the line unit.
  void DrawMessageBoxIcon(const RectF& rect, const FillPattern& pattern, float u, float animation);
  // A page with a folded corner and three text lines.
  void DrawClipboardIcon(const RectF& rect, const FillPattern& fill, const FillPattern& stroke, float u,
                         float animation);
  // A page with an upload badge that slides into place with the hover.
  void DrawFolderIcon(const RectF& rect, const ColorARGB& color, float u, float hover);
  // A cross growing out of the centre inside a circle that closes with the progress (0..1).
  void DrawDropIcon(const RectF& rect, const ColorARGB& color, float u, float progress);
  // A loading ring with a breathing arc starting at phase x pi; nothing at opacity 0.
  void DrawSpinner(const RectF& rect, const ColorARGB& track, const ColorARGB& arc, float u, float opacity,
                   float phase);

  // ---- Font registry ----
  bool RegisterMemoryFont(const char* name, const void* data, int size);
  bool RegisterNamedFont(const char* name, const char* source);
  // Registers the fallback (data, else path; `faceIndex` picks the face of a collection) unless
  // a font of that name exists, and adds it to the font's fallbacks.
  bool AddFallbackFont(const char* fontName, const char* fallbackName, const void* data, int size,
                       const char* path, int faceIndex = 0);
  int FindFont(const char* name) const;
  int NFonts() const { return static_cast<int>(mFonts.size()); }
  const FontRecord& GetFont(int index) const { return mFonts[static_cast<std::size_t>(index)]; }
  void LoadFontsIntoContext(qg_context& context);
  // LoadFontsIntoContext unless the registered fonts are already in this context: a paint
  // loads them only into a new context, or after a font was registered.
  void LoadFontsOnce(qg_context& context);
  // How many times LoadFontsOnce has loaded the fonts.
  int FontLoadCount() const { return mFontLoadCount; }

protected:
  // The links to the layout containers and animations (IGraphicsLinks.cpp).
  void AddToOpenLayoutContainers(IControl* control);
  void DeleteLayoutContainers();
  void UpdateAnimations();
  // Loads one record into a context (memory or source) and returns its index there, or -1.
  int LoadFontRecord(qg_context& context, const FontRecord& record);
  void ApplyTransform();
  bool SelectFont(qg_context& context, qgraphics_text& text, const TextStyle& style);
  float DispatchScale() const;
  void EndHostEdit();

  qg_context* mContext = nullptr; // frame targets, refreshed at every paint; not owned
  qg_surface* mSurface = nullptr;
  float mGuiScale = 1.f;
  RectF mCurrentControlRect;
  AffineMatrix mTransform;
  std::deque<AffineMatrix> mTransformStack;
  std::vector<FontRecord> mFonts;
  // The serial of the context LoadFontsOnce last loaded the fonts into; 0 for none, or after
  // the registry changed.
  std::uint64_t mFontsContextSerial = 0;
  int mFontLoadCount = 0;
  std::vector<IControl*> mControls;                // owned
  std::vector<LayoutContainer*> mLayoutContainers; // owned roots
  IPlugBase* mPlug = nullptr;
  IControl* mMessageBoxControl = nullptr;
  bool mUseCustomMessageBox = false;
  RectF mPaintRect;
  bool mCursorHidden = false;
  std::int32_t mHiddenCursorX = -1;
  std::int32_t mHiddenCursorY = -1;
  float mLastMouseX = -1.f;
  float mLastMouseY = -1.f;
  float mDpiScale = 1.f;
  std::int32_t mWindowWidth = kDefaultWindowWidth;
  std::int32_t mWindowHeight = kDefaultWindowHeight;
  std::int32_t mIdleCount = 0;
  float mLogicalWidth = static_cast<float>(kDefaultWindowWidth);
  float mLogicalHeight = static_cast<float>(kDefaultWindowHeight);
  std::int32_t mCaptureIdx = -1;
  std::int32_t mHostEditParamIdx = -1;
  std::int32_t mHoverIdx = -1;
  bool mMouseOverTracking = false;
  std::vector<RectF> mRedrawRects;
  RectF mLastRedrawRectScaled;
  bool mWindowInvalidatedOnce = false;
  std::vector<ControlAnimation*> mAnimations; // not owned
  std::vector<int> mPendingGrowth;            // reused by Draw so a paint does not allocate
  qgraphics_text mText;                       // the editor's own text object for measuring
};
