#pragma once
// The editor's passive decoration: the title in the top bar, the top and bottom bar backgrounds
// that follow the theme, and the shape controls (filled and rounded rectangles, the focus row of
// the readouts panel, separator lines, group backgrounds). None takes the mouse or a parameter.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "qgraphics/qgraphics_text.h"

class IPlugBase;

// "QUORVAN METER 2", or "QM 2" when the rect leaves less than 300 units on each side.
class TitleDraw : public IControl
{
public:
  static constexpr int kSideMargin = 300;
  TitleDraw(IPlugBase* plug, const RectF& rect);
  ~TitleDraw() override;
  void Draw(IGraphics& graphics) override;
  // The pieces of the last draw, for tests.
  const std::string& MakerPiece() const { return mMakerPiece; }
  const std::string& ProductPiece() const { return mProductPiece; }

private:
  qgraphics_text mProduct;
  qgraphics_text mMaker;
  std::string mMakerPiece;
  std::string mProductPiece;
};

// The top and bottom bar backgrounds: light grey, fading to dark grey in 0.6 s with the theme.
class ThemedBarBackground : public IControl
{
public:
  static constexpr double kFadeSeconds = 0.6;
  ~ThemedBarBackground() override;
  void Draw(IGraphics& graphics) override;
  ControlAnimation& Theme() { return mTheme; }

protected:
  ThemedBarBackground(IPlugBase* plug, const RectF& rect, double radius, bool isolated,
                      const AnimationClock& clock);

private:
  double mRadius = 0.0;
  bool mIsolated = false; // drawn in its own state: antialiasing off, clip reset
  ControlAnimation mTheme;
  bool mFirstDrawDone = false;
};

class TopRoundedRect : public ThemedBarBackground
{
public:
  TopRoundedRect(IPlugBase* plug, const RectF& rect, double radius,
                 const AnimationClock& clock = AnimationClock::Steady());
};

class BottomRoundedRect : public ThemedBarBackground
{
public:
  BottomRoundedRect(IPlugBase* plug, const RectF& rect, double radius,
                    const AnimationClock& clock = AnimationClock::Steady());
};

// Fills its rect (rounded when the radius is not 0). The fill flag and the width are kept for
// the builder's calls; the control always fills.
class DrawRect : public IControl
{
public:
  DrawRect(const RectF& rect, const ColorARGB& color, double radius, bool fill, float width);
  ~DrawRect() override;
  void Draw(IGraphics& graphics) override;

private:
  ColorARGB mColor;
  double mRadius = 0.0;
};

// A rounded panel that first paints its four corners in the editor background, so it sits
// cleanly on whatever lies beneath.
class RoundedRect : public IControl
{
public:
  RoundedRect(const RectF& rect, const ColorARGB& color, double radius);
  ~RoundedRect() override;
  void Draw(IGraphics& graphics) override;

private:
  ColorARGB mColor;
  double mRadius = 0.0;
};

// Highlights the row of the focus readout (parameter 57: 1 to 5; 0 none) among five equal rows.
class FocusRect : public IControl
{
public:
  static constexpr int kFocusParam = 57;
  static constexpr int kRows = 5;
  FocusRect(IPlugBase* plug, const RectF& rect, const ColorARGB& color, double radius);
  ~FocusRect() override;
  void Draw(IGraphics& graphics) override;
  // The row drawn for the parameter's value: -1 for none. Values beyond the five rows show none.
  static int RowOf(double value);

private:
  ColorARGB mColor;
  double mRadius = 0.0;
};

// A faint two-unit line along the top of its rect.
class Separator : public IControl
{
public:
  Separator(IPlugBase* plug, const RectF& rect);
  void Draw(IGraphics& graphics) override;
};

// A dark translucent rounded panel with a faint outline behind a group of controls.
class GroupBackground : public IControl
{
public:
  GroupBackground(IPlugBase* plug, const RectF& rect);
  void Draw(IGraphics& graphics) override;
};
