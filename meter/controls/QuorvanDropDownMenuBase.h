#pragma once
// The common root of a drop-down button and the one pop-up list of the editor: a control with
// the editor's shared view state, and the hook operations through which button and pop-up
// talk. Each default does nothing (or answers false); the button, the pop-up and the preset
// menu override what they take part in. GUI thread.

#include <vector>

#include "WDL/IPlug/graphics/IControl.h"
#include "meter/controls/DropDownMenuStyle.h"
#include "meter/controls/QuorvanDropDownMenuItem.h"

class QuorvanDropDownMenuBase : public IControl, public QuorvanIGraphicsGlobal
{
public:
  using IControl::IControl;

  // ---- Pop-up -> owner ----
  virtual void OnPopupOpened() {}
  virtual void OnPopupClosed() {}
  virtual void OnDrawRow(int id, const RectF& row, float openAmount) {}
  // After each item row's text (button -1) and once per row button.
  virtual void DecorateItem(int id, int rowButton, const RectF& rect) {}
  virtual void StartRowButtonHover(int id, int rowButton, const RectF& rect) {}
  virtual void EndRowButtonHover(int id, int rowButton, const RectF& rect) {}
  // True when the owner took the click on its row button.
  virtual bool OnItemButtonClick(int id, int rowButton, const RectF& rect) { return false; }
  virtual void OnRowHover(int id) {}
  virtual void OnRowUnhover(int id) {}
  virtual void OnPopupWheel(float x, float y, const MouseModifiers& mod, float delta) {}
  // The open list moved by a drag of its scroll thumb.
  virtual void OnPopupScrolled() {}
  // A move over no row while open, and the pointer leaving the pop-up.
  virtual void OnPopupHoverEnd() {}
  virtual void DrawPresetBar(const RectF& bar, float openAmount) {}
  virtual void OnPresetBarClick(float x, float y, const MouseModifiers& mod) {}
  virtual void OnPresetBarHover(float x, float y, const MouseModifiers& mod) {}
  virtual void OnPresetBarLeave() {}
  virtual void BeforeLayout(RectF& out, const RectF& button, std::vector<QuorvanDropDownMenuItem>& entries) {}
  // After every hover change, and every redraw check.
  virtual void SetHoveredRow(int row) {}
  virtual void SetPopupOpenAmount(float amount) {}

  // ---- Button -> pop-up ----
  virtual void Open(QuorvanDropDownMenuBase* owner, DropDownMenuStyle* style,
                    std::vector<QuorvanDropDownMenuItem>* entries)
  {
  }
  virtual void Close() {}
  // Button -> pop-up: select that row. Pop-up -> button: that entry was clicked; true accepts.
  virtual bool SelectId(int id) { return false; }
  virtual void ScrollToId(int id) {}
  // Whichever of button and pop-up goes first tells the other, so neither keeps a pointer to it.
  virtual void OnPopupDestroyed(QuorvanDropDownMenuBase* popup) {}
  virtual void ForgetOwner(QuorvanDropDownMenuBase* owner) {}

protected:
  // First step of every draw: the top entry of the shared view-state stack moves and scales
  // what follows about its pivot, then the drawing is clipped to the control.
  void ApplyViewState(IGraphics& graphics);
};
