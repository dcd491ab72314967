#pragma once
// The time axis of the graphs: one label for every multiple of a label step across the visible
// window, written as elapsed time (counted back from the live edge, or from the history start
// when parameter 85 inverts the count), as a time code of the history position, or as a time of
// day. TimelineDraw computes and draws the labels for any control that has a time axis;
// LoggerText is the row of labels under the big graphs. GUI thread only.

#include "WDL/IPlug/graphics/IControl.h"
#include "engine/MeasurementMode.h"

#include <cstdint>
#include <string>
#include <vector>

class DisplayProperties;
class IGraphics;
class IPlugBase;
class TransportTracker;

struct TimelineLabel
{
  float x = 0.f; // where the text starts; it runs to the right
  std::string text;
};

class TimelineDraw
{
public:
  static constexpr float kTextSize = 14.f;

  enum class Form : int
  {
    Elapsed,
    ElapsedInverted,
    TimeCode,
    TimeOfDay,
  };

  TimelineDraw(DisplayProperties& display, const TransportTracker& transport, IPlugBase* plug);
  virtual ~TimelineDraw() = default;

  // The label step in seconds for a window of that many 100 Hz positions.
  static int StepSecondsForWindow(int64_t windowSteps);
  // Refreshes the window length of the display properties (parameters 3 and 209) and returns
  // its label step.
  int LabelStepSeconds();

  // The form of a mode: ELAPSED and CONTINUOUS count elapsed time (inverted with parameter 85
  // on), TIME CODE the history position, SYSTEM TIME the time of day.
  static Form FormOf(MeasurementMode mode, bool inverted);
  // The form of the current mode and parameter 85.
  Form CurrentForm() const;
  // The form's reference in positions: where the labels' count starts, relative to the right edge.
  int64_t Reference(Form form) const;

  // The text of a label whose value is v seconds.
  static std::string LabelText(Form form, int64_t v);
  // The text of a graph position of that many seconds (the hover boxes' too): a clock time in
  // TIME CODE and SYSTEM TIME, a duration in the other modes.
  static std::string PositionText(MeasurementMode mode, int64_t seconds);

  // The labels of a window of windowSteps positions drawn between left and right: the first at
  // the reference's remainder from the right edge, then one every step leftwards, down to one
  // label left of the control. Nothing for an empty window or width.
  static void PlaceLabels(Form form, int64_t reference, int stepSeconds, double windowSteps, float left,
                          float right, std::vector<TimelineLabel>& out);
  // The labels for the current view.
  void ComputeLabels(float left, float right, std::vector<TimelineLabel>& out);
  // Draws them in rect (clipped to it), at 14 x the text-size factor of parameter 70.
  void DrawTimeline(IGraphics& graphics, const RectF& rect);

protected:
  DisplayProperties& mDisplay;
  const TransportTracker& mTransport;
  IPlugBase* mTimelinePlug;
  std::vector<TimelineLabel> mLabels; // reused by every draw
};

class LoggerText : public IControl, public TimelineDraw
{
public:
  LoggerText(DisplayProperties& display, const TransportTracker& transport, IPlugBase* plug, const RectF& rect);

  // Redrawn with the graphs.
  bool IsDirty() override;
  void Draw(IGraphics& graphics) override;
};
