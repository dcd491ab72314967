#pragma once
// The look of an editable text field: a small pencil at the right end that tilts while the
// pointer is over the field, and a faint highlight box. Not a control: the field embeds it,
// calls Init from its constructor, DrawEditIndicator from its Draw, runs the animations from
// its mouse handlers and opens the typing with BeginTextEntry; the editor's text entry hands
// the committed text to the field's OnTextEntryDone. GUI thread only.

#include <string>

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "qgraphics/qg_types.h"

struct qg_context;
class IControl;
class IPlugBase;

class TextEditBase
{
public:
  static constexpr double kPencilRestAngle = 0.3926; // radians
  static constexpr double kPencilHoverAngle = 0.589;
  static constexpr double kHighlightOpacity = 0.1;

  // Sets the three animations up and registers them with the plug-in's editor for the owner.
  void Init(IPlugBase* plug, IControl* owner);
  // The pencil at the right end of rect and the highlight box, widened by `widen` on both sides.
  void DrawEditIndicator(qg_context& ctx, const RectF& rect, float widen);
  // Opens the editor's text entry over rect with the field's style at this size, the owner's
  // length limit and the text; the owner is marked dirty.
  void BeginTextEntry(float fontSize, const RectF& rect, const std::string& text);

  // The pencil's angle; run by the field with the hover highlight.
  ControlAnimation& PencilAnimation() { return mPencil; }
  ControlAnimation& HoverHighlight() { return mHoverHighlight; }
  // Forward on a press (it jumps to full), backward on the commit: keeps the highlight while typing.
  ControlAnimation& EditingHighlight() { return mEditingHighlight; }

private:
  ControlAnimation mPencil;
  ControlAnimation mHoverHighlight;
  ControlAnimation mEditingHighlight;
  IControl* mOwner = nullptr; // not owned
};
