#pragma once
// What the framework base needs of the editor layer. The base library must not
// depend on the editor, so the editor's classes implement these interfaces:
// the editor window (IGraphics) the first, its resize control the second.

class IParam;
class IPlugGuiSizeValues;

class IPlugEditorLink
{
public:
  virtual ~IPlugEditorLink() = default;
  // Gives a parameter value (plain, or normalised when `normalized`) to the
  // controls bound to that parameter index.
  virtual void SetControlFromParam(int paramIdx, double value, bool normalized) = 0;
  // Attaches a resize control (its edge handles first, then the control itself)
  // as the last controls of the editor. An editor without controls ignores it.
  virtual void AttachResizeControl(IPlugGuiSizeValues* resizeControl) {}
};

// The GUI-size values a resize control keeps in the parameter block.
class IPlugGuiSizeValues
{
public:
  virtual ~IPlugGuiSizeValues() = default;
  virtual int NGuiSizeValues() const = 0;
  // Each value is a parameter, so it is constrained and stored atomically.
  virtual IParam* GetGuiSizeValue(int index) = 0;
};
