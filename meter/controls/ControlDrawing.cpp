/*
 * Stateless helpers that pick a label font and set colour or greying on a drawing context.
 */
#include "meter/controls/ControlDrawing.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "qgraphics/qg_backend.h"
#include "qgraphics/qg_context.h"

namespace
{
constexpr const char* kFallbackLabelFont = "OpenSans-SemiBold";
}

const char* DefaultLabelFont(IGraphics& graphics)
{
  // The result may point into the back end's own string, so it is valid only while that string
  // lives unchanged.
  const qg_backend* backend = graphics.GetBackend();
  return backend != nullptr && !backend->defaultFontName.empty() ? backend->defaultFontName.c_str()
                                                                  : kFallbackLabelFont;
}

void SetColor(qg_context& ctx, const ColorARGB& color, double alpha)
{
  // The colour's own alpha is not used.
  ctx.set_source_rgba(color.r / 255.0, color.g / 255.0, color.b / 255.0, alpha);
}

void EndGreyedLook(qg_context& ctx)
{
  ctx.top().saturation = 1.0;
  ctx.top().brightness = 1.0;
}
