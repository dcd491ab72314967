#pragma once
// Editor test helpers: a control that records every call it gets, a command-line plug-in that
// records what the editor asks of it, and a fixture that builds an editor on such a plug-in.

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/IPlugCMD.h"

// The calls of every recording control, in order, as "<name>:<event>".
using EventLog = std::vector<std::string>;

class RecordingControl : public IControl
{
public:
  RecordingControl(EventLog* log, std::string name, const RectF& rect, int paramIdx = -1)
      : IControl(rect, paramIdx), mLog(log), mName(std::move(name))
  {
  }

  void OnMouseDown(float x, float y, const MouseModifiers&) override { Record("down", x, y); }
  void OnMouseUp(float x, float y, const MouseModifiers&) override { Record("up", x, y); }
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers&) override
  {
    Record("drag", dx, dy);
  }
  void OnMouseDblClick(float x, float y, const MouseModifiers& mod) override
  {
    Record("dblclick", x, y);
    IControl::OnMouseDblClick(x, y, mod);
  }
  void OnMouseWheel(float x, float y, const MouseModifiers&, float delta) override { Record("wheel", delta, 0); }
  bool OnKeyDown(float x, float y, int keyCode) override
  {
    Record("key", static_cast<float>(keyCode), 0);
    return keyAnswer;
  }
  void OnMouseDownAnywhere(float, float, const MouseModifiers&) override { Record("downAnywhere"); }
  void OnMouseUpAnywhere(float, float, const MouseModifiers&) override { Record("upAnywhere"); }
  void OnMouseDragAnywhere(float, float, float, float, const MouseModifiers&) override { Record("dragAnywhere"); }
  void OnMouseDblClickAnywhere(float, float, const MouseModifiers&) override { Record("dblclickAnywhere"); }
  void OnMouseWheelAnywhere(float, float, const MouseModifiers&, float) override { Record("wheelAnywhere"); }
  bool OnKeyDownAnywhere(float, float, int) override
  {
    Record("keyAnywhere");
    return true; // ignored by the editor
  }
  void OnMouseOver(float, float, const MouseModifiers&) override { Record("over"); }
  void OnMouseOut() override { Record("out"); }
  void OnMouseMoveAnywhere(float, float, const MouseModifiers&) override { Record("moveAnywhere"); }
  void OnMouseLeaveWindow() override { Record("leave"); }
  void OnTick() override { Record("tick"); }
  void OnIdleTick() override { Record("idle"); }
  void OnAttached() override { Record("attached"); }
  void OnPlugAttached() override { Record("plugAttached"); }
  void OnLayoutRefresh() override { Record("layoutRefresh"); }
  void Draw(IGraphics& graphics) override
  {
    Record("draw");
    if (fill && graphics.GetContext() != nullptr)
      graphics.FillRect(fillColor, mDrawRect);
  }

  bool keyAnswer = false;
  bool fill = false;
  ColorARGB fillColor{255, 255, 0, 0};

private:
  void Record(const char* event) { mLog->push_back(mName + ":" + event); }
  void Record(const char* event, float a, float b)
  {
    char text[96];
    std::snprintf(text, sizeof text, "%s:%s(%g,%g)", mName.c_str(), event, a, b);
    mLog->push_back(text);
  }

  EventLog* mLog;
  std::string mName;
};

// A resize control stand-in: the editor only asks whether one exists.
class NoGuiSizeValues : public IPlugGuiSizeValues
{
public:
  int NGuiSizeValues() const override { return 0; }
  IParam* GetGuiSizeValue(int) override { return nullptr; }
};

// Records the host calls, the parameter changes and the right clicks it is given.
class SpyPlug : public IPlugCMD
{
public:
  explicit SpyPlug(ApiKind api = kApiStandalone);

  void HostBeginParamEdit(int paramIdx) override { calls.push_back("begin " + std::to_string(paramIdx)); }
  void HostEndParamEdit(int paramIdx) override { calls.push_back("end " + std::to_string(paramIdx)); }
  void HostSetParamValue(int paramIdx, double normalized) override;
  void HandleParamChange(int paramIdx, int source) override;
  void OnParamRightClick(int paramIdx, float x, float y) override;
  bool ResizeEditor(int width, int height) override;

  std::vector<std::string> calls;
  bool resizeAnswer = true;
};

IPlugConfig MakeConfig(ApiKind api);

// An editor on a SpyPlug with a background control 0 covering the window.
class EditorFixture
{
public:
  explicit EditorFixture(ApiKind api = kApiStandalone, bool withResizeControl = true);
  virtual ~EditorFixture() = default;

  RecordingControl* Add(const std::string& name, const RectF& rect, int paramIdx = -1);
  // Log entries since the last call, then clears the log.
  EventLog TakeLog();

  EventLog log;
  NoGuiSizeValues sizeValues;
  std::unique_ptr<SpyPlug> plug;
  IGraphics* editor = nullptr; // owned by the plug-in
  RecordingControl* background = nullptr;
};

// Entries of a log that end with the given event name (":draw", ":tick", ...).
EventLog WithEvent(const EventLog& log, const std::string& event);
