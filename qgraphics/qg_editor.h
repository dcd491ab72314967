#pragma once
// What the drawing layer reads of the editor and of the control a drawing base belongs to. The
// editor core implements these: IGraphics is a qg_editor, IControl a qg_control_owner.

#include "qgraphics/qg_types.h"

class IGraphics;
class qg_backend;

class qg_editor
{
public:
  virtual ~qg_editor() = default;

  // The editor itself, as the owner of text objects (it supplies font resources).
  virtual IGraphics* GetGraphics() = 0;
  // The window's drawing back end; null while the editor has none.
  virtual qg_backend* GetBackend() = 0;

  // Window size in device pixels, the DPI scale and the GUI scale (1 = 100 %).
  virtual int GetWindowPixelWidth() const = 0;
  virtual int GetWindowPixelHeight() const = 0;
  virtual float GetDpiScale() const = 0;
  virtual float GetGuiScale() const = 0;

  // Marks every control dirty without telling the plug-in (after the window surface was remade).
  virtual void MarkAllControlsDirty() = 0;
};

class qg_control_owner
{
public:
  virtual ~qg_control_owner() = default;

  // The control's draw rectangle in logical units.
  virtual RectF GetDrawRect() const = 0;
};
