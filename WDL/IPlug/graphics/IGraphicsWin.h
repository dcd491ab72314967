#pragma once
// The editor's window: everything between the editor (IGraphics) and the windowing system that is
// not a system call. It opens a platform Window inside a parent, runs the 6 ms redraw timer on the
// platform's event loop, paints the dirty area through the drawing back end, turns window input
// into the editor's dispatch (mouse, drag, wheel, the key map, drops), draws and edits the one-line
// text entry itself, and routes message boxes, dialogs, the clipboard, links, folders and screen
// rectangles to the platform's Desktop. The windowing system is reached only through platform/.
//
// Without a platform (the command-line analyser) it uses NoWindowPlatform: no window ever opens,
// messages go to standard error and questions take their default answer.
//
// GUI thread only, except DownloadURL.

#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/graphics/IGraphics.h"
#include "platform/PlatformServices.h"
#include "WDL/IPlug/graphics/TextEntryBuffer.h"
#include "qgraphics/qg_backend.h"

class IGraphicsWin : public IGraphics, public WindowSink
{
public:
  static constexpr int kTimerPeriodMs = 6;
  static constexpr const char* kCaptionPrefix = "Quorvan Meter - ";
  static constexpr const char* kFolderDialogTitle = "Choose a Directory";

  // The text entry's states: editing, editing after the window regained the focus (the editor is
  // frozen until the entry closes), cancel requested, commit requested.
  enum TextEntryState : int
  {
    kEntryEditing = 0,
    kEntryRefocused = 1,
    kEntryCancel = 3,
    kEntryCommit = 4,
  };

  explicit IGraphicsWin(IPlugBase* plug);
  IGraphicsWin(IPlugBase* plug, const PlatformServices& services);
  ~IGraphicsWin() override;

  // ---- IGraphics platform operations ----
  qg_backend* GetBackend() override { return mBackend.get(); }
  void ShowMessageBox(const char* message, const char* title, int kind, MessageBoxCallback callback) override;
  void CreateTextEntry(IControl* control, const TextStyle& style, const RectF& rect, int maxLength,
                       const char* text) override;
  PlatformFont* GetPlatformFont(const char* family, int style) override;
  PlatformFont* LoadFontFromMemory(const char* name, const void* data, int size) override;
  PlatformFont* LoadFontResource(const char* name, const char* source) override;
  void CacheScaledFont(const char* name, PlatformFont* font) override;
  void CancelTextEntry() override;
  bool ResizeWindow(int width, int height) override;
  const char* DrawingApiName() override { return "Cairo"; }
  void GetProgramFolder(WDL_String& folder) override;
  void GetModuleFolder(WDL_String& folder) override;
  void GetDesktopFolder(WDL_String& folder) override;
  void GetDocumentsFolder(WDL_String& folder) override;
  void GetAppDataFolder(WDL_String& folder, bool allUsers) override;
  void GetUserAppDataFolder(WDL_String& folder) override;
  bool RevealFile(const char* path, bool select) override;
  void PromptForFile(WDL_String& file, WDL_String& folder, int action, const char* extensions,
                     FileDialogCallback callback) override;
  void PromptForFolder(WDL_String& folder, FileDialogCallback callback) override;
  bool PromptForColor(ColorARGB& color, const char* caption, ColorDialogCallback callback) override;
  bool OpenURL(const char* url, const char* title, const char* confirmMessage,
               const char* errorMessage) override;
  bool DownloadURL(const char* url, const char* destinationPath) override;
  UrlDownloadOperation GetDownloadOperation() override;
  void* OpenWindow(void* parent) override;
  void CloseWindow() override;
  void* GetWindowHandle() override;
  void* GetParentWindow() override { return mParent; }
  std::string GetHostExeName() override;
  RectF GetWindowRect(bool divideByDpi) override;
  RectF GetMainWindowRect(bool divideByDpi) override;
  RectF GetMonitorRect(bool divideByDpi) override;
  RectF GetWorkAreaRect(bool divideByDpi) override;
  RectF CenterRectInWorkArea(const RectF& rect, bool divideByDpi) override;
  RectF FitRectToMonitors(const RectF& rect, float horizontalAllowancePercent, float bottomAllowancePercent,
                          bool divideByDpi) override;
  bool GetTextFromClipboard(WDL_String& text) override;
  bool SetTextToClipboard(const char* text) override;
  void SetAcceptDrops(bool accept) override { mAcceptDrops = accept; }
  void* GetModuleInstance() override { return mModuleInstance; }
  void InvalidateWindow() override;
  void SetCursorKind(int kind) override { mCursorKind = kind; }
  void HideCursor() override;
  void ShowCursor() override;

