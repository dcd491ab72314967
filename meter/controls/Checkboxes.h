#pragma once
// The checkboxes of the settings pages, all drawn by MaterialCheckboxDesign and all showing the
// bound parameter's value (not their own control value), so a change made anywhere shows at the
// next redraw:
// - ParameterCheckbox: a click toggles the parameter through the editor path (host and handler
//   told) and saves it into the global settings;
// - ParameterCheckboxGlobal: the value lives in a key of section "Settings" of the settings
//   store and the parameter mirrors it; a click reloads the key first and toggles that;
// - GUIHardwareAccerelation: parameter 108 mirroring "GPU Rendering V1" (default on), which
//   picks the drawing back end the window asks for when the editor is built. No GPU back end
//   is built, so the editor always draws with cairo; a click still toggles the key and asks
//   for a reload, and a window whose drawing surface cannot be made reports it once;
// - TooltipsParameterCheckbox: parameter 86, the tooltip bar, which re-lays the editor out.
// The settings-backed ones read their key only on the GUI thread; the parameter handler keeps
// its own reload for changes from elsewhere.

#include "WDL/IPlug/graphics/IControl.h"
#include "meter/controls/MaterialCheckboxDesign.h"

#include <string>

class SettingsStore;

class ParameterCheckbox : public IControl, public MaterialCheckboxDesign
{
public:
  ParameterCheckbox(IPlugBase* plug, const RectF& rect, int paramIdx,
                    const AnimationClock& clock = AnimationClock::Steady());

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  // Checked from 0.5 up; greyed without colour at 70 % brightness.
  void Draw(IGraphics& graphics) override;

protected:
  // The bound parameter's value, 0 without one.
  double ParamValue() const;
  // The parameter := the constrained on or off, stored; the control value follows.
  void StoreChecked(bool checked);
};

class ParameterCheckboxGlobal : public ParameterCheckbox
{
public:
  ParameterCheckboxGlobal(IPlugBase* plug, SettingsStore* store, const RectF& rect, int paramIdx,
                          const std::string& key, const AnimationClock& clock = AnimationClock::Steady());

  // The stored key (reloaded first) toggled into the store and the parameter; the host and
  // the handler are not told.
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  // The key (default off) into the parameter and the control value.
  void LoadFromSettings();

  const std::string& GetKey() const { return mKey; }

private:
  SettingsStore* mStore; // not owned
  std::string mKey;
  bool mDefault = false;
};

class GUIHardwareAccerelation : public ParameterCheckbox
{
public:
  static constexpr const char* kKey = "GPU Rendering V1";
  static constexpr const char* kReloadMessage = "Please reload the meter to initialize the new graphics backend.";
  static constexpr const char* kFailureMessage =
      "An error has occurred while initializing GPU accelerated graphics. Please reload the meter to reset the "
      "graphics to software rendering mode.";

  GUIHardwareAccerelation(SettingsStore* store, IPlugBase* plug, const RectF& rect,
                          const AnimationClock& clock = AnimationClock::Steady());

  // Toggles the stored key, reloads it and asks for a reload of the meter.
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  // The back end kind the window asks for: the GPU kind while the key is on (it falls back to
  // cairo when the window opens), cairo on an image section when off.
  void OnAttached() override;
  // A window without a drawing surface while parameter 108 is on: once per process the
  // system message box says so and the key is switched off.
  void OnSurfaceReady(bool ready) override;
  // The key (default on) into parameter 108 and the control value.
  void LoadFromSettings();

  // Failure reports shown in this process.
  static int FailureReports();

private:
  SettingsStore* mStore; // not owned
};

class TooltipsParameterCheckbox : public IControl, public MaterialCheckboxDesign
{
public:
  TooltipsParameterCheckbox(IPlugBase* plug, const RectF& rect,
                            const AnimationClock& clock = AnimationClock::Steady());

  // Toggles parameter 86, has the handler lay the editor out for it (source 0) and redraws
  // every control; the host is not told. Saved into the global settings.
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& graphics) override;
};
