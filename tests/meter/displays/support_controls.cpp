/*
 * Sets up a surface, an editor and an engine for drawing controls, and logs parameter traffic as
 * text. The constructor ties the editor to the surface and loads its fonts before anything is
 * drawn. Controls are then drawn singly with the drawing state restored, or as a run in which
 * state carries over.
 */
#include "tests/meter/displays/support_controls.h"

#include "resources/EmbeddedFonts.h"
#include "tests/engine/support_loudness.h"

#include <algorithm>

void RecordingParamsPlug::HandleParamChange(int paramIdx, int source)
{
  calls.push_back("change " + std::to_string(paramIdx) + " " + std::to_string(source));
}

void RecordingParamsPlug::HostSetParamValue(int paramIdx, double)
{
  calls.push_back("host " + std::to_string(paramIdx));
}

void RecordingParamsPlug::HostUpdateDisplay()
{
  calls.push_back("update");
}

DisplayBench::DisplayBench(double width, double height, double scale, int channels)
    : engine(enginetest::MakeEngine(48000, channels)), target(width, height, scale)
{
  editor = new IGraphics(&plug);
  plug.SetGraphics(editor);
  for (const EmbeddedFont& font : EmbeddedOpenSansFonts())
    editor->RegisterMemoryFont(font.name, font.data, static_cast<int>(font.size));
  editor->SetDrawingTarget(&target.Ctx(), target.Surface());
  editor->LoadFontsOnce(target.Ctx());
}

DisplayBench::~DisplayBench()
{
  // The target is declared last and so destroyed first, while the plug-in still owns the editor,
  // which must not keep pointers into it.
  editor->SetDrawingTarget(nullptr, nullptr);
}

void DrawAsTheEditorDoes(IGraphics& editor, qg_context& ctx, int first, int last)
{
  // A negative first starts at 0, and a last past the end stops at the final control.
  for (int i = std::max(first, 0); i <= last && i < editor.GetControlCount(); ++i)
  {
    IControl* control = editor.GetControl(i);
    if (control->IsHidden())
      continue;
    const RectF d = control->GetDrawRect();
    ctx.reset_clip();
    ctx.clip_rect(d.left, d.top, d.W(), d.H());
    editor.SetCurrentControlRect(d);
    control->Draw(editor);
  }
}

void DisplayBench::Draw(IControl& control, bool clear)
{
  if (clear)
    target.Clear();
  editor->SetDrawingTarget(&target.Ctx(), target.Surface());
  editor->SetCurrentControlRect(control.GetDrawRect());
  target.Ctx().save();
  control.Draw(*editor);
  target.Ctx().restore();
  control.SetClean();
}
