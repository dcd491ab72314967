/*
 * Gives the meter size values without entries, then an editor built on the headless platform's
 * services.
 */
#include "tests/meter/editor/support_headless_editor.h"

IGraphicsWin* AttachHeadlessEditor(Quorvan_Meter& meter, HeadlessPlatform& platform, NoSizeValues& sizeValues)
{
  meter.SetResizeControl(&sizeValues);
  auto* editor = new IGraphicsWin(&meter, platform.Services());
  meter.SetGraphics(editor);
  return editor;
}
