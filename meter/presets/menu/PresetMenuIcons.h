#pragma once
// The preset menu's own icons: the save icon of SAVE PRESET and the rename and delete icons of
// a custom preset row. Each fits the square of the rect's height centred in the rect, scaled
// about its centre by `scale`, and leaves the transform as it found it.

#include "qgraphics/qg_types.h"

class IGraphics;

// A floppy disk: the body with a cut corner, the shutter and the label.
void DrawSavePresetIcon(IGraphics& graphics, const RectF& rect, const FillPattern& pattern, float scale);
// A pencil lying from bottom left to top right, with its tip at the bottom left.
void DrawRenamePresetIcon(IGraphics& graphics, const RectF& rect, const FillPattern& pattern, float scale);
// A bin: lid with handle and a tapered body with two grooves.
void DrawDeletePresetIcon(IGraphics& graphics, const RectF& rect, const FillPattern& pattern, float scale);
