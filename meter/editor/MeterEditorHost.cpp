#include "meter/editor/MeterEditorHost.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/IGraphicsResize.h"
#include "meter/editor/GUIResizeCustomized.h"
#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "meter/editor/QGraphicsBackground.h"
#include "qgraphics/qg_backend.h"

namespace
{
// The window's size limits in logical units and its GUI-scale limits in percent.
constexpr float kMinWidth = 1050.f;
constexpr float kMinHeight = 630.f;
constexpr float kMaxWidth = 10500.f;
constexpr float kMaxHeight = 6300.f;
constexpr float kMinScalePercent = 50.f;
constexpr float kMaxScalePercent = 400.f;
constexpr int kEdgeHandleThickness = 5;
constexpr int kMinEdgeExtent = 5;
constexpr const char* kDefaultFontName = "OpenSans-SemiBold";
const ColorARGB kBackgroundColor(255, 26, 28, 32); // #1A1C20

// The bars slide in and out over 0.3 s with easing curve 11.
constexpr int kBarsEasing = 11;
constexpr double kBarsDurationSeconds = 0.3;
constexpr int kBarsRestingSide = 2;
} // namespace

MeterEditorHost::MeterEditorHost(IPlugBase& plugin, const PlatformServices& platform)
    : mPlugin(plugin), mPlatform(platform)
{
}

IGraphicsWin* MeterEditorHost::CreateEditorWindow()
{
  // The wrapper's own services first (a plug-in's editor runs over its host's loop), then the
  // platform the meter was given, else no window.
  const PlatformServices* services = mPlugin.GetEditorPlatformServices();
  if (services == nullptr && mPlatform.loop != nullptr)
    services = &mPlatform;
  auto* window = services ? new IGraphicsWin(&mPlugin, *services) : new IGraphicsWin(&mPlugin);
  mPlugin.SetGraphics(window);
  window->SetAcceptDrops(true);
  return window;
}

IGraphics* MeterEditorHost::EditorWindow() const
{
  return dynamic_cast<IGraphics*>(mPlugin.GetGraphics());
}

void MeterEditorHost::BuildFrame()
{
  IGraphics* graphics = EditorWindow();
  if (graphics == nullptr)
    return;

  mResize = new GUIResizeCustomized(&mPlugin, graphics);
  mPlugin.SetResizeControl(mResize);
  mResize->SetEdgeHandleThickness(kEdgeHandleThickness);
  mResize->SetMinEdgeExtent(kMinEdgeExtent);
  mResize->SetEdgeHandlesEnabled(true);
  mResize->SetEdgeMode(IGraphicsResize::kEdgeBoth);
  mResize->SetSizeLimits(kMinWidth, kMinHeight, kMaxWidth, kMaxHeight);
  mResize->SetWindowSize(kMinWidth, kMinHeight);
  mResize->SetScaleLimits(kMinScalePercent, kMaxScalePercent);
  mResize->SetCtrlAltScaling(true);

  if (qg_backend* backend = graphics->GetBackend())
    backend->SetDefaultFontName(kDefaultFontName);
  RegisterEmbeddedFonts(*graphics, mFontSetup);

  graphics->AddControl(new QGraphicsBackground(graphics, kBackgroundColor));
}

void MeterEditorHost::AttachAndAnimate()
{
  IGraphics* graphics = EditorWindow();
  mPlugin.AttachEditor(graphics);
  if (graphics == nullptr)
    return;
  mBarsAnimation.Register(nullptr, &mPlugin, false);
  mBarsAnimation.SetRange(0.0, 1.0, kBarsRestingSide);
  mBarsAnimation.SetEasing(kBarsEasing);
  mBarsAnimation.SetForwardDuration(kBarsDurationSeconds);
  mBarsAnimation.SetBackwardDuration(kBarsDurationSeconds);
}

void MeterEditorHost::Close()
{
  IGraphics* graphics = EditorWindow();
  if (graphics == nullptr)
    return;
  // The background (control 0) has nothing to stop; the drop zone joins its worker here.
  const int n = graphics->GetControlCount();
  for (int i = 1; i < n; ++i)
    graphics->GetControl(i)->OnPluginClosing();
  graphics->CloseWindow();
}
