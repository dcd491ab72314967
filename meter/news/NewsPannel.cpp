/*
 * Drives the news box from the redraw tick: OnTick asks the enable question, starts a request and,
 * once the download reports done, lets ProcessNews decide between Open and Close. mOpen, running
 * from 0 to 1, is both the fade of the drawing and the measure for hiding, so a closing box stays
 * visible until the value is back at 0. Draw lays out the button rectangles that the mouse
 * handlers test, so these are as fresh as the last Draw. OnAttached loads the settings; until then
 * the members hold a disabled state in which a tick neither asks nor requests.
 */
#include "meter/news/NewsPannel.h"

#include <cstdint>

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/SettingsStore.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/controls/SelectionControlSupport.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/SettingsStores.h"
#include "meter/news/NewsKeys.h"
#include "meter/news/NewsLink.h"
#include "meter/news/UpdateCheckRequest.h"
#include "platform/posix/SystemVersion.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qgraphics_shadow.h"

namespace
{
constexpr const char* kTitleFont = "OpenSans-ExtraBold";
constexpr const char* kBodyFont = "OpenSans-SemiBold";

const ColorARGB kVeil(153, 26, 28, 32);
const ColorARGB kBoxFill(255, 97, 109, 116);
const ColorARGB kText(255, 250, 250, 250);
const ColorARGB kMainButton(255, 101, 148, 245);
const ColorARGB kSkipButton(76, 200, 200, 200);

void SetSource(qg_context& ctx, const ColorARGB& c)
{
  // The first colour component is the alpha, scaled from 0..255 to 0..1: the veil's 153 gives 0.6.
  selection::SetColor(ctx, c, c.a / 255.0);
}
} // namespace

NewsPannel::NewsPannel(IPlugBase* plug, SettingsStore& settings, SettingsStore& news, const RectF& rect,
                       const NewsPanelOptions& options, const AnimationClock& clock)
    : IControl(rect, -1), MultilineTextDraw(clock), mSettings(settings), mNews(news), mOptions(options),
      mOpen(clock), mSecondsClock(&SecondsSince1601)
{
  mPlug = plug;
  mMainDesign.Init();
  mSkipDesign.Init();
  SetUpAnimation(mOpen, 0.0, 1.0, kEaseQuintOut, kOpenSeconds, kOpenSeconds);
  // The base method is named because this class's own Hide does nothing; a plain Hide(true) would
  // leave the panel visible.
  IControl::Hide(true);
}

NewsPannel::~NewsPannel() = default;

// Everything that needs the graphics object waits for this call, as the constructor has none to
// pass on.
void NewsPannel::OnAttached()
{
  IGraphics* graphics = GetGUI();
  Init(graphics);
  mTitleFont = qgraphics_text(graphics);
  mBodyFont = qgraphics_text(graphics);
  RegisterOnce(mOpen, this);
  SetupAnimations(mPlug, this);
  LoadSettings();
}

void NewsPannel::Hide(bool)
{
}

bool NewsPannel::IsHit(float x, float y)
{
  // A hidden box takes no mouse events, so the controls below it stay usable. During the closing
  // fade it is not hidden yet and still takes them.
  return !IsHidden() && IControl::IsHit(x, y);
}

void NewsPannel::LoadSettings()
{
  mLastCheckSeconds = mSettings.GetInt64(kSettingsSection, news_keys::kLastCheckedSeconds, 0);
  mAsk = mSettings.GetBool(kSettingsSection, news_keys::kAskToEnable, true);
  mEnabled = mSettings.GetBool(kSettingsSection, news_keys::kEnableNews, false);
  mLastNewsVersion = mSettings.GetInt(kSettingsSection, news_keys::kLastNewsVersion, 1);
  int64_t day = mSettings.GetInt64(kSettingsSection, news_keys::kLastCheckedDays, 0);
  const int64_t today = DaysSince1601(mSecondsClock());
  // The day count towards the next question starts at the first load and is pushed forward on each
  // load while checks are enabled. It therefore measures the time since checks were last seen
  // enabled, or since the last repeated question.
  if (day == 0 || mEnabled)
  {
    mSettings.SetInt64(kSettingsSection, news_keys::kLastCheckedDays, today);
    day = today;
  }
  // For a user who declined, a stored day of 150000 brings the question back on day 150224.
  // Storing today then starts the next 224 days.
  if (today - day >= kReaskDays)
  {
    mAsk = true;
    mSettings.SetBool(kSettingsSection, news_keys::kAskToEnable, true);
    mSettings.SetInt64(kSettingsSection, news_keys::kLastCheckedDays, today);
  }
}

