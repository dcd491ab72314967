#pragma once
// An editor on a command-line plug-in with the resize control configured as the meter does it
// (1050 x 630 to 10500 x 6300, scale 50-400 %, edge handles 5 wide), inside a temporary config
// folder. Controls and containers are added before Attach, as the editor builder does.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/IGraphicsResize.h"
#include "WDL/IPlug/IPlugCMD.h"
#include "tests/support/TempConfigDir.h"

// Compares the four edges, naming the rectangle in any failure.
inline void ExpectRect(const RectF& actual, const RectF& expected, const std::string& what)
{
  EXPECT_FLOAT_EQ(actual.left, expected.left) << what;
  EXPECT_FLOAT_EQ(actual.top, expected.top) << what;
  EXPECT_FLOAT_EQ(actual.right, expected.right) << what;
  EXPECT_FLOAT_EQ(actual.bottom, expected.bottom) << what;
}

class ResizeTestPlug : public IPlugCMD
{
public:
  void OnLayoutChange(float width, float height, uint8_t mode) override
  {
    layoutChanges.push_back({width, height, mode});
    if (onLayoutChange)
      onLayoutChange(width, height);
  }
  bool ResizeEditor(int width, int height) override
  {
    resizes.emplace_back(width, height);
    return true;
  }

  struct LayoutChange
  {
    float width;
    float height;
    int mode;
  };
  std::vector<LayoutChange> layoutChanges;
  std::function<void(float width, float height)> onLayoutChange; // the plug-in's layout code
  std::vector<std::pair<int, int>> resizes;
};

// A plain control that counts the editor's notifications.
class BoxControl : public IControl
{
public:
  explicit BoxControl(const RectF& rect) : IControl(rect) {}
  void Draw(IGraphics&) override {}
  void OnScaleChanged(float scale) override { scales.push_back(scale); }
  void OnWindowResized() override { ++windowResized; }

  std::vector<float> scales;
  int windowResized = 0;
};

// The editor without a window; it records the cursor kinds it is asked for.
class CursorEditor : public IGraphics
{
public:
  using IGraphics::IGraphics;
  void SetCursorKind(int kind) override { cursors.push_back(kind); }
  std::vector<int> cursors;
};

struct ResizeFixture
{
  // The config folder must exist before the resize control reads "GuiScale.ini" and outlive the
  // plug-in, whose editor saves the file when it is destroyed.
  TempConfigDir config;
  std::unique_ptr<ResizeTestPlug> plug = std::make_unique<ResizeTestPlug>();
  CursorEditor* editor = nullptr; // owned by the plug-in
  BoxControl* background = nullptr;
  IGraphicsResize* resize = nullptr; // owned by the editor once attached
  bool attached = false;

  explicit ResizeFixture(float dpiScale = 1.f) { Create(dpiScale); }
  // For tests that prepare "GuiScale.ini" first: call Create after writing it.
  struct Deferred
  {
  };
  explicit ResizeFixture(Deferred) {}

  ~ResizeFixture()
  {
    if (!attached)
      delete resize;
  }

  std::string ScaleFilePath() const
  {
    return (config.Path() / "config" / "Quorvan" / "Quorvan Meter 2" / "GuiScale.ini").string();
  }

  void Create(float dpiScale = 1.f)
  {
    editor = new CursorEditor(plug.get());
    editor->SetDpiScale(dpiScale);
    plug->SetGraphics(editor);
    background = static_cast<BoxControl*>(editor->AddControl(new BoxControl(RectF(0, 0, 1390, 630))));
    resize = new IGraphicsResize(plug.get(), editor);
    resize->SetEdgeHandleThickness(5);
    resize->SetMinEdgeExtent(5);
    resize->SetEdgeHandlesEnabled(true);
    resize->SetEdgeMode(IGraphicsResize::kEdgeBoth);
    resize->SetSizeLimits(1050, 630, 10500, 6300);
    resize->SetWindowSize(1050, 630);
    resize->SetScaleLimits(50, 400);
    resize->SetCtrlAltScaling(true);
    plug->SetResizeControl(resize);
  }

  // Closes this plug-in and its editor and builds new ones in the same config folder.
  void Reopen(float dpiScale = 1.f)
  {
    if (!attached)
      delete resize;
    resize = nullptr;
    attached = false;
    plug = std::make_unique<ResizeTestPlug>();
    Create(dpiScale);
  }

  BoxControl* Add(const RectF& rect)
  {
    return static_cast<BoxControl*>(editor->AddControl(new BoxControl(rect)));
  }

  // Attaches the handles, the corner and the parameter values, as AttachEditor does.
  void Attach()
  {
    plug->AttachEditor(editor);
    attached = true;
  }
  // Attach, then open: the stored size and scale are taken over.
  void Open()
  {
    Attach();
    resize->ApplyStoredSize();
  }
  // One 6 ms redraw check of the window.
  void Tick()
  {
    RectF dirty;
    editor->IsDirty(dirty);
  }
  // A drag of the left button from one window pixel to another, then the tick.
  void Drag(float fromX, float fromY, float toX, float toY, bool ctrlAlt = false)
  {
    const MouseModifiers mod(true, false, false, ctrlAlt, ctrlAlt);
    editor->OnMouseDown(fromX, fromY, mod);
    editor->OnMouseDrag(toX, toY, mod);
    editor->OnMouseUp(toX, toY, mod);
    Tick();
  }
};
