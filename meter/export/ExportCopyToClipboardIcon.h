#pragma once
// The "COPY SUMMARY" button of the export page: puts the text summary of the current
// measurement on the clipboard and answers with "COPIED" and a tick while the clipboard holds
// it. GUI thread.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/KeyframeAnimation.h"
#include "meter/controls/QKnobDesignQG.h"

class ExportCreatePDF;

inline constexpr const char* kCopySummaryTooltip = "Copy a summary of current measurements to the clipboard.";

class ExportCopyToClipboardIcon : public IControl, public QKnobDesignQG
{
public:
  explicit ExportCopyToClipboardIcon(const RectF& rect, const AnimationClock& clock = AnimationClock::Steady());

  // The control whose summary is copied; nothing is copied until it is set.
  void SetExportControl(ExportCreatePDF* exportControl) { mExport = exportControl; }

  // Copies the summary; "COPIED" plays (from its start, also during a running one) only when the
  // clipboard took the text.
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void OnTick() override;
  void Draw(IGraphics& graphics) override;
  void OnAttached() override;

  // Rises to 1 in 0.9 s, holds 0.6 s and falls back in 0.6 s.
  KeyframeAnimation& Copied() { return mCopied; }
  ControlAnimation& IconHover() { return mHover; }

private:
  ExportCreatePDF* mExport = nullptr; // not owned
  ControlAnimation mHover;
  KeyframeAnimation mCopied;
};