bool NewsPannel::IsExcludedHost() const
{
  // Without a plug-in there is no host to exclude, so the panel works as usual.
  if (mPlug == nullptr)
    return false;
  const int host = mPlug->GetHostId();
  return host == kHostFinalCutId || host == kHostAudacityId;
}

void NewsPannel::OnTick()
{
  // This comes before the question and the request, so an excluded host gets neither, whatever the
  // settings say.
  if (IsExcludedHost())
  {
    Close();
    return;
  }

  if (!mEnabled && mAsk && !mAsked)
  {
    // Set before the box is shown, so later ticks do not ask again, even when the answer is
    // neither yes nor no and mAsk stays true.
    mAsked = true;
    if (IGraphics* graphics = GetGUI())
    {
      // The analyser shows the question (on standard error) and keeps the user's choice as it is.
      MessageBoxCallback answer = nullptr;
      if (!mOptions.commandLine)
        answer = [this](int result) { OnEnableAnswer(result); };
      graphics->ShowMessageBox(kEnableQuestion, kEnableTitle, kBoxYesNo, std::move(answer));
    }
  }

  const int64_t now = mSecondsClock();
  // With no stored check the last time is 0, so the first tick already counts as a day later.
  const bool dayPassed = now - mLastCheckSeconds >= kSecondsPerDay;
  // One request at a time: the next one waits until the previous thread has ended, however
  // long a hung server keeps it.
  if (dayPassed && mDownloader.RunningCount() == 0)
    mDownloader.SetIdle();
  if (mEnabled && dayPassed && mDownloader.GetState() == UrlDownloader::kIdle)
  {
    IGraphics* graphics = GetGUI();
    UpdateCheckRequest request;
    request.endpoint = UpdateCheckEndpoint(mSettings);
    request.buildWord = mOptions.buildWord;
    request.hostId = mPlug != nullptr ? mPlug->GetHostId() : 0;
    // The version string's first character is dropped because BuildUpdateCheckUrl puts its own "V"
    // in front. The string must not be empty, since substr(1) would throw.
    request.version = mPlug != nullptr ? mPlug->GetVersionString().substr(1) : std::string();
    request.osText = GetWindowsVersionString();
    mDownloader.Start(graphics != nullptr ? graphics->GetDownloadOperation() : nullptr, BuildUpdateCheckUrl(request),
                      mNews.GetPath());
    // The time is recorded when the request starts, not when it succeeds, so a failed download is
    // also not repeated before a day has passed. Storing it lets the next instance that loads the
    // settings keep to the same day.
    mLastCheckSeconds = now;
    mSettings.SetInt64(kSettingsSection, news_keys::kLastCheckedSeconds, now);
  }

  // mEnabled is tested first, so while checks are off the done flag is left in place rather than
  // taken and lost.
  if (mEnabled && mDownloader.TakeDone())
    ProcessNews();

  // Hiding waits for the fade to reach 0. IsOpening keeps a box that has just been told to open,
  // and still stands at 0, from being hidden again.
  const bool closed = mOpen.GetValue() <= 0.0 && !IsOpening();
  if (closed != IsHidden())
    IControl::Hide(closed);
  // Draw changes the histogram parameter only after one tick has run to its end.
  mTicked = true;
}

void NewsPannel::OnEnableAnswer(int answer)
{
  // Any other result leaves the settings alone, so the question is still pending for the next
  // instance.
  if (answer != kAnswerYes && answer != kAnswerNo)
    return;
  const bool enable = answer == kAnswerYes;
  mSettings.SetBool(kSettingsSection, news_keys::kAskToEnable, false);
  mSettings.SetBool(kSettingsSection, news_keys::kEnableNews, enable);
  mAsk = false;
  mEnabled = enable;
  // The parameter follows the stored setting, so the plug-in's own switch for news shows the same
  // choice.
  if (mPlug != nullptr)
    selection::Commit(*mPlug, Param::EnableNews, enable ? 1 : 0);
}

