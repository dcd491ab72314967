#pragma once
// A bench for the meter's display controls: a plug-in with the table's defaults that records
// the parameter changes it is given, an editor with the embedded fonts, a stereo engine and an
// image surface the controls draw into on a manual animation clock.

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "engine/LoudnessMeter.h"
#include "tests/meter/displays/support_render.h"

#include <memory>
#include <string>
#include <vector>

class RecordingParamsPlug : public DefaultParamsPlug
{
public:
  void HandleParamChange(int paramIdx, int source) override;
  void HostSetParamValue(int paramIdx, double normalized) override;
  void HostUpdateDisplay() override;
  // "change <index> <source>", "host <index>" and "update", in order.
  std::vector<std::string> calls;
};

// Draws the shown controls first..last (indices, both included) as IGraphics::Draw does: each
// with the clip reset and then clipped to its draw rect, with no state saved around it, so that
// a control may leave drawing state for the ones after it (as the window markers do).
void DrawAsTheEditorDoes(IGraphics& editor, qg_context& ctx, int first, int last);

class DisplayBench
{
public:
  explicit DisplayBench(double width = 400, double height = 450, double scale = 1.0, int channels = 2);
  ~DisplayBench();

  // Adds the control to the editor (which owns it) and returns it.
  template <class Control> Control* Add(Control* control)
  {
    editor->AddControl(control);
    return control;
  }
  // Draws the control into the surface (cleared first when asked).
  void Draw(IControl& control, bool clear = true);

  ManualAnimationClock clock; // outlives the controls
  RecordingParamsPlug plug;
  IGraphics* editor = nullptr; // owned by the plug-in
  std::unique_ptr<LoudnessMeter> engine;
  RenderTarget target;
};
