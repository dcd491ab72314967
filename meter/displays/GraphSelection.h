#pragma once
// The range selected on the time graphs for re-measurement, shared by every graph: a Ctrl-drag
// (or a drag with both buttons) maps the pointer onto the positions of the graph that drew last
// and stores them, quietly, in Param::SelectionStart and Param::SelectionEnd (100 Hz history
// positions, both -1 without a selection). The selection indicator hands them to the engine.
// GUI thread only; the parameters are whole atomic values.

#include "qgraphics/qg_types.h"

class IPlugBase;
class LoudnessMeter;

class GraphSelection
{
public:
  // The builder's graphs store these; either may stay null (nothing is then written).
  void SetEngine(LoudnessMeter* engine) { mEngine = engine; }
  void SetPlug(IPlugBase* plug) { mPlug = plug; }
  LoudnessMeter* Engine() const { return mEngine; }
  IPlugBase* Plug() const { return mPlug; }

  // What the graph that drew last shows: its data area, first visible position, visible count
  // (with the alignment remainder) and the common history length published with them.
  void SetView(const RectF& area, int firstPosition, int count, int publishedLength);
  const RectF& Area() const { return mArea; }
  int FirstPosition() const { return mFirst; }
  int Count() const { return mCount; }

  // A selection drag starts at x; remembers whether tracking was on (the graph turns it off).
  void BeginDrag(float x, bool trackingOn);
  // The drag reached x: the positions under the anchor and x, clamped to the history.
  void SetFromPointer(float x);
  // The drag ended: a click (3 px or less) or an empty range clears, a kept range keeps
  // tracking off.
  void FinishDrag();
  // Both parameters back to -1 and the engine's stored pair too (after a running pass stopped).
  void Clear();
  // Tracking was on when the drag began and no kept selection has turned that off since.
  bool TrackingWasOn() const { return mTrackingWasOn; }

  // The selected range drawn over `area`; the zero rect without one.
  RectF SelectionRect(const RectF& area, int firstPosition, int count) const;
  // The range between two positions (either order) over `area` showing `count` positions from
  // `firstPosition`; the zero rect for no positions or equal ends.
  static RectF SelectionRect(const RectF& area, int firstPosition, int count, int start, int end);
  // A selection exists (either parameter at 0 or above).
  bool Exists() const;
  int Start() const;
  int End() const;

  float AnchorX() const { return mAnchorX; }
  float CurrentX() const { return mCurrentX; }

private:
  double Param(int index) const;
  void StoreQuietly(int index, double value);
  void StorePair(double first, double last);
  // Waits for a running pass, then sets the engine's pair to -1 unless it already is.
  void ClearEnginePair();

  LoudnessMeter* mEngine = nullptr;
  IPlugBase* mPlug = nullptr;
  RectF mArea;
  float mAnchorX = 0.f;
  float mCurrentX = 0.f;
  int mFirst = 0;
  int mCount = 0;
  int mPublishedLength = 0;
  bool mTrackingWasOn = false;
};
