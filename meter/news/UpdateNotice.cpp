/*
 * Draws a round badge with an upward arrow and opens a link when it is pressed. The constructor
 * settles both the link and the visibility from the stores; drawing and clicks only read them
 * afterwards.
 */
#include "meter/news/UpdateNotice.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/SettingsStore.h"
#include "meter/controls/SelectionControlSupport.h"
#include "meter/core/SettingsStores.h"
#include "meter/news/NewsKeys.h"
#include "meter/news/NewsLink.h"
#include "meter/news/UpdateCheckRequest.h"
#include "qgraphics/qg_context.h"

UpdateNotice::UpdateNotice(IPlugBase* plug, SettingsStore& settings, SettingsStore& news, const RectF& rect)
    : IControl(rect, -1), mSettings(settings), mNews(news)
{
  mPlug = plug;
  const std::string version = plug != nullptr ? plug->GetVersionString().substr(1) : std::string();
  // The link named by the news file wins; the download page with this version's text is the
  // fallback.
  mLink = mNews.GetString(news_keys::kNewsSection, news_keys::kButtonUrl, DownloadPageUrl(mSettings, version));
  const int available = mSettings.GetInt(kSettingsSection, news_keys::kAvailableVersion, -1);
  // Without a stored version the value is -1, which no ordinary version is below, so the badge
  // stays hidden. An equal version hides it too.
  mShown = plug != nullptr && plug->GetDecimalVersion() < available;
  if (!mShown)
    Hide(true);
}

void UpdateNotice::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (!mShown || ctx == nullptr)
    return;
  const double h = mDrawRect.H();
  const double cx = (mDrawRect.left + mDrawRect.right) / 2.0, cy = (mDrawRect.top + mDrawRect.bottom) / 2.0;
  ctx->set_source_rgba(254 / 255.0, 184 / 255.0, 50 / 255.0, 1.0);
  ctx->new_path();
  ctx->arc(cx, cy, h / 2.0, 0.0, 2.0 * 3.14159265358979323846);
  ctx->fill();

  // All sizes follow the height: at h = 20 the shaft leaves 4.4 above and below, and each arm
  // reaches 5 * 0.7071, about 3.5, sideways and down.
  const double top = mDrawRect.top + 0.22 * h, bottom = mDrawRect.bottom - 0.22 * h, stroke = 0.25 * h;
  ctx->set_source_rgba(29 / 255.0, 31 / 255.0, 35 / 255.0, 1.0);
  ctx->set_line_width(2.0);
  ctx->new_path();
  ctx->move_to(cx, bottom);
  ctx->line_to(cx, top);
  ctx->move_to(cx - stroke * 0.7071067811865476, top + stroke * 0.7071067811865476);
  // The two arms are one continuous line through the tip, so they join there.
  ctx->line_to(cx, top);
  ctx->line_to(cx + stroke * 0.7071067811865476, top + stroke * 0.7071067811865476);
  ctx->stroke();
}

void UpdateNotice::OnMouseDown(float, float, const MouseModifiers&)
{
  if (IGraphics* graphics = GetGUI(); graphics != nullptr && mShown)
    OpenNewsLink(*graphics, mLink);
}

void UpdateNotice::OnMouseOver(float, float, const MouseModifiers&)
{
  selection::ShowPointer(*this, true);
}

void UpdateNotice::OnMouseOut()
{
  selection::ShowPointer(*this, false);
}
