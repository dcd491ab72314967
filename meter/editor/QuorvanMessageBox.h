#pragma once
// The editor's messages and questions as a modal box drawn inside the editor. Any thread may
// post (IControl::ShowMessage); the GUI tick takes one posted message over per tick and shows
// them one at a time, each until one of its buttons is clicked. Every posted message gets
// exactly one answer: the clicked button's, or CANCEL when a newer copy of it replaced it.
// Messages still queued when the editor goes are dropped unanswered (their callers may be gone).

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "meter/controls/QKnobDesignQG.h"
#include "qgraphics/qgraphics_text.h"

#include <array>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// The answers the box gives, the numbers of the system message box's answers.
enum EMsgBoxResult : int
{
  kMsgBoxOk = 1,
  kMsgBoxCancel = 2,
  kMsgBoxRetry = 4,
  kMsgBoxYes = 6,
  kMsgBoxNo = 7,
};

class QuorvanMessageBox : public IControl, public QuorvanIGraphicsGlobal
{
public:
  struct Button
  {
    RectF hit; // all zero until the box was drawn
    int result = kMsgBoxOk;
    std::string label;
    bool primary = false;
  };

  struct Message
  {
    bool answered = false;
    std::string title; // upper case
    std::string text;
    int kind = 0;
    MessageBoxCallback callback;
    std::vector<Button> buttons;

    // Same answered flag, title, text and kind (callbacks and buttons are not compared).
    bool SameAs(const Message& other) const;
  };

  static constexpr int kMaxButtons = 3;
  static constexpr double kOpenSeconds = 0.3;
  static constexpr double kCloseSeconds = 0.6;
  static constexpr double kCloseToNextSeconds = 0.15;

  explicit QuorvanMessageBox(const RectF& rect, const AnimationClock& clock = AnimationClock::Steady());
  ~QuorvanMessageBox() override;

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void OnTick() override;
  void Hide(bool hidden) override;
  void Draw(IGraphics& graphics) override;
  void OnAttached() override;
  void ShowMessage(const char* title, const char* text, int kind, MessageBoxCallback callback) override;

  // The buttons of a kind, left to right. Kinds outside the table get a single "OK".
  static std::vector<Button> ButtonsOfKind(int kind);

  // For tests and the editor: the message on screen (null when none) and the box of the last draw.
  const Message* FrontMessage() const { return mDisplay.empty() ? nullptr : &mDisplay.front(); }
  size_t WaitingCount() const { return mDisplay.size(); }
  const RectF& GetBoxRect() const { return mBox; }
  ControlAnimation& OpenAmount() { return mOpen; }

private:
  void SetShown(bool shown);
  void LayOut(qg_context& ctx, Message& message);
  void HoverButtons(int hovered);

  std::mutex mIncomingMutex;
  std::deque<Message> mIncoming; // under the mutex
  std::deque<Message> mDisplay;  // GUI thread; the front is on screen
  std::array<QKnobDesignQG, kMaxButtons> mDesigns;
  RectF mBox;
  RectF mTitleBlock;
  RectF mTextBlock;
  float mShadowSize = 40.f;
  ControlAnimation mOpen;
  qgraphics_text mTitleText;
  qgraphics_text mBodyText;
};
