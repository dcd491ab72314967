#include "meter/editor/LoadPluginState.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/ButtonGeneric.h"
#include "meter/controls/ControlDrawing.h"
#include "meter/core/ParameterIndex.h"
#include "meter/Quorvan_Meter.h"

namespace
{
constexpr float kLabelSize = 15.f;
constexpr int kMessageBoxOk = 0;
const ColorARGB kBoxColor(76, 200, 200, 200);
const ColorARGB kAccentColor(255, 250, 250, 250);
} // namespace

LoadPluginState::LoadPluginState(Quorvan_Meter* plugin, const RectF& rect)
    : IControl(rect, Param::ImportButton), mPlugin(plugin)
{
  Init();
}

void LoadPluginState::OnMouseDown(float x, float y, const MouseModifiers&)
{
  StartClickAnimation(this, x, y);
  IGraphics* editor = GetGUI();
  if (editor == nullptr || mPlugin == nullptr)
    return;

  WDL_String file(mLastPath.c_str());
  editor->PromptForFile(file, mDialogFolder, mDialogAction, kExtension, nullptr);
  mLastPath = file.Get();
  if (!mLastPath.empty())
  {
    // The import reads and checks the whole file before it replaces anything, so a failure
    // leaves the measurement as it was.
    std::string errorText;
    if (!mPlugin->ImportStateFile(mLastPath.c_str(), errorText))
      editor->ShowMessageBox(errorText.c_str(), "Error", kMessageBoxOk, nullptr);
  }
  // The modal dialog swallowed the release: the editor forgets the press.
  editor->ClearCapture();
}

void LoadPluginState::OnMouseOver(float, float, const MouseModifiers&)
{
  ButtonHoverIn(*this, *this);
}

void LoadPluginState::OnMouseOut()
{
  ButtonHoverOut(*this, *this);
}

void LoadPluginState::Draw(IGraphics& graphics)
{
  mDrawRectCopy = mDrawRect;
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  DrawBox(*ctx, mDrawRectCopy, kBoxColor, false, true, kAccentColor);
  DrawButtonBackground(*ctx, mDrawRectCopy);
  // The label in the back end's default font, as every control's own text.
  graphics.DrawText(TextStyle(DefaultLabelFont(graphics), kLabelSize, kAccentColor), kLabel, mDrawRectCopy);
}
