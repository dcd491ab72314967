/*
 * Keeps one surface and one context for an editor window and replaces them when the size, the
 * scale or a cairo error calls for it. create_surface builds the pair, check_resize rebuilds what
 * no longer fits before a paint, and present hands a finished rectangle to the window. The context
 * is destroyed before the surface it draws on is replaced, and a new one is made once the new
 * surface exists.
 */
#include "qgraphics/qg_backend.h"

#include <cmath>

qg_backend::qg_backend(qg_editor* e, std::int32_t k) : kind(k), editor(e), text(e ? e->GetGraphics() : nullptr) {}

qg_backend::~qg_backend()
{
  destroy_surface();
}

void qg_backend::current_size(double& width, double& height, double& scale) const
{
  // The logical size is the pixel size divided by both scales: 1200 pixels at DPI scale 1.5 and
  // GUI scale 1 give 800 units. `editor` must not be null here; both callers test it first.
  scale = static_cast<double>(editor->GetDpiScale()) * static_cast<double>(editor->GetGuiScale());
  if (!std::isfinite(scale) || scale <= 0.0)
    scale = 1.0;
  width = editor->GetWindowPixelWidth() / scale;
  height = editor->GetWindowPixelHeight() / scale;
}

void qg_backend::make_context()
{
  // create_for_surface returns an object even for a missing or failed surface, which is why
  // is_ready tests the kinds as well as the pointers.
  windowContext = qg_context::create_for_surface(windowSurface);
  failure = windowSurface != nullptr ? windowSurface->failure : std::string();
}

void qg_backend::destroy_surface()
{
  // The context draws on the surface: it goes first.
  qg_context::destroy(windowContext);
  windowContext = nullptr;
  qg_surface::destroy(windowSurface);
  windowSurface = nullptr;
  ready = false;
}

bool qg_backend::create_surface(Presenter* w)
{
  destroy_surface();
  window = w;
  if (editor == nullptr)
  {
    failure = "No editor";
    return false;
  }
  double width, height, scale;
  current_size(width, height, scale);
  // The stored kind is changed, so later rebuilds go straight to the image section.
  if (kind == kGpu)
    kind = kImageSection; // no GPU back end in this build: the window's OpenGL fallback
  gpu = false;
  if (kind == kImageSection)
    windowSurface = qg_surface::create_dib(window, width, height, scale, qg_surface::kRgb24);
  else
    windowSurface = qg_surface::create_ddb(window, width, height, scale, qg_surface::kRgb24);
  make_context();
  ready = true;
  return is_ready();
}

bool qg_backend::is_ready() const
{
  return windowContext != nullptr && windowSurface != nullptr && windowContext->kind != qg_context::kNone &&
         windowSurface->kind != qg_surface::kFailed;
}

void qg_backend::check_resize()
{
  if (editor == nullptr || windowContext == nullptr || windowSurface == nullptr)
    return;
  double width, height, scale;
  current_size(width, height, scale);
  const bool sameSize =
      width == windowSurface->width && height == windowSurface->height && scale == windowSurface->scale;

  if (windowSurface->kind == qg_surface::kFailed)
  {
    // A refused size is not tried again until the size or scale changes.
    if (!sameSize)
    {
      create_surface(window);
      // create_surface does not ask for a redraw itself, so each rebuild in this method marks the
      // controls.
      editor->MarkAllControlsDirty();
    }
    return;
  }
  if (windowContext->in_error() || windowSurface->in_error())
  {
    create_surface(window);
    editor->MarkAllControlsDirty();
    return;
  }
  if (sameSize)
    return;
  // The context draws on the old surface, so it goes before resize can replace that surface.
  qg_context::destroy(windowContext);
  windowContext = nullptr;
  windowSurface = qg_surface::resize(windowSurface, width, height, scale);
  if (windowSurface == nullptr)
  {
    // Only window surfaces are resized; anything else is made afresh.
    create_surface(window);
  }
  else
  {
    make_context();
  }
  editor->MarkAllControlsDirty();
}

void qg_backend::begin_frame(qg_context*) {}

void qg_backend::present(qg_context* context, double x, double y, double w, double h)
{
  if (context == nullptr || context != windowContext || windowSurface == nullptr || !windowSurface->isWindow ||
      windowSurface->cairoSurface == nullptr || window == nullptr)
    return;
  if (windowSurface->kind != qg_surface::kImage && windowSurface->kind != qg_surface::kDevice)
    return;
  // Converting a NaN or an infinity to int is undefined, so such a rectangle is dropped. Finite
  // values are then held within 1e9, which fits a 32-bit int, and truncated: 10.7 becomes 10.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
    return;
  qg_surface::finish_drawing(context, windowSurface);
  auto whole = [](double v) { return static_cast<int>(std::fmax(-1e9, std::fmin(1e9, v))); };
  window->Present(whole(x), whole(y), whole(w), whole(h));
}
