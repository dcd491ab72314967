/*
 * Ties a control to its editor and refreshes its drawing pointers from the back end. AttachEditor
 * comes first, since PrepareContext reads the back end stored there.
 */
#include "qgraphics/qgraphics_control.h"

void qgraphics_control::AttachEditor(qg_editor* g, qg_control_owner* owner)
{
  ownerControl = owner;
  graphics = g;
  backend = g != nullptr ? g->GetBackend() : nullptr;
  // A null editor detaches: the next PrepareContext then clears context and surface.
  qgraphics_text::owner = g != nullptr ? g->GetGraphics() : nullptr;
}

void qgraphics_control::PrepareContext()
{
  if (backend == nullptr)
  {
    context = nullptr;
    surface = nullptr;
    return;
  }
  context = backend->windowContext;
  surface = backend->windowSurface;
  font_index = backend->defaultFontIndex;
  if (clipToOwnRect && context != nullptr && ownerControl != nullptr)
  {
    const RectF r = ownerControl->GetDrawRect();
    context->reset_clip();
    context->clip_rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
}
