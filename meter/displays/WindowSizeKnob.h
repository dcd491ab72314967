#pragma once
// The knob of the graph window: a time span chosen from the span list (parameter 3) by drag and
// wheel, or typed freely as a custom span in seconds (parameter 209), which overrides the list
// until the knob is turned again. Changing the span keeps the linked display's scroll position
// in proportion. GUI thread only.

#include <optional>
#include <string>

#include "meter/controls/QKnobBase.h"
#include "meter/controls/QKnobDesignQG.h"

class DisplayProperties;

class WindowSizeKnob : public QKnobBase, public QKnobDesignQG
{
public:
  static constexpr int kTextEntryLength = 16;
  static constexpr const char* kEntryCharacters = "0123456789hmsHMS: ";

  // The builder gives gearing 16.
  WindowSizeKnob(IPlugBase* plug, DisplayProperties* display, const RectF& rect, double gearing);

  void OnMouseOver(float x, float y, const MouseModifiers& mod) override { HoverIn(this); }
  void OnMouseOut() override { HoverOut(this); }
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseUp(float x, float y, const MouseModifiers& mod) override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod) override;
  void OnMouseDblClick(float x, float y, const MouseModifiers& mod) override;
  void OnMouseWheel(float x, float y, const MouseModifiers& mod, float deltaNotches) override;
  void OnTextEntryDone(const char* text) override;
  void Draw(IGraphics& graphics) override;

  // The current span in hundredths of a second.
  int CurrentSpan() const;
  // The text shown for the span, and the one a typed entry starts with ("10s" for "10 sec").
  std::string SpanText() const;
  std::string EntryText() const;
  // Back from a custom span to the list: the first index whose span is at least the custom one,
  // or the one below it towards lower. Nothing without a custom span.
  void LeaveCustomSpan(bool towardsLower);
  // Scales a scrolled-back view (negative offset) by the span change since the handler began.
  void KeepScrollPosition();

  // A typed span in seconds: "h:m:s", "m:s", units ("1h 15m 53s") or plain minutes; the sum is
  // 64-bit and held at the custom span's maximum. Empty for text that cannot be read.
  static std::optional<long long> ParseSpanSeconds(const std::string& text);

private:
  IParam* SpanIndexParam() const;
  IParam* CustomSpanParam() const;
  void RecordSpan() { mPreviousSpan = CurrentSpan(); }

  DisplayProperties* mDisplay;
  int mPreviousSpan = 0;
};
