#include "tests/meter/editor/support_headless_editor.h"

#include "meter/editor/MeterEditorLinks.h"

IGraphicsWin* AttachHeadlessEditor(Quorvan_Meter& meter, HeadlessPlatform& platform, NoSizeValues& sizeValues)
{
  meter.SetResizeControl(&sizeValues);
  auto* editor = new IGraphicsWin(&meter, platform.Services());
  meter.SetGraphics(editor);
  // The builder's links pointed into the editor just replaced.
  meter.GetEditorLinks() = MeterEditorLinks{};
  return editor;
}
