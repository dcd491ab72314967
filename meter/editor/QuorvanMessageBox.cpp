/*
 * Shows queued messages one at a time as an animated modal box. Posting only appends to a queue
 * under a mutex; the GUI tick moves messages into the display queue, whose front is drawn. Drawing
 * lays the box out and stores the button rectangles that the mouse handlers test, so a message
 * cannot be answered before its first draw. A click marks the front message answered and calls its
 * callback, but the message stays in the queue until the closing animation has run down; the tick
 * then removes it and the next one opens.
 */
#include "meter/editor/QuorvanMessageBox.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qgraphics_shadow.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr const char* kTitleFont = "OpenSans-ExtraBold";
constexpr const char* kBodyFont = "OpenSans-SemiBold";
constexpr double kTitleSize = 22.0;
constexpr double kBodySize = 15.0;
constexpr float kTextAreaInset = 60.f;
constexpr float kMaxTextAreaWidth = 600.f;
// A cell's width, margins included: LayOut takes 5 off each side for the hit rectangle and Draw 5
// more for the face, so 160 shows as 140.
constexpr float kButtonWidth = 160.f;
constexpr float kButtonHeight = 30.f;
constexpr float kStackedColumnWidth = 150.f;
// With 5 taken off at top and bottom, 30 remains, the height of a button in a row.
constexpr float kStackedSlotHeight = 40.f;
constexpr float kPadding = 30.f;
constexpr int kCursorArrow = 0;
constexpr int kCursorHand = 11;

// Alpha comes first: 153 of 255 dims the editor behind the box by 60 per cent at full opening.
const ColorARGB kVeil(153, 26, 28, 32);
const ColorARGB kBoxFill(255, 94, 104, 119);
const ColorARGB kBoxOutline(51, 29, 31, 35);
const ColorARGB kIconColor(25, 250, 250, 250);
const ColorARGB kTextColor(255, 250, 250, 250);
const ColorARGB kPrimaryButton(255, 101, 148, 245);
const ColorARGB kOtherButton(76, 200, 200, 200);

