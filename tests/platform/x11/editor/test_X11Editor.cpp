/*
 * Opens an IGraphicsWin editor on the X11 platform with three flat-coloured controls and tests it
 * from outside: xdotool sends pointer and key input, and pixels are read back from the X server.
 * The controls live in this process and note what reaches them in the fixture's mLog or in
 * Field::done. Input and redraws are handled only while the event loop runs, so SetUp and the
 * Xdotool helper run it for a while before a test looks at the result.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "WDL/IPlug/IPlugCMD.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventLoop.h"
#include "platform/x11/X11Platform.h"
#include "platform/x11/X11Window.h"
#include "tests/platform/x11/display/support_xserver.h"
#include "tests/platform/x11/editor/support_x11_editor.h"

namespace
{
const ColorARGB kBackground(255, 20, 30, 40);
const ColorARGB kPadColor(255, 250, 0, 0);

// With a null log the control is plain background that ignores presses. The log is borrowed and
// must stay valid while events arrive.
class Fill : public IControl
{
public:
  Fill(const RectF& rect, ColorARGB color, std::vector<std::string>* log = nullptr)
    : IControl(rect), mColor(color), mLog(log)
  {
  }
  void Draw(IGraphics& g) override { g.FillRect(mColor, mDrawRect); }
  void OnMouseDown(float x, float y, const MouseModifiers&) override
  {
    Log("down", x, y);
    if (mLog)
    {
      mColor = ColorARGB(255, 0, 200, 0); // pressed: green from now on
      // Only marks the control for redrawing; green shows after the loop has run again.
      SetDirty(false);
    }
  }
  void OnMouseUp(float x, float y, const MouseModifiers&) override { Log("up", x, y); }
  // Logs the movement, not the position, unlike down and up.
  void OnMouseDrag(float, float, float dx, float dy, const MouseModifiers&) override { Log("drag", dx, dy); }
  void OnMouseWheel(float, float, const MouseModifiers&, float delta) override { Log("wheel", delta, 0); }

private:
  void Log(const char* what, float a, float b)
  {
    if (!mLog)
      return;
    char text[64];
    // %g prints whole floats without decimals, so 150.0f is logged as "150" and the tests can
    // compare plain strings.
    std::snprintf(text, sizeof text, "%s %g %g", what, a, b);
    mLog->push_back(text);
  }
  ColorARGB mColor;
  std::vector<std::string>* mLog;
};

class Field : public IControl
{
public:
  explicit Field(const RectF& rect) : IControl(rect) { SetTextEntryLength(32); }
  void Draw(IGraphics& g) override { g.FillRect(ColorARGB(255, 0, 0, 250), mDrawRect); }
  void OnMouseDblClick(float, float, const MouseModifiers&) override
  {
    // The entry starts empty, so the finished text is exactly what was typed.
    GetGUI()->CreateTextEntry(this, GetTextStyle(), mDrawRect, GetTextEntryLength(), "");
  }
  void OnTextEntryDone(const char* text) override { done.push_back(text); }
  std::vector<std::string> done;
};

// The editor sizes its dirty areas through the resize control's values.
class NoGuiSizeValues : public IPlugGuiSizeValues
{
public:
  int NGuiSizeValues() const override { return 0; }
  IParam* GetGuiSizeValue(int) override { return nullptr; }
};

class TestPlug : public IPlugCMD
{
public:
  TestPlug() : IPlugCMD(Config()) {}

private:
  // Static because it runs in the base class's initialiser, before this object is constructed.
  static IPlugConfig Config()
  {
    IPlugConfig config;
    config.apiKind = kApiStandalone;
    return config;
  }
};

class X11EditorTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!XServerRunning())
      GTEST_SKIP() << "no Xvfb";
    mPlatform = std::make_unique<X11Platform>(mLoop);
    ASSERT_TRUE(mPlatform->HasDisplay());
    mPlug.SetResizeControl(&mSizeValues);
    mEditor = new IGraphicsWin(&mPlug, mPlatform->Services());
    mPlug.SetGraphics(mEditor);
    // Controls are drawn in the order they are added, so the full-size background has to come
    // first or it would cover the others.
    mEditor->AddControl(new Fill(RectF(0, 0, 1390, 630), kBackground));
    mEditor->AddControl(new Fill(RectF(100, 100, 300, 200), kPadColor, &mLog));
    mField = static_cast<Field*>(mEditor->AddControl(new Field(RectF(400, 100, 700, 140))));
    ASSERT_NE(mEditor->OpenWindow(nullptr), nullptr);
    Run(300);
  }
  void TearDown() override
  {
    // gtest runs TearDown even after SetUp skipped or failed, so the editor may not exist.
    if (mEditor)
      mEditor->CloseWindow();
  }
  void Run(int ms) { RunLoopFor(mLoop, ms); }
  void Xdotool(const std::vector<std::string>& args)
  {
    // A failed assertion leaves only this helper, so the calling test carries on.
    ASSERT_TRUE(RunXdotool(mLoop, args));
    Run(100);
  }
  unsigned long Pixel(int x, int y) { return WindowPixel(*mPlatform, *mEditor, x, y); }

  // Members are destroyed in reverse order, so the plug-in and its editor go before the platform
  // and the loop they use.
  X11EventLoop mLoop;
  std::unique_ptr<X11Platform> mPlatform;
  NoGuiSizeValues mSizeValues;
  TestPlug mPlug;
  IGraphicsWin* mEditor = nullptr; // owned by the plug-in
  Field* mField = nullptr;
  std::vector<std::string> mLog;
};
} // namespace

TEST_F(X11EditorTest, ScreenshotShowsTheRenderedControls)
{
  // Pixels come back as RGB without alpha: 250 is 0xFA, and the background's 20, 30, 40 read as
  // 0x141E28.
  EXPECT_EQ(Pixel(150, 150), 0xFA0000u);
  EXPECT_EQ(Pixel(500, 120), 0x0000FAu);
  EXPECT_EQ(Pixel(50, 50), 0x141E28u);
}

TEST_F(X11EditorTest, ClicksDragsAndWheelReachTheControl)
{
  // xdotool moves in screen coordinates while the log holds window ones; they match only with the
  // window at the screen's origin.
  Xdotool({"mousemove", "150", "150", "click", "1"});
  // The pause keeps this press from being taken as the second half of a double-click.
  Xdotool({"sleep", "0.6", "mousemove", "200", "150", "mousedown", "1", "mousemove", "230", "170", "mouseup", "1"});
  // X reports a wheel step up as button 4.
  Xdotool({"click", "4"});
  // Guards the indexing below.
  ASSERT_GE(mLog.size(), 5u);
  EXPECT_EQ(mLog[0], "down 150 150");
  EXPECT_EQ(mLog[1], "up 150 150");
  EXPECT_EQ(mLog[2], "down 200 150");
  bool dragged = false, wheeled = false;
  for (const std::string& entry : mLog)
  {
    // The move of 30,20 may arrive in several parts, so only the entry's prefix is checked.
    dragged = dragged || entry.rfind("drag ", 0) == 0;
    wheeled = wheeled || entry == "wheel 1 0";
  }
  EXPECT_TRUE(dragged) << ::testing::PrintToString(mLog);
  EXPECT_TRUE(wheeled);
  EXPECT_EQ(Pixel(150, 150), 0x00C800u) << "the pressed control was redrawn on the timer";
}

TEST_F(X11EditorTest, TypingReachesTheTextEntry)
{
  // Two clicks 60 ms apart make the double-click that opens the entry.
  Xdotool({"mousemove", "500", "120", "click", "--repeat", "2", "--delay", "60", "1"});
  // "--" ends the options, so that -12.5 is typed and not parsed as one.
  Xdotool({"type", "--delay", "30", "--", "-12.5"});
  Xdotool({"key", "Return"});
  Run(50);
  ASSERT_EQ(mField->done.size(), 1u);
  EXPECT_EQ(mField->done[0], "-12.5");
}
