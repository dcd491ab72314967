#pragma once
// What the editor's "i" icons and the panels they open on hover draw alike.

#include "qgraphics/qg_types.h"

class IGraphics;

// A circle through the rect (line width 1.5) and the letter i on its centre line: with u a tenth
// of the rect's height, a dot from 2u to 3u below the top and a stem from 4u to 2u above the
// bottom, both 2 wide.
void DrawInfoIcon(IGraphics& graphics, const RectF& rect, const ColorARGB& color);
// The popup's box: a soft shadow (size 20, angle 135) of the given opacity around it, then the
// box filled with corner radius 3.
void DrawPopupBox(IGraphics& graphics, const RectF& box, const ColorARGB& fill, double shadowOpacity);
