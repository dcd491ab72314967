#include "meter/editor/builder/MainPageSections.h"

#include "engine/LoudnessMeter.h"
#include "meter/Quorvan_Meter.h"
#include "meter/displays/MeterBars.h"
#include "meter/displays/MeterScaleDecorations.h"
#include "meter/displays/PeakMeterBars.h"
#include "meter/displays/TextLabels.h"
#include "meter/editor/EditorDecorations.h"
#include "meter/editor/InformationPanels.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/editor/QuorvanWindows.h"

#include <array>
#include <cstddef>
#include <initializer_list>

namespace
{
const ColorARGB kWhite(255, 250, 250, 250);
constexpr double kLetterSize = 9.0;
constexpr double kUnitSize = 15.0;
constexpr float kTriangleSize = 14.f;

// What one row of a meter-bar layout creates.
enum class Piece
{
  kMomentaryBar,
  kShortTermBar,
  kDynamicsBar,
  kScaleText,
  kScaleLines,
  kTriangle,
  kRangeBand,
  kLetter, // "M", "D" or "S" above the bottom of the bar it names
  kUnit,   // the unit text under the meters
};

struct PieceRow
{
  Piece piece;
  RectF rect;
  const char* letter = nullptr;
};

struct MeterBarLayout
{
  std::initializer_list<int> anchorsToPanel;
  bool startsHidden;
  std::initializer_list<PieceRow> rows;
};

// The five layouts that parameter 89 chooses from, each in creation order.
const MeterBarLayout kLayouts[] = {
    // 0: "M, S (TRIANGLE)"
    {{kAnchorBottom},
     false,
     {{Piece::kMomentaryBar, {410, 60, 435, 465}},
      {Piece::kScaleText, {360, 50, 385, 475}},
      {Piece::kScaleLines, {390, 60, 400, 465}},
      {Piece::kScaleLines, {445, 60, 455, 465}},
      {Piece::kTriangle, {460, 55, 475, 470}},
      {Piece::kRangeBand, {400, 60, 445, 465}},
      {Piece::kLetter, {410, 60, 435, 480}, "M"},
      {Piece::kUnit, {365, 480, 480, 510}}}},
    // 1: "M, D, S"; the builder hides it, the refresh then shows the chosen layout.
    {{kAnchorMoveWithLeft, kAnchorBottom},
     true,
     {{Piece::kMomentaryBar, {410, 60, 420, 465}},
      {Piece::kShortTermBar, {440, 60, 450, 465}},
      {Piece::kDynamicsBar, {420, 60, 440, 465}},
      {Piece::kScaleText, {360, 50, 385, 475}},
      {Piece::kScaleLines, {390, 60, 400, 465}},
      {Piece::kScaleLines, {460, 60, 470, 465}},
      {Piece::kRangeBand, {400, 60, 460, 465}},
      {Piece::kUnit, {390, 480, 470, 510}},
      {Piece::kLetter, {410, 60, 420, 480}, "M"},
      {Piece::kLetter, {425, 60, 435, 480}, "D"},
      {Piece::kLetter, {440, 60, 450, 480}, "S"}}},
    // 2: "M, S"
    {{kAnchorBottom},
     false,
     {{Piece::kMomentaryBar, {410, 60, 425, 465}},
      {Piece::kShortTermBar, {435, 60, 450, 465}},
      {Piece::kScaleText, {360, 50, 385, 475}},
      {Piece::kScaleLines, {390, 60, 400, 465}},
      {Piece::kScaleLines, {460, 60, 470, 465}},
      {Piece::kRangeBand, {400, 60, 460, 465}},
      {Piece::kLetter, {410, 60, 425, 480}, "M"},
      {Piece::kLetter, {435, 60, 450, 480}, "S"},
      {Piece::kUnit, {375, 480, 485, 510}}}},
    // 3: "MOMENTARY"
    {{kAnchorBottom},
     false,
     {{Piece::kMomentaryBar, {410, 60, 435, 465}},
      {Piece::kScaleText, {360, 50, 385, 475}},
      {Piece::kScaleLines, {390, 60, 400, 465}},
      {Piece::kScaleLines, {445, 60, 455, 465}},
      {Piece::kRangeBand, {400, 60, 445, 465}},
      {Piece::kLetter, {410, 60, 435, 480}, "M"},
      {Piece::kUnit, {365, 480, 480, 510}}}},
    // 4: "SHORT TERM"
    {{kAnchorBottom},
     false,
     {{Piece::kShortTermBar, {410, 60, 435, 465}},
      {Piece::kScaleText, {360, 50, 385, 475}},
      {Piece::kScaleLines, {390, 60, 400, 465}},
      {Piece::kScaleLines, {445, 60, 455, 465}},
      {Piece::kRangeBand, {400, 60, 445, 465}},
      {Piece::kLetter, {410, 60, 435, 480}, "S"},
      {Piece::kUnit, {365, 480, 480, 510}}}},
};

// Every piece keeps its top and grows downwards with the panel; the unit text moves down with
// the panel's bottom edge.
void AddPiece(EditorBuildContext& build, const PieceRow& row)
{
  Quorvan_Meter* plug = &build.plug;
  const LoudnessMeter& engine = build.plug.GetEngine();
  const RectF& r = row.rect;
  switch (row.piece)
  {
  case Piece::kMomentaryBar:
    build.Add(new LoudnessMeterBar(plug, engine, r, kReadoutMomentaryLufs), {kAnchorBottom},
              "This meter displays the momentary loudness.");
    break;
  case Piece::kShortTermBar:
    build.Add(new LoudnessMeterBar(plug, engine, r, kReadoutShortTermLufs), {kAnchorBottom},
              "This meter displays the short-term loudness.");
    break;
  case Piece::kDynamicsBar:
    build.Add(new DynamicRangeMeter(engine, plug, r), {kAnchorBottom}, "This meter displays the dynamic range.");
    break;
  case Piece::kScaleText:
    build.Add(new MeterText(plug, r), {kAnchorBottom});
    break;
  case Piece::kScaleLines:
    build.Add(new MeterLines(plug, r), {kAnchorBottom});
    break;
  case Piece::kTriangle:
    build.Add(new MeterTriangle(plug, engine, r, kTriangleSize), {kAnchorBottom},
              "The triangle on this meter indicates the short-term loudness.");
    break;
  case Piece::kRangeBand:
    build.Add(new LraMeter(engine, plug, r), {kAnchorBottom});
    break;
  case Piece::kLetter:
    build.Label(row.letter, kLetterSize, kWhite, r, kAlignCentre, kAlignBottom);
    build.Anchor({kAnchorBottom});
    break;
  case Piece::kUnit:
    build.Add(new TextDrawBelowMeter(plug, kUnitSize, kWhite, r), {kAnchorMoveWithBottom});
    break;
  }
}
} // namespace

