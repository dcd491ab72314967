#pragma once
// What the page switchers, tab rows, the histogram view switch and the A/B tabs share: their
// animation set-up and runs, the hit rule of their tab rectangles, the commit of a chosen index
// and the small shapes they draw. GUI thread only.

#include "meter/controls/ControlAnimationSteps.h"
#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/Easing.h"
#include "qgraphics/qg_types.h"

class IControl;
class IPlugBase;
struct qg_context;

namespace selection
{
constexpr int kCursorArrow = 0;
constexpr int kCursorHand = 11;
constexpr double kHoverInSeconds = 0.3;
constexpr double kHoverOutSeconds = 0.6;
constexpr const char* kFontName = "OpenSans-SemiBold";
const ColorARGB kWhite(255, 250, 250, 250);
const ColorARGB kAccentBlue(255, 101, 148, 245);

// Range 0 to 1 resting at 0, one easing both ways, the durations in seconds.
// With restAtOne it starts at 1, as after a finished forward run.
void SetUp(ControlAnimation& animation, double forwardSeconds, double backwardSeconds,
           int easing = kEaseQuintOut, bool restAtOne = false);
// Registers the animation with the owner's editor once one is reachable (settled at 1 when asked).
// The controls register when they are attached, so a control that never joins an editor leaves
// no animation behind in it.
void Register(ControlAnimation& animation, IControl* owner, bool settle = false);
// The pointer entered (hand cursor) or left (arrow) the control; nothing before it is attached.
void ShowPointer(IControl& control, bool over);
// At 0 at once: a backward run that is over before the value is read.
void SetToZero(ControlAnimation& animation);

// The entry of a list of `count` that the parameter selects now (clamped to the list).
int SelectedIndex(const IPlugBase& plug, int paramIdx, int count);
// The chosen index from the editor: constrained and stored, told to the host, then the
// plug-in's change handler with the editor as source.
void Commit(IPlugBase& plug, int paramIdx, int index);

// A tab rectangle takes the point when it was laid out (not all zero) and holds it, left and
// top edges included.
bool Hits(const RectF& rect, float x, float y);

void SetColor(qg_context& ctx, const ColorARGB& color, double alpha);
void FillDisc(qg_context& ctx, double cx, double cy, double radius);
} // namespace selection