void NewsPannel::ProcessNews()
{
  const bool loaded = mNews.Reload();
  const SettingsStore::Sections sections = mNews.GetSections();
  const news_keys::Versions versions = news_keys::ReadVersions(sections);
  // A version missing from the file becomes -1, and IsComplete below then keeps the box closed.
  mAvailableVersion = versions.available.value_or(-1);
  mNewsVersion = versions.news.value_or(-1);
  mTitle = mNews.GetString(news_keys::kNewsSection, news_keys::kTitle, "");
  mContent = mNews.GetString(news_keys::kNewsSection, news_keys::kContent, "");
  mMainText = mNews.GetString(news_keys::kNewsSection, news_keys::kButtonText, "");
  mSkipText = mNews.GetString(news_keys::kNewsSection, news_keys::kSkipButtonText, "");
  mButtonUrl = mNews.GetString(news_keys::kNewsSection, news_keys::kButtonUrl, "");

  const int own = mPlug != nullptr ? mPlug->GetDecimalVersion() : 0;
  const bool complete = loaded && versions.IsComplete();
  // News counts only for the release the user runs. With own version 100, last news 3 and news 4,
  // an available 101 or 100 opens the box, while 99 closes it despite the newer news.
  if (complete && (own < mAvailableVersion || (own == mAvailableVersion && mLastNewsVersion < mNewsVersion)))
    Open();
  else
    Close();
  // The comparison above uses mLastNewsVersion as LoadSettings read it; this call does not change
  // that member.
  news_keys::StoreVersions(mSettings, versions);
}

bool NewsPannel::WaitForRequest(std::chrono::milliseconds limit)
{
  return mDownloader.WaitForThreads(limit);
}

void NewsPannel::Open()
{
  mOpenTarget = true;
  IControl::Hide(false);
  HeadToward(mOpen, true);
}

void NewsPannel::Close()
{
  mOpenTarget = false;
  HeadToward(mOpen, false);
  // With the fade already at 0 the panel is hidden here; otherwise OnTick hides it when the fade
  // ends.
  if (mOpen.GetValue() <= 0.0 && !IsHidden())
    IControl::Hide(true);
}

void NewsPannel::LayOutButtons()
{
  // Two buttons, 220 wide and 30 high, stand 40 apart around the box's centre. For a box from 0 to
  // 600 the skip button spans 60 to 280 and the main button 320 to 540.
  const float centre = (mDrawRect.left + mDrawRect.right) / 2;
  const float bottom = mDrawRect.bottom - 40.f;
  mButtonRow = RectF(centre - 220.f, bottom - 30.f, centre + 220.f, bottom);
  mMainButton = RectF(centre + 20.f, mButtonRow.top, centre + 240.f, mButtonRow.bottom);
  mSkipButton = RectF(centre - 240.f, mButtonRow.top, centre - 20.f, mButtonRow.bottom);
}

