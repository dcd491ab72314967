#pragma once
// The editor operations through which the shadow and shortened-text routines measure and draw.
// The editor (`IGraphics`) implements them over its current drawing context; tests implement
// them directly on a qg_context.

#include "qgraphics/TextStyle.h"
#include "qgraphics/qg_types.h"

class IGraphicsDrawing
{
public:
  virtual ~IGraphicsDrawing() = default;

  // Advance width of one line of text in the style; `rect` receives the text's box inside the
  // given rectangle. 0 (rect unchanged) for an empty text or an unregistered font.
  virtual float MeasureText(const TextStyle& style, const char* text, RectF& rect) = 0;

  // Pushes the current transform; PopTransform pops it back into the current transform and
  // applies it (the drawing state is not touched).
  virtual void PushTransform() = 0;
  virtual void PopTransform() = 0;
  virtual AffineMatrix GetTransform() const = 0;
  virtual void SetTransform(const AffineMatrix& transform) = 0;

  virtual void ClearPath() = 0;
  virtual void PathRect(const RectF& rect) = 0;
  virtual void PathMoveTo(float x, float y) = 0;
  virtual void PathLineTo(float x, float y) = 0;
  virtual void PathClose() = 0;

  // Fills the path with the pattern (its anti-alias flag decides the anti-aliasing); rule 1 is
  // even-odd, anything else non-zero winding; the path is cleared unless keepPath.
  virtual void FillPath(const FillPattern& pattern, int rule, bool keepPath) = 0;
};