// The panel's width is the panel layout's: the background window and the bars stretch with it
// and the divider stays on its right edge.
void BuildPeakMeterPanel(EditorBuildContext& build)
{
  MeterEditorLinks& links = build.links;
  links.peakPanel = build.Begin(links.root, {kAnchorMoveWithTop, kAnchorBottom});
  build.Add(new QuorvanTransparentWindow(RectF(0.f, 50.f, 340.f, 555.f)), {kAnchorRight, kAnchorBottom});
  build.Add(new DrawRect(RectF(338.f, 50.f, 340.f, 555.f), kWhite.WithOpacity(0.15f), 0.0, false, 1.f),
            {kAnchorMoveWithRight, kAnchorBottom});
  links.peakMeterBars = build.Add(new QuorvanPeakMeterBars(&build.plug, build.plug.GetEngine(),
                                                           RectF(10.f, 50.f, 330.f, 545.f), AnimationClock::Steady(),
                                                           &build.plug.GetEditorEffects()),
                                  {kAnchorRight, kAnchorBottom}, "The peak meter bar per channel is displayed here.");
  build.End();
}

// Inside the open loudness meter panel: its background window and the tint of a running
// re-measurement, then the five layouts, each in a container of its own; the readouts follow.
void BuildLoudnessMeterBars(EditorBuildContext& build)
{
  LayoutContainer* panel = build.Open();
  const RectF panelArea(340.f, 50.f, 660.f, 555.f);
  build.Add(new QuorvanTransparentWindow(panelArea), {kAnchorBottom});
  build.Add(new RecalculateReadoutsBackground(panelArea), {kAnchorBottom},
            "The background color will indicate that the recalculate function is active and all readouts are frozen.");
  for (std::size_t i = 0; i < std::size(kLayouts); ++i)
  {
    const MeterBarLayout& layout = kLayouts[i];
    LayoutContainer* group = build.Begin(panel, layout.anchorsToPanel);
    for (const PieceRow& row : layout.rows)
      AddPiece(build, row);
    build.End();
    if (layout.startsHidden)
      group->Hide();
    build.links.meterBarGroups[i] = group;
  }
}