void NewsPannel::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (IsHidden())
    return;
  if (!mAsk)
  {
    // A box lacking its title or a button label is not shown. Close alone would let it fade out
    // over several frames, so it is hidden at once.
    if (mTitle.empty() || mMainText.empty() || mSkipText.empty())
    {
      Close();
      IControl::Hide(true);
      return;
    }
    // The box covers the graphs' corner: the histogram graph comes into view under it.
    if (mTicked && mPlug != nullptr)
      if (const IParam* graph = mPlug->GetParam(Param::ShowHistogramGraph); graph && graph->Value() < 0.5)
        selection::Commit(*mPlug, Param::ShowHistogramGraph, 1);
  }
  // Done before the context check, so the target and button rectangles are current even when there
  // is nothing to draw on.
  SetTargetRect(RectF(0.f, 0.f, graphics.GetLogicalWidth(), graphics.GetLogicalHeight()));
  LayOutButtons();
  if (ctx == nullptr)
    return;
  const double v = mOpen.GetValue();

  graphics.PushTransform();
  ctx->save();
  // Multiplied rather than assigned, so an opacity already in force is kept and the fade applies
  // on top of it.
  ctx->top().opacity *= v;

  SetSource(*ctx, kVeil);
  ctx->new_path();
  ctx->rectangle(0.0, 0.0, graphics.GetLogicalWidth(), graphics.GetLogicalHeight());
  ctx->fill();

  ShadowStyle shadow;
  // The shadow gets the fade in its own opacity: halfway open, 0.3 becomes 0.15.
  shadow.opacity = 0.3f * static_cast<float>(v);
  shadow.size = 40.f;
  shadow.distance = 0.f;
  shadow.angle = 90.f;
  shadow.DrawRectShadow(graphics, mDrawRect, 5.f);
  SetSource(*ctx, kBoxFill);
  ctx->new_path();
  ctx->rounded_rectangle(mDrawRect.left, mDrawRect.top, mDrawRect.W(), mDrawRect.H(), 5.0, 5.0, 5.0, 5.0);
  ctx->fill();

  const RectF titleArea(mDrawRect.left + 20.f, mDrawRect.top + 40.f, mDrawRect.right - 20.f, mButtonRow.top);
  mTitleFont.font_index = ctx->find_font(kTitleFont);
  // The wrapped title is measured because its height decides where the scrollable text begins.
  const qg_wrapped_size title = mTitleFont.measure_wrapped(*ctx, mTitle, 28.0, titleArea);
  mTitleFont.draw_wrapped(*ctx, mTitle, 28.0, kText, titleArea, 0, 0);

  const struct
  {
    QKnobDesignQG& design;
    const RectF& rect;
    const ColorARGB& fill;
    const std::string& label;
  } buttons[] = {{mMainDesign, mMainButton, kMainButton, mMainText}, {mSkipDesign, mSkipButton, kSkipButton, mSkipText}};
  mBodyFont.font_index = ctx->find_font(kBodyFont);
  for (const auto& button : buttons)
  {
    button.design.SetActive(true);
    button.design.DrawBox(*ctx, button.rect, button.fill, false, true, kText);
    mBodyFont.draw(*ctx, button.label, 15.0, kText, button.rect, 1, 1);
  }

  // With the box top at 100 and a title 40 high, the text starts at 100 + 40 + 40 + 10 = 190. It
  // ends 20 above the buttons.
  const RectF content(mDrawRect.left + 40.f, titleArea.top + static_cast<float>(title.height) + 10.f, mDrawRect.right - 40.f,
                      mButtonRow.top - 20.f);
  MultilineTextDraw::Draw(*ctx, this, mContent, 17.0, kText, content);

  graphics.PopState();
  graphics.SetAllControlsDirty(false);
}

void NewsPannel::OpenButtonLink()
{
  if (IGraphics* graphics = GetGUI(); graphics != nullptr && !mButtonUrl.empty())
    OpenNewsLink(*graphics, mButtonUrl);
}

void NewsPannel::OnMouseDown(float x, float y, const MouseModifiers&)
{
  // The text part sees every press first, including one that lands on a button.
  MultilineTextDraw::OnMouseDown(x, y);
  if (selection::Hits(mMainButton, x, y))
  {
    // The result is not looked at: the box closes even if the link was refused or the user
    // declined to open it.
    OpenButtonLink();
    Close();
  }
  else if (selection::Hits(mSkipButton, x, y))
  {
    Close();
  }
  SetDirty(false);
}

void NewsPannel::OnMouseDrag(float x, float y, float, float, const MouseModifiers&)
{
  MultilineTextDraw::OnMouseDrag(x, y);
  SetDirty(false);
}

void NewsPannel::OnMouseWheel(float, float, const MouseModifiers&, float delta)
{
  MultilineTextDraw::OnMouseWheel(delta);
  SetDirty(false);
}

void NewsPannel::OnMouseOver(float x, float y, const MouseModifiers&)
{
  MultilineTextDraw::OnMouseOver(x, y);
  const int hovered = selection::Hits(mMainButton, x, y) ? 0 : selection::Hits(mSkipButton, x, y) ? 1 : -1;
  // The hover animations are redirected only when the button under the mouse changes, not on every
  // move.
  if (hovered != mHovered)
  {
    HeadToward(mMainDesign.Hover(), hovered == 0);
    HeadToward(mSkipDesign.Hover(), hovered == 1);
    mHovered = hovered;
  }
  if (IGraphics* graphics = GetGUI())
    graphics->SetCursorKind(hovered >= 0 ? selection::kCursorHand : selection::kCursorArrow);
}

void NewsPannel::OnMouseOut()
{
  HeadToward(mMainDesign.Hover(), false);
  HeadToward(mSkipDesign.Hover(), false);
  // Back to "none", so that returning to the same button counts as a change and starts its hover
  // animation again.
  mHovered = -1;
  if (IGraphics* graphics = GetGUI())
    graphics->SetCursorKind(selection::kCursorArrow);
}
