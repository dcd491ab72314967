/*
 * Puts an editor on a recording plug-in and turns calls into short text lines. Calls to the
 * plug-in land in SpyPlug::calls, control events in the fixture's log. Tests compare either with
 * expected strings.
 */
#include "tests/WDL/IPlug/graphics/support_editor.h"

#include <cstdio>

IPlugConfig MakeConfig(ApiKind api)
{
  IPlugConfig config;
  config.apiKind = api;
  config.secondGroupParamCount = 4;
  return config;
}

SpyPlug::SpyPlug(ApiKind api) : IPlugCMD(MakeConfig(api))
{
  GetParam(0)->InitDouble("Gain", 0.0, -20.0, 20.0, 0.5);
  GetParam(1)->InitBool(0.0);
  GetParam(2)->InitInt("Mode", 1, 0, 4);
  GetParam(3)->InitDouble("Level", 0.25, 0.0, 1.0, 0.01);
}

void SpyPlug::HostSetParamValue(int paramIdx, double normalized)
{
  char text[64];
  // %g drops trailing zeros, so parameter 2 at 1.0 reads "host 2 1".
  std::snprintf(text, sizeof text, "host %d %g", paramIdx, normalized);
  calls.push_back(text);
}

void SpyPlug::HandleParamChange(int paramIdx, int source)
{
  calls.push_back("change " + std::to_string(paramIdx) + " source " + std::to_string(source));
}

void SpyPlug::OnParamRightClick(int paramIdx, float x, float y)
{
  char text[64];
  std::snprintf(text, sizeof text, "rightclick %d %g %g", paramIdx, x, y);
  calls.push_back(text);
}

bool SpyPlug::ResizeEditor(int width, int height)
{
  calls.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
  return resizeAnswer;
}

EditorFixture::EditorFixture(ApiKind api, bool withResizeControl) : plug(std::make_unique<SpyPlug>(api))
{
  editor = new IGraphics(plug.get());
  plug->SetGraphics(editor);
  // sizeValues is declared before plug in the fixture, so it is destroyed after the plug-in that
  // was given its address.
  if (withResizeControl)
    plug->SetResizeControl(&sizeValues);
  background = static_cast<RecordingControl*>(
      editor->AddControl(new RecordingControl(&log, "bg", RectF(0, 0, 1390, 630))));
  // Anything logged while adding the background is dropped, so a test starts with an empty log.
  log.clear();
}

RecordingControl* EditorFixture::Add(const std::string& name, const RectF& rect, int paramIdx)
{
  auto* control = new RecordingControl(&log, name, rect, paramIdx);
  editor->AddControl(control);
  return control;
}

EventLog EditorFixture::TakeLog()
{
  EventLog taken;
  // Swapping empties log in place, and the controls keep pointing at the same object.
  taken.swap(log);
  return taken;
}

EventLog WithEvent(const EventLog& log, const std::string& event)
{
  EventLog matching;
  // Only the end is compared: ":draw" finds "bg:draw", but ":down" misses "bg:down(3,4)". The
  // length check keeps the subtraction from wrapping.
  for (const std::string& entry : log)
    if (entry.size() >= event.size() && entry.compare(entry.size() - event.size(), event.size(), event) == 0)
      matching.push_back(entry);
  return matching;
}