// Changes ASCII letters only; bytes of other characters pass through as they are, and null gives
// an empty string.
std::string UpperCase(const char* text)
{
  std::string out = text != nullptr ? text : "";
  for (char& c : out)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The left and top edges belong to the rectangle, the right and bottom ones do not, so a point on
// a shared edge hits one button at most.
bool Contains(const RectF& r, float x, float y)
{
  return !r.IsAllZero() && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void SetSource(qg_context& ctx, const ColorARGB& c)
{
  ctx.set_source_rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

void RoundedBox(qg_context& ctx, const RectF& r, double radius)
{
  ctx.new_path();
  ctx.rounded_rectangle(r.left, r.top, r.W(), r.H(), radius, radius, radius, radius);
}
} // namespace

// Comparing the answered flag keeps a new copy apart from an equal message that is already
// closing: the new one queues up and is asked again.
bool QuorvanMessageBox::Message::SameAs(const Message& other) const
{
  return answered == other.answered && title == other.title && text == other.text && kind == other.kind;
}

// Hiding goes through IControl::Hide by name because this class's own Hide does nothing.
QuorvanMessageBox::QuorvanMessageBox(const RectF& rect, const AnimationClock& clock) : IControl(rect), mOpen(clock)
{
  for (QKnobDesignQG& design : mDesigns)
    design.Init();
  // Idle: nothing to show, nothing to hit.
  IControl::Hide(true);
}

QuorvanMessageBox::~QuorvanMessageBox() = default;

// The order matters beyond the row: a button's index also picks its entry in mDesigns, and in a
// stacked layout index 0 is the lowest button.
std::vector<QuorvanMessageBox::Button> QuorvanMessageBox::ButtonsOfKind(int kind)
{
  switch (kind)
  {
  case 1:
    return {{{}, kMsgBoxCancel, "CANCEL", false}, {{}, kMsgBoxOk, "OK", true}};
  case 3:
    return {{{}, kMsgBoxCancel, "CANCEL", false}, {{}, kMsgBoxNo, "NO", false}, {{}, kMsgBoxYes, "YES", true}};
  case 4:
    return {{{}, kMsgBoxNo, "NO", false}, {{}, kMsgBoxYes, "YES", true}};
  case 5:
    return {{{}, kMsgBoxRetry, "RETRY", true}, {{}, kMsgBoxCancel, "CANCEL", false}};
  default:
    // Kind 0, and any kind without a table row: a box that can always be closed.
    return {{{}, kMsgBoxOk, "OK", true}};
  }
}

void QuorvanMessageBox::OnAttached()
{
  mTitleText = qgraphics_text(GetGUI());
  mBodyText = qgraphics_text(GetGUI());
  RegisterOnce(mOpen, this);
  SetUpAnimation(mOpen, 0.0, 1.0, kEaseQuintOut, kOpenSeconds, kCloseSeconds);
}

void QuorvanMessageBox::ShowMessage(const char* title, const char* text, int kind, MessageBoxCallback callback)
{
  Message message;
  message.title = UpperCase(title);
  message.text = text != nullptr ? text : "";
  message.kind = kind;
  message.callback = std::move(callback);
  message.buttons = ButtonsOfKind(kind);
  // The message is complete before the lock is taken, so a posting thread holds the mutex just for
  // the push. The callback runs later, from a tick or a click.
  std::lock_guard<std::mutex> lock(mIncomingMutex);
  mIncoming.push_back(std::move(message));
}

void QuorvanMessageBox::Hide(bool)
{
  // The box shows and hides itself with its messages.
}

void QuorvanMessageBox::SetShown(bool shown)
{
  // The two flags are opposites, so equality means the state is wrong; the base Hide is called on
  // a change only.
  if (IsHidden() == shown)
    IControl::Hide(!shown);
}

void QuorvanMessageBox::OnTick()
{
  // Callbacks are collected here and called after the lock is released. One that posts a message
  // would otherwise lock the same non-recursive mutex again on this thread.
  std::vector<MessageBoxCallback> replaced;
  {
    std::lock_guard<std::mutex> lock(mIncomingMutex);
    if (!mIncoming.empty())
    {
      Message message = std::move(mIncoming.front());
      mIncoming.pop_front();
      // A newer copy of a waiting or shown question takes its place, so the same question is
      // never shown twice; the older caller is answered CANCEL, so no caller waits forever.
      auto same = std::find_if(mDisplay.begin(), mDisplay.end(),
                               [&](const Message& waiting) { return waiting.SameAs(message); });
      if (same != mDisplay.end())
      {
        // The new copy takes over the old one's place in the queue, so asking again does not move
        // a question to the back.
        replaced.push_back(std::move(same->callback));
        message.buttons = std::move(same->buttons); // keeps the hit rects of a box on screen
        *same = std::move(message);
        for (auto it = std::next(same); it != mDisplay.end();)
        {
          if (it->SameAs(*same))
          {
            replaced.push_back(std::move(it->callback));
            it = mDisplay.erase(it);
          }
          else
            ++it;
        }
      }
      else
      {
        mDisplay.push_back(std::move(message));
      }
    }
  }
  // Outside the lock: an answer may post the next message.
  for (MessageBoxCallback& callback : replaced)
    if (callback)
      callback(kMsgBoxCancel);

  // Stays true when the queue is empty or its front is answered; an unanswered front is the one
  // case that opens the box.
  bool closing = true;
  if (!mDisplay.empty())
  {
    if (!mDisplay.front().answered)
    {
      closing = false;
      mOpen.RunForward();
    }
    else
    {
      // The answered message must stay at the front until the box has faded out, because Draw
      // still needs its text and buttons.
      if (mOpen.GetValue() < 0.001)
        mDisplay.pop_front();
      // The count includes the closing message itself. With one entry nothing follows and closing
      // takes 0.6 s; with two or more it takes 0.15 s, so the next question appears quickly.
      mOpen.SetBackwardDuration(mDisplay.size() < 2 ? kCloseSeconds : kCloseToNextSeconds);
    }
  }
  else
  {
    mOpen.SetBackwardDuration(kCloseSeconds);
  }
  if (closing)
    mOpen.RunBackward();
  SetShown(mOpen.GetValue() >= 0.001);
}

void QuorvanMessageBox::HoverButtons(int hovered)
{
  // Runs over all slots, not just the current message's buttons: the designs are shared by
  // successive messages, so a highlight must fade even where the next box has fewer buttons.
  // Passing -1 fades them all.
  for (int i = 0; i < kMaxButtons; ++i)
  {
    ControlAnimation& hover = mDesigns[static_cast<size_t>(i)].Hover();
    RegisterOnce(hover, this);
    if (i == hovered)
      hover.RunForward();
    else
      hover.RunBackward();
  }
}

void QuorvanMessageBox::OnMouseDown(float x, float y, const MouseModifiers&)
{
  // Ignoring an answered front keeps a second click during the closing animation from answering
  // twice.
  if (mDisplay.empty() || mDisplay.front().answered)
    return;
  Message& message = mDisplay.front();
  const auto button = std::find_if(message.buttons.begin(), message.buttons.end(),
                                   [&](const Button& b) { return Contains(b.hit, x, y); });
  if (button == message.buttons.end())
    return; // a click beside the buttons is swallowed
  // Copied to a local so that nothing is read from the message once the callback, the last
  // statement, has started.
  const int result = button->result;
  message.answered = true;
  // Moved out first: the answer may post messages or close the editor's other windows.
  MessageBoxCallback callback = std::move(message.callback);
  if (IGraphics* graphics = GetGUI())
    graphics->SetCursorKind(kCursorArrow);
  HoverButtons(-1);
  SetDirty(false);
  if (callback)
    callback(result);
}

void QuorvanMessageBox::OnMouseOver(float x, float y, const MouseModifiers&)
{
  if (mDisplay.empty())
    return;
  const Message& message = mDisplay.front();
  int hovered = -1;
  for (size_t i = 0; i < message.buttons.size() && i < static_cast<size_t>(kMaxButtons); ++i)
    if (!message.answered && Contains(message.buttons[i].hit, x, y))
      hovered = static_cast<int>(i);
  HoverButtons(hovered);
  if (IGraphics* graphics = GetGUI())
    graphics->SetCursorKind(hovered >= 0 ? kCursorHand : kCursorArrow);
}

void QuorvanMessageBox::OnMouseOut()
{
  if (mDisplay.empty())
    return;
  HoverButtons(-1);
  if (IGraphics* graphics = GetGUI())
    graphics->SetCursorKind(kCursorArrow);
}

// Sizes the box around the wrapped text, centres it, then places the buttons up from its bottom
// edge. Draw calls this for each frame, so the hit rectangles follow a changed draw rectangle.
void QuorvanMessageBox::LayOut(qg_context& ctx, Message& message)
{
  const int n = static_cast<int>(message.buttons.size());
  RectF area(mDrawRect.left + kTextAreaInset, mDrawRect.top + kTextAreaInset, mDrawRect.right - kTextAreaInset,
             mDrawRect.bottom - kTextAreaInset);
  if (area.W() > kMaxTextAreaWidth)
  {
    const float cx = (area.left + area.right) / 2;
    area.left = cx - kMaxTextAreaWidth / 2;
    area.right = cx + kMaxTextAreaWidth / 2;
  }
  // Each button needs 160 units. A draw rectangle 500 wide leaves an area of 380: two buttons
  // (320) fit in a row, three (480) are stacked.
  const bool stacked = area.W() < n * kButtonWidth;
  const float rowWidth = stacked ? kStackedColumnWidth : n * kButtonWidth;
  const float rowHeight = stacked ? n * kStackedSlotHeight : kButtonHeight;

  // The fonts have to be chosen before measuring, or the sizes would not match the text drawn
  // later.
  mTitleText.font_index = ctx.find_font(kTitleFont);
  mBodyText.font_index = ctx.find_font(kBodyFont);
  const qg_wrapped_size title = mTitleText.measure_wrapped(ctx, message.title, kTitleSize, area);
  const qg_wrapped_size body = mBodyText.measure_wrapped(ctx, message.text, kBodySize, area);

  float width = std::max({static_cast<float>(title.width) + 2, static_cast<float>(body.width) + 2, rowWidth - 10.f * n});
  // Long text cannot push the box out of the control: at a width of 500 the content stops at 380,
  // and padding makes the box 440.
  width = std::min(width, mDrawRect.W() - 2 * kTextAreaInset);
  // With a title 30 high, a body of 40 and one row, the content is 30 + 30 + 40 + 30 + 7.5 + 30 =
  // 167.5, and the box with its padding 227.5.
  const float halfHeight =
      (static_cast<float>(title.height) + kPadding + static_cast<float>(body.height) + kPadding + 7.5f + rowHeight) / 2;
  const float cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
  mBox = RectF(cx - width / 2 - kPadding, cy - halfHeight - kPadding, cx + width / 2 + kPadding,
               cy + halfHeight + kPadding);
  mTitleBlock = RectF(mBox.left + kPadding, mBox.top + kPadding, mBox.right - kPadding,
                      mBox.top + kPadding + static_cast<float>(title.height));
  mTextBlock = RectF(mTitleBlock.left, mTitleBlock.bottom + kPadding, mBox.right - kPadding,
                     mTitleBlock.bottom + kPadding + static_cast<float>(body.height));

  const float rowTop = mBox.bottom - kPadding - rowHeight;
  // Two or more buttons sit 20 from the right edge; a single one is centred.
  float rowLeft = n >= 2 ? mBox.right - rowWidth - 20 : (mBox.left + mBox.right - rowWidth) / 2;
  for (int i = 0; i < n; ++i)
  {
    Button& button = message.buttons[static_cast<size_t>(i)];
    if (stacked)
    {
      // Slots fill upward. For three buttons, measured from rowTop, the first spans 85 to 115 and
      // the last 5 to 35, which puts YES above NO and CANCEL.
      const float slotBottom = rowTop + rowHeight - i * kStackedSlotHeight;
      button.hit = RectF(rowLeft, slotBottom - kStackedSlotHeight + 5, rowLeft + rowWidth, slotBottom - 5);
    }
    else
    {
      const float cellLeft = rowLeft + i * (rowWidth / n);
      button.hit = RectF(cellLeft + 5, rowTop, cellLeft + rowWidth / n - 5, rowTop + rowHeight);
    }
  }
}

void QuorvanMessageBox::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (mDisplay.empty() || ctx == nullptr)
    return;
  Message& message = mDisplay.front();
  LayOut(*ctx, message);
  const double v = mOpen.GetValue();
  ColorAdjustStack* stack = GetColorAdjustStack();
  const auto colour = [this](const ColorARGB& c) { return ThroughColorStack(c); };

  graphics.PushTransform();
  ctx->save();
  if (stack != nullptr)
  {
    // Must be matched by the Pop at the end, or the box's fade would carry over to whatever uses
    // the stack next.
    stack->Push();
    stack->Top().opacity *= static_cast<float>(v);
  }
  ctx->top().opacity *= v;

  SetSource(*ctx, colour(kVeil));
  ctx->new_path();
  ctx->rectangle(mDrawRect.left, mDrawRect.top, mDrawRect.W(), mDrawRect.H());
  ctx->fill();

  ShadowStyle shadow;
  // The shadow takes its opacity from the stack, so it fades with the box: from a starting opacity
  // of 1, half open gives 0.5 * 0.3 = 0.15.
  shadow.opacity = (stack != nullptr ? stack->Top().opacity : 1.f) * 0.3f;
  shadow.size = mShadowSize;
  shadow.distance = 0.f;
  shadow.angle = 90.f;
  shadow.DrawRectShadow(graphics, mBox, 5.f);

  SetSource(*ctx, colour(kBoxFill));
  RoundedBox(*ctx, mBox, 5.0);
  ctx->fill();
  SetSource(*ctx, colour(kBoxOutline));
  ctx->set_line_width(1.0);
  RoundedBox(*ctx, mBox, 5.0);
  ctx->stroke();

  // The icon sticks out of the box's top-right corner and is cut by the box.
  graphics.PushTransform();
  ctx->save();
  graphics.ClipToRect(mBox);
  const FillPattern icon = FillPattern::MakeSolid(colour(kIconColor));
  graphics.DrawMessageBoxIcon(RectF(mBox.right - 70, mBox.top - 10, mBox.right + 10, mBox.top + 70), icon, 8.f,
                              static_cast<float>(v));
  graphics.PopState();

  // The content slides down into place as the box opens, and on downward as it closes.
  ctx->translate(0.0, message.answered ? 30.0 - 30.0 * v : 30.0 * v - 30.0);
  // The offset just set runs from -30 to 0 while v rises to 1, and after an answer from 0 to 30
  // while v falls. The veil, box and icon were drawn before it and stay in place.
  mTitleText.draw_wrapped(*ctx, message.title, kTitleSize, colour(kTextColor), mTitleBlock, 0, 0);
  mBodyText.draw_wrapped(*ctx, message.text, kBodySize, colour(kTextColor), mTextBlock, 0, 0);
  for (size_t i = 0; i < message.buttons.size() && i < static_cast<size_t>(kMaxButtons); ++i)
  {
    const Button& button = message.buttons[i];
    const RectF face(button.hit.left + 5, button.hit.top, button.hit.right - 5, button.hit.bottom);
    // Same index as in HoverButtons, so the highlight shows on the button under the mouse.
    QKnobDesignQG& design = mDesigns[i];
    design.SetActive(true);
    design.DrawBox(*ctx, face, colour(button.primary ? kPrimaryButton : kOtherButton), false, true,
                   colour(kTextColor));
    mBodyText.font_index = ctx->find_font(kBodyFont);
    mBodyText.draw(*ctx, button.label, kBodySize, colour(kTextColor), face, 1, 1);
  }

  if (stack != nullptr)
    stack->Pop();
  graphics.PopState();
}