  // ---- WindowSink ----
  void OnExpose(int x, int y, int width, int height) override;
  void OnResized(int width, int height) override;
  void OnMouseDown(int x, int y, MouseButton button, const WindowModifiers& modifiers) override;
  void OnMouseUp(int x, int y, MouseButton button, const WindowModifiers& modifiers) override;
  void OnMouseDoubleClick(int x, int y, const WindowModifiers& modifiers) override;
  void OnMouseMove(int x, int y, const WindowModifiers& modifiers) override;
  void OnMouseWheel(int x, int y, const WindowModifiers& modifiers, float deltaNotches) override;
  void OnMouseLeave() override;
  bool OnKeyDown(int virtualKey, const WindowModifiers& modifiers) override;
  void OnKeyUp(int virtualKey, const WindowModifiers& modifiers) override {}
  void OnTextInput(const std::string& utf8) override;
  void OnFocusChanged(bool focused) override;
  void OnDragOver(int x, int y) override;
  void OnDragLeave() override;
  bool OnDrop(int x, int y, const DropPayload& payload) override;
  void OnCloseRequest() override { CloseWindow(); }

  // The editor's key code of a virtual key (space 0, arrows 1-4, digits 5-14, letters 15-40);
  // -1 for keys the editor leaves to the top-level window.
  static int KeyCodeOfVirtualKey(int virtualKey);
  static MouseModifiers ModifiersOf(const WindowModifiers& modifiers);

  // The 6 ms tick: closes a text entry whose close was requested, otherwise the redraw check.
  void OnTimerTick();

  // The module the plug-in was loaded from (its address), for GetModuleFolder.
  void SetModuleInstance(void* instance) { mModuleInstance = instance; }
  bool GetAcceptDrops() const { return mAcceptDrops; }
  int GetCursorKind() const { return mCursorKind; }
  Window* GetPlatformWindow() const { return mWindow.get(); }
  const PlatformServices& GetPlatform() const { return mServices; }

  // ---- Text entry ----
  bool IsTextEntryOpen() const { return mEntryControl != nullptr; }
  IControl* GetTextEntryControl() const { return mEntryControl; }
  int GetTextEntryState() const { return mEntryState; }
  const TextEntryBuffer& GetTextEntryBuffer() const { return mEntry; }
  const TextStyle& GetTextEntryStyle() const { return mEntryStyle; }
  const RectF& GetTextEntryRect() const { return mEntryRect; }
  // The registered font the entry draws with: the style's font when the entry-font cache holds it
  // at scale 1, else the editor's default font.
  const std::string& GetTextEntryFontName() const { return mEntryFontName; }

private:
  void Construct();
  float Scale() const;
  void* FindMainWindow();
  void ResetMouseState() { ClearMouseCapture(); }
  void PaintRect(int x, int y, int width, int height, bool entryOnly);
  void BroadcastFromIndex1(const std::function<void(IControl*)>& call);
  void DropPosition(int x, int y, float& cx, float& cy) const;

  // Text entry (IGraphicsWinTextEntry.cpp).
  void DestroyTextEntry();
  bool EntryKeyDown(int virtualKey, const WindowModifiers& modifiers);
  void EntryCharacter(char32_t character);
  void EntryMouseDown(float x, float y, bool extend);
  bool EntryHit(float x, float y) const;
  void InvalidateEntry();
  void DrawTextEntry();
  std::size_t EntryCaretAt(float x) const;

  PlatformServices mServices;
  std::unique_ptr<Window> mWindow;
  std::unique_ptr<qg_backend> mBackend;
  void* mModuleInstance = nullptr;
  void* mParent = nullptr;
  void* mMainWindow = nullptr; // cached top-level window
  int mTimerId = 0;
  int mCursorKind = 0;
  bool mAcceptDrops = false;
  bool mPointerDragging = false;

  IControl* mEntryControl = nullptr; // not owned
  TextStyle mEntryStyle;
  RectF mEntryRect; // logical units, as given
  int mEntryState = kEntryEditing;
  TextEntryBuffer mEntry;
  std::string mEntryFontName;
  bool mEntrySelecting = false;
  float mEntryScroll = 0.f;              // logical units the text is scrolled left
  std::vector<float> mEntryCaretOffsets; // x of each caret position, measured at the last paint
  float mEntryTextLeft = 0.f;
};
