#pragma once
// The transparent overlay on the graph area: "PAUSED" while the measurement is paused (hovered:
// "RESUME" on a box, whose click resumes), and in the plug-ins a notice with DISMISS and SWITCH
// while audio keeps arriving with the host stopped outside CONTINUOUS mode. It takes the mouse
// only on its visible buttons and hides itself while neither part shows. GUI thread only; the
// detector's flag is the one thing it shares with the audio thread.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "engine/LoudnessPrimitives.h"
#include "meter/controls/QKnobDesignQG.h"
#include "qgraphics/qgraphics_text.h"

#include <array>
#include <cstdint>

class DisplayProperties;
class IncomingAudioDetector;

class PausedMeasurementsDraw : public IControl
{
public:
  static constexpr double kEnvelopeRateHz = 60.0;
  static constexpr double kAttackMs = 12000.0;
  static constexpr double kReleaseMs = 5000.0;
  static constexpr int32_t kEnvelopeMode = 1;
  static constexpr double kFadeSeconds = 0.3;
  static constexpr int kCursorHand = 11;
  static constexpr const char* kNoticeText = "Incoming audio detected while a host playback is paused.\n"
                                             "Switch to \"CONTINUOUS\" histogram mode for continuous measurements.";

  // The detector is the plug-in's and outlives the overlay; the display properties are only kept.
  PausedMeasurementsDraw(IPlugBase* plug, const RectF& rect, DisplayProperties* display,
                         IncomingAudioDetector& detector, const AnimationClock& clock = AnimationClock::Steady());

  // The histogram mode changed: the notice starts from nothing (envelope and incoming audio 0).
  void RetimeEnvelope();
  const PeakEnvelope& Envelope() const { return mEnvelope; }

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  bool IsHit(float x, float y) override;
  void OnTick() override;
  // Keeps the layout's request; whether the overlay is hidden is decided at every tick.
  void Hide(bool hide) override;
  void Draw(IGraphics& graphics) override;
  void OnAttached() override;

  // "PAUSED", the notice, and the cross-fade into "RESUME".
  ControlAnimation& PausedFade() { return mPausedFade; }
  ControlAnimation& NoticeFade() { return mNoticeFade; }
  ControlAnimation& HoverFade() { return mHoverFade; }
  // Hit areas of the last draw (empty until their part was drawn).
  const RectF& ResumeRect() const { return mResumeRect; }
  const RectF& DismissRect() const { return mDismissRect; }
  const RectF& SwitchRect() const { return mSwitchRect; }
  DisplayProperties* Display() const { return mDisplay; }

private:
  enum Part : int { kResumeBox, kDismissBox, kSwitchBox };
  void RegisterAnimations();
  IGraphics* Editor() const;
  bool PausedShown() { return mPausedFade.GetValue() > 0.001; }
  bool NoticeShown() { return mNoticeFade.GetValue() > 0.001; }
  // The design under (x, y) among the shown parts, or -1.
  int PartAt(float x, float y);
  void DrawLabel(qg_context& ctx, const char* text, const RectF& rect, double alpha);
  void DrawButton(qg_context& ctx, Part part, const RectF& rect, const ColorARGB& fill, double opacity);
  // Parameter 208 on from the editor: the notice stays away for good.
  void DismissForGood();

  IncomingAudioDetector& mDetector;
  DisplayProperties* mDisplay;
  std::array<QKnobDesignQG, 3> mDesigns;
  std::array<bool, 3> mDesignHoverRegistered{};
  RectF mResumeRect, mDismissRect, mSwitchRect;
  bool mHideRequest = false;
  ControlAnimation mPausedFade;
  ControlAnimation mNoticeFade;
  ControlAnimation mHoverFade;
  PeakEnvelope mEnvelope;
  qgraphics_text mText;
};
