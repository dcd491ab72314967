#pragma once
// The drawing-layer base of every control: its drawing context for the current draw, its text
// object, its drop-shadow settings, and the binding to the editor and its back end.

#include "qgraphics/qg_backend.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_editor.h"
#include "qgraphics/qg_surface.h"
#include "qgraphics/qgraphics_shadow.h"
#include "qgraphics/qgraphics_text.h"

// Root of the drawing layer's bases.
class qgraphics
{
public:
  virtual ~qgraphics() = default;
};

class qgraphics_control : public qgraphics, public qgraphics_text, public qgraphics_panel_shadow
{
public:
  qgraphics_control() = default;
  ~qgraphics_control() override = default;

  // Binds the control to the editor: stores the owner control and the editor, takes the editor's
  // back end and makes the editor the owner of the control's text object.
  virtual void AttachEditor(qg_editor* graphics, qg_control_owner* owner);

  // Before each draw: the back end's window context and surface become this control's, the text
  // object gets the back end's default font, and with clipToOwnRect the clip is reset and set to
  // the owner's draw rectangle. Without a back end the context and surface are cleared.
  void PrepareContext();

  qg_context* context = nullptr;          // set before each draw; not owned
  qg_surface* surface = nullptr;          // not owned
  qg_control_owner* ownerControl = nullptr;
  qg_editor* graphics = nullptr;
  qg_backend* backend = nullptr;
  bool clipToOwnRect = false;
};
