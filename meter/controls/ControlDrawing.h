#pragma once
// Small drawing steps that the buttons, switches and checkboxes share. GUI thread only.

#include "qgraphics/qg_types.h"

class IGraphics;
struct qg_context;

// The font of a control's own label: the drawing back end's default font when it has one.
const char* DefaultLabelFont(IGraphics& graphics);
// The colour's red, green and blue with the given alpha (0 to 1).
void SetColor(qg_context& ctx, const ColorARGB& color, double alpha);
// Full colour and brightness again after a greyed draw.
void EndGreyedLook(qg_context& ctx);
