#pragma once
// The editor builder's shared state and the sections of the main page. Quorvan_Meter::CreateControls
// runs the sections in creation order; creation order is drawing order (later controls on top) and
// the reverse of hit-testing order. Every section reaches the plug-in through its public API and
// stores what parameter changes and layouts act on in the editor links.

#include <initializer_list>
#include <vector>

#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "qgraphics/qg_types.h"

class IControl;
class IGraphics;
class Quorvan_Meter;
class TextDraw;
struct MeterEditorLinks;

// Label flags: the size follows the text-size setting, the text wraps inside its rect, bold font.
enum LabelFlag : unsigned
{
  kLabelPlain = 0,
  kLabelScaled = 1u << 0,
  kLabelWrapped = 1u << 1,
  kLabelBold = 1u << 2
};

// Alignments of a label.
enum LabelAlign : int
{
  kAlignLeft = 0,
  kAlignCentre = 1,
  kAlignRight = 2,
  kAlignTop = 0,
  kAlignMiddle = 1,
  kAlignBottom = 2
};

// What every section builds with. Controls attached through Add become members of the container
// opened last (Begin); a control attached while none is open belongs to no container.
class EditorBuildContext
{
public:
  EditorBuildContext(IGraphics& graphics, Quorvan_Meter& plug, MeterEditorLinks& links);

  IGraphics& graphics;
  Quorvan_Meter& plug;
  MeterEditorLinks& links;

  // Attaches the control (the editor owns it from here on) and gives it its tooltip when there is one.
  template <class Control> Control* Add(Control* control, const char* tooltip = nullptr)
  {
    Attach(control, tooltip);
    return control;
  }
  // Add with the anchors of the new member.
  template <class Control> Control* Add(Control* control, std::initializer_list<int> anchors,
                                        const char* tooltip = nullptr)
  {
    Attach(control, tooltip);
    Anchor(anchors);
    return control;
  }
  // Appends anchor codes (offset 0) to the member added last to the open container.
  void Anchor(std::initializer_list<int> codes);

  // A text label; the flags are LabelFlag bits.
  TextDraw* Label(const char* text, double size, const ColorARGB& color, const RectF& rect, int hAlign, int vAlign,
                  unsigned flags = kLabelPlain);

  // Opens a new top-level container (a tree of its own).
  LayoutContainer* BeginTree();
  // Opens a new child of parent with its anchor codes to the parent.
  LayoutContainer* Begin(LayoutContainer* parent, std::initializer_list<int> anchorsToParent);
  // Opens a new child of the open container.
  LayoutContainer* Begin(std::initializer_list<int> anchorsToParent);
  // Closes the container opened last.
  void End();
  // The container that receives new controls, or null.
  LayoutContainer* Open() const { return mOpen.empty() ? nullptr : mOpen.back(); }

private:
  void Attach(IControl* control, const char* tooltip);

  std::vector<LayoutContainer*> mOpen;
};

// The main page, in creation order. Each section opens and closes its own containers, except the
// loudness meter panel: CreateControls opens it around the meter bars and the readouts.
// Top bar, with the shared display-properties control first.
void BuildTopBar(EditorBuildContext& build);
// Bottom bar and its menu group.
void BuildBottomBar(EditorBuildContext& build);
// Peak meter panel.
void BuildPeakMeterPanel(EditorBuildContext& build);
// The five meter-bar layouts, inside the open loudness meter panel.
void BuildLoudnessMeterBars(EditorBuildContext& build);
// Readouts and measurement buttons, inside the open loudness meter panel.
void BuildLoudnessReadouts(EditorBuildContext& build);
// Distribution panel with its three histogram groups.
void BuildDistributionPanel(EditorBuildContext& build);
// Graph panel with its three graph groups.
void BuildGraphPanel(EditorBuildContext& build);
// The button that hides both bars, in the root container, after the graph panel.
void BuildBarToggle(EditorBuildContext& build);
// The export window at the right edge with its four pages, hidden until parameter 25 opens it.
void BuildExportWindow(EditorBuildContext& build);
