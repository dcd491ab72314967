#include "meter/editor/EditorFonts.h"

#include "resources/EmbeddedFonts.h"
#include "WDL/IPlug/graphics/IGraphics.h"

void RegisterEmbeddedFonts(IGraphics& graphics, FontSetup& setup)
{
  if (setup.registered)
    return;
  for (const EmbeddedFont& font : EmbeddedOpenSansFonts())
    graphics.RegisterMemoryFont(font.name, font.data, static_cast<int>(font.size));
  const EmbeddedFont& pixel = EmbeddedPixelFont();
  graphics.RegisterMemoryFont(pixel.name, pixel.data, static_cast<int>(pixel.size));
  setup.registered = true;
}
