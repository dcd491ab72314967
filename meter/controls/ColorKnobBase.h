#pragma once
// The colour-zone bar of the loudness and the dynamics graphs: six zones in rising order, each
// with a threshold parameter and an enable parameter, drawn as bands of a rounded bar whose
// borders are handles the user drags. Every threshold stays between those of the nearest
// enabled zones below and above. ColorThreshKnob is the knob beside the bar that shows and edits
// one zone's threshold. GUI thread.

#include <array>
#include <string>

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "meter/controls/QKnobBase.h"
#include "meter/controls/QKnobDesignQG.h"

class IPlugBase;

// A zone colour as the graphs fill it: shifted by the fill contrast (Param::GraphFillContrast)
// and scaled by the fill saturation (Param::GraphFillSaturation).
ColorARGB ZoneFillColor(const ColorARGB& color, IPlugBase* plug);

class ColorKnobBase : public IControl
{
public:
  static constexpr int kZoneCount = 6;
  static constexpr int kColorCount = kZoneCount + 1;
  static constexpr double kBarScale = 0.95;
  static constexpr double kBarInset = 0.025;
  static constexpr double kHitMargin = 0.015;
  static constexpr float kHandleBaseWidth = 2.f;
  static constexpr double kHandleHoverWidth = 4.0;
  // Neighbour limits, as positions, where there is no enabled neighbour.
  static constexpr double kNoLowerNeighbour = -1.0;
  static constexpr double kNoUpperNeighbour = 2.0;

  struct Zone
  {
    bool enabled = false;
    // The threshold as shown, clamped between its limits.
    double threshold = 0.0;
    // From the thresholds of the nearest enabled zones below and above (the ends of the
    // threshold parameters' range where there is none).
    double lowerLimit = 0.0;
    double upperLimit = 0.0;
  };

  struct Setup
  {
    std::array<int, kZoneCount> thresholdParams;
    std::array<int, kZoneCount> enableParams;
    int rangeParam = -1;
    int offsetParam = -1; // -1: none
    bool topAnchored = false;
    bool smoothGradient = false;
    std::array<ColorARGB, kColorCount> colors;
  };

  ColorKnobBase(IPlugBase* plug, const RectF& rect, const Setup& setup,
                const AnimationClock& clock = AnimationClock::Steady());

  // Reads the range and offset and computes the six positions from the threshold parameters.
  void RefreshPositions();
  // Stores the value, limited to the positions' values and constrained, into the parameter;
  // with save, into the global settings as well.
  void SetThresholdParam(int paramIdx, double value, double lowerPosition, double upperPosition, bool save);
  // Every enabled zone's threshold clamped, in rising order, between its neighbours and stored
  // (not saved), so that the graphs and presets agree with the bar.
  void SyncZonesFromParams();
  void ClampThresholdToNeighbours(int paramIdx);
  // The neighbour limits of a zone as positions, from the enable parameters.
  void NeighbourLimits(int zone, double& lowerPosition, double& upperPosition) const;
  // The zone whose handle the share x' of the height (0 bottom) points at, -1 none; sets the
  // cursor and the handles' animations.
  int HitTestZone(double share);
  // The share of the height from the bottom for a pointer y.
  double ShareAt(float y) const;

  // Every zone threshold back to its parameter's default through the editor path (stored, the
  // host told, the change handled, handed to the global settings, which keep only what belongs
  // there); thresholds already at their defaults are left alone. The zones' switches and
  // colours are not touched.
  void ResetThresholdsToDefaults();

  const Setup& GetSetup() const { return mSetup; }
  const Zone& GetZone(int index) const { return mZones[static_cast<std::size_t>(index)]; }
  double GetPosition(int index) const { return mPositions[static_cast<std::size_t>(index)]; }
  int GetSelectedZone() const { return mSelectedZone; }
  bool IsFineMode() const { return mFineMode; }
  ControlAnimation& HandleAnimation(int zone) { return mHandleAnimations[static_cast<std::size_t>(zone)]; }
  // A position's height share on the bar, from its bottom.
  static double BarShare(double position) { return kBarScale * position + kBarInset; }

  void OnAttached() override;
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseUp(float x, float y, const MouseModifiers& mod) override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod) override;
  void OnMouseDblClick(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& graphics) override;

private:
  bool ParamOn(int paramIdx) const;
  double ParamValue(int paramIdx) const;
  // The value of a position on the bar.
  double ValueAt(double position) const;
  void UpdateZoneView();
  void SetCursor(int kind);
  void DrawZoneHandle(qg_context& ctx, const RectF& bar, double y, double thickness) const;
  double HandleHalfWidth(const RectF& bar, double y) const;

  Setup mSetup;
  double mRange = 30.0;
  double mOffset = 0.0;
  std::array<double, kZoneCount> mPositions{};
  std::array<double, kZoneCount> mDragStartPositions{};
  std::array<bool, kZoneCount> mZoneShown{true, true, true, true, true, true};
  std::array<Zone, kZoneCount> mZones{};
  double mDragStartShare = 0.0;
  int mSelectedZone = -1;
  std::array<ControlAnimation, kZoneCount> mHandleAnimations;
  bool mFineMode = false;
  ControlAnimation mThemeAnimation;
  ControlAnimation mGreyAnimation;
};

// The dynamics (PLR) zones gray, red, orange, yellow, green, blue (and purple above).
class PLRColorKnob : public ColorKnobBase
{
public:
  PLRColorKnob(IPlugBase* plug, const RectF& rect, const AnimationClock& clock = AnimationClock::Steady());
};

// The loudness zones gray, purple, blue, green, yellow, orange (and red above), on a bar that
// shows the range below the scale offset.
class LoudnessColorKnob : public ColorKnobBase
{
public:
  LoudnessColorKnob(IPlugBase* plug, const RectF& rect, const AnimationClock& clock = AnimationClock::Steady());
};

// The knob of one zone: its name and threshold in the zone's colour; edits keep the threshold
// between the enabled neighbours on its bar. A zone switched off, or locked by a lock parameter,
// takes no press and fades towards the bottom zone's grey.
class ColorThreshKnob : public QKnobBase, public QKnobDesignQG
{
public:
  // thresholdParam -1: the top zone, which has no threshold and only shows its name.
  ColorThreshKnob(IPlugBase* plug, ColorKnobBase* owner, const RectF& rect, const ColorARGB& labelColor,
                  const std::string& name, int thresholdParam, int enableParam, int lockParam, double gearing,
                  bool relativeText, const AnimationClock& clock = AnimationClock::Steady());

  void OnAttached() override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override { HoverIn(this); }
  void OnMouseOut() override { HoverOut(this); }
  bool IsHit(float x, float y) override;
  void SetDirty(bool pushParamToPlug) override;
  void Draw(IGraphics& graphics) override;

  // The value text for the parameter's current value ("" without a parameter).
  std::string ValueText() const;
  // The colour of name and box now: the zone colour faded towards grey while switched off or
  // locked.
  ColorARGB CurrentColor() const;

private:
  void UpdateStates();

  int mLockParam;
  int mEnableParam;
  bool mDisabled = false;
  bool mLocked = false;
  ColorKnobBase* mOwnerBar;
  ColorARGB mLabelColor;
  std::string mValueText;
  std::string mName;
  ControlAnimation mDisabledFade;
  ControlAnimation mLockFade;
};
