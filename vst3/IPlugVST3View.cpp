/*
 * Opens the plug-in's editor inside a window supplied by the host and closes it again. attached
 * connects the host's run loop, opens the window and then applies the stored size; removed closes
 * the window before it detaches the loop. A scale factor can arrive before or after attached, so
 * it is both applied at once and kept for the next opening.
 */
#include "vst3/IPlugVST3View.h"

#include <cstring>

#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/IGraphicsResize.h"
#include "vst3/IPlugVST3.h"

using namespace Steinberg;

namespace
{
IGraphics* EditorOf(IPlugVST3& plugin)
{
  // The cast gives null both for a missing editor and for one of another type, so callers need a
  // single test.
  return dynamic_cast<IGraphics*>(plugin.GetGraphics());
}

IGraphicsResize* ResizeOf(IPlugVST3& plugin)
{
  return dynamic_cast<IGraphicsResize*>(plugin.GetResizeControl());
}

bool IsX11Embed(FIDString type)
{
  return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0;
}
} // namespace

IPlugVST3View::IPlugVST3View(IPlugVST3& plugin) : mPlugin(plugin)
{
  mPlugin.addRef();
}

IPlugVST3View::~IPlugVST3View()
{
  // ForgetView must come before release, which may destroy the plug-in.
  mPlugin.ForgetView(this);
  mPlugin.release();
}

tresult PLUGIN_API IPlugVST3View::isPlatformTypeSupported(FIDString type)
{
  return EditorOf(mPlugin) && IsX11Embed(type) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API IPlugVST3View::attached(void* parent, FIDString type)
{
  IGraphics* editor = EditorOf(mPlugin);
  if (!editor)
    return kResultFalse;
  if (IsX11Embed(type))
  {
    // The editor's timers and the X connection run on the host's loop from now on.
    FUnknownPtr<Linux::IRunLoop> hostLoop(plugFrame);
    // The loop is attached before OpenWindow, so it is in place while the window is being created.
    mPlugin.EditorRunLoop().Attach(hostLoop);
    editor->OpenWindow(parent);
    if (mScaleFactor > 0.f)
      editor->SetDpiScale(mScaleFactor);
  }
  systemWindow = parent;
  mPlugin.OnEditorOpened();
  if (IGraphicsResize* resize = ResizeOf(mPlugin))
    resize->ApplyStoredSize();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3View::removed()
{
  if (IGraphics* editor = EditorOf(mPlugin))
  {
    mPlugin.OnEditorClosing();
    editor->CloseWindow();
  }
  // Nothing of the editor stays registered with the host's loop.
  mPlugin.EditorRunLoop().Detach();
  systemWindow = nullptr;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3View::getSize(ViewRect* size)
{
  IGraphics* editor = EditorOf(mPlugin);
  if (!editor || !size)
    return kResultFalse;
  *size = ViewRect(0, 0, editor->GetWindowPixelWidth(), editor->GetWindowPixelHeight());
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3View::onSize(ViewRect* newSize)
{
  if (newSize)
    rect = *newSize;
  // The pending mark is cleared even when no size is passed.
  mResizePending = false;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3View::setContentScaleFactor(ScaleFactor factor)
{
  IGraphics* editor = EditorOf(mPlugin);
  // Written as a negation, the test also turns away NaN, along with zero and negative factors.
  if (!editor || !(factor > 0.f))
    return kResultOk;
  // The old scale is read before SetDpiScale replaces it, so the size is stored only on a real
  // change.
  const float previous = editor->GetDpiScale();
  mScaleFactor = factor;
  editor->SetDpiScale(factor);
  if (factor != previous)
    if (IGraphicsResize* resize = ResizeOf(mPlugin))
      resize->StoreSize();
  return kResultOk;
}
