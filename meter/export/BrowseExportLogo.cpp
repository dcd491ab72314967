/*
 * Lets the user pick or remove the logo used in exports, with one button acting as a toggle on the
 * stored path. A press clears a path that is set, or asks for a PNG when there is none; the result
 * goes to the settings store and, if connected, to the export control. The constructor restores
 * the saved path, and SetExportControl passes it on once that control exists. Drawing derives its
 * text from the path and the hover flag.
 */
#include "meter/export/BrowseExportLogo.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/SettingsStore.h"
#include "common/WDL_String.h"
#include "meter/controls/ButtonGeneric.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/controls/ControlDrawing.h"
#include "meter/core/ParameterIndex.h"
#include "meter/export/ExportCreatePDF.h"
#include "qgraphics/qg_context.h"

namespace
{
constexpr double kHoverSeconds = 0.3;
constexpr double kGrayInSeconds = 0.3;
constexpr double kGrayOutSeconds = 0.6;
constexpr int kOpenDialog = 0;
constexpr float kAddSize = 15.f;
constexpr float kNameSize = 16.f;
constexpr float kNameInset = 6.f;
constexpr float kNameClipInset = 3.f;
const ColorARGB kAccent(255, 101, 148, 245);
const ColorARGB kLight(255, 250, 250, 250);

// Accepts both separators, so "art\new/logo.png" gives "logo.png"; a path without one is returned
// whole.
std::string NameOf(const std::string& path)
{
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

BrowseExportLogo::BrowseExportLogo(IPlugBase* plug, SettingsStore* settings, const RectF& rect,
                                   const AnimationClock& clock)
    : IControl(rect, Param::ExportLogoButton), mSettings(settings), mHoverFade(clock), mGrayFade(clock)
{
  mPlug = plug;
  Init();
  SetDesignClock(*this, clock);
  SetUpAnimation(mHoverFade, 0.0, 1.0, kEaseQuintOut, kHoverSeconds, kHoverSeconds);
  SetUpAnimation(mGrayFade, 0.0, 1.0, kEaseQuintOut, kGrayInSeconds, kGrayOutSeconds);
  RegisterOnce(mHoverFade, this);
  RegisterOnce(mGrayFade, this);
  // No export control is known yet, so the path is only kept here. A missing entry falls back to
  // an empty path, which means no logo.
  if (mSettings != nullptr)
    SetLogoPath(mSettings->GetString(kSection, kLogoPathKey, ""));
}

// Keeps path and shown name in step. Saving and telling the export control are left to the
// callers.
void BrowseExportLogo::SetLogoPath(const std::string& path)
{
  mLogoPath = path;
  mLogoName = NameOf(path);
}

void BrowseExportLogo::SetExportControl(ExportCreatePDF* exportControl)
{
  mExportControl = exportControl;
  // An empty path is not forwarded, so connecting without a logo leaves the export control's
  // setting alone.
  if (mExportControl != nullptr && !mLogoPath.empty())
    mExportControl->SetCustomLogoPath(mLogoPath);
}

void BrowseExportLogo::OnMouseDown(float, float, const MouseModifiers&)
{
  IGraphics* editor = GetGUI();
  if (!mLogoPath.empty())
  {
    SetLogoPath("");
    if (mExportControl != nullptr)
      mExportControl->SetCustomLogoPath("");
  }
  else
  {
    // The file starts empty; if nothing fills it, for instance because there is no editor, the
    // button simply stays without a logo.
    WDL_String file;
    WDL_String folder(mDialogFolder.c_str());
    if (editor != nullptr)
      editor->PromptForFile(file, folder, kOpenDialog, "png", nullptr);
    // Kept so that the next prompt starts from the folder this one left behind.
    mDialogFolder = folder.Get();
    SetLogoPath(file.Get());
    if (mExportControl != nullptr && !mLogoPath.empty())
      mExportControl->SetCustomLogoPath(mLogoPath);
  }
  // Written after both branches, empty paths included; otherwise a removed logo would return at
  // the next construction.
  if (mSettings != nullptr)
    mSettings->SetString(kSection, kLogoPathKey, mLogoPath);
  if (editor != nullptr)
  {
    // The dialog took the release: no control keeps the press.
    editor->ClearMouseCapture();
    editor->SetCursorKind(kCursorArrowKind);
  }
  // Only the fade is sent back. The hover flag stays, so a logo picked under the pointer reads
  // REMOVE until OnMouseOut.
  HeadToward(mHoverFade, false);
  SetDirty(false);
}

void BrowseExportLogo::OnMouseOver(float, float, const MouseModifiers&)
{
  RegisterOnce(mHoverFade, this);
  ButtonHoverIn(*this, *this);
  HeadToward(mHoverFade, true);
  mHovered = true;
  SetDirty(false);
}

void BrowseExportLogo::OnMouseOut()
{
  RegisterOnce(mHoverFade, this);
  ButtonHoverOut(*this, *this);
  HeadToward(mHoverFade, false);
  mHovered = false;
  SetDirty(false);
}

// The two fixed texts are static so that the returned reference stays valid. Draw makes the same
// choice separately, so change both together.
const std::string& BrowseExportLogo::GetShownText() const
{
  static const std::string add = kAddText;
  static const std::string remove = kRemoveText;
  if (mLogoPath.empty())
    return add;
  return mHovered ? remove : mLogoName;
}

void BrowseExportLogo::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  RegisterOnce(mGrayFade, this);
  // The target is set again on each draw, so a change of the grayed state takes effect here.
  HeadToward(mGrayFade, IsGrayed());
  const double a = mGrayFade.GetValue();
  const bool faded = a > 0.01;
  if (faded)
  {
    // Halfway through the fade, a = 0.5 halves the opacity and scales saturation by 0.7 + 0.15 =
    // 0.85.
    ctx->top().opacity *= 1.0 - a;
    ctx->top().saturation *= 0.7 + 0.3 * (1.0 - a);
  }
  const RectF& r = mDrawRect;
  DrawBox(*ctx, r, kAccent, false, true, kLight);
  DrawButtonBackground(*ctx, r);
  const char* font = DefaultLabelFont(graphics);
  if (mLogoPath.empty())
    graphics.DrawText(TextStyle(font, kAddSize, kLight, TextStyle::kCenter, TextStyle::kMiddle), kAddText, r);
  else if (mHovered)
    graphics.DrawText(TextStyle(font, kNameSize, kLight, TextStyle::kCenter, TextStyle::kMiddle), kRemoveText, r);
  else
  {
    // Long names are cut off 3 units inside the box; the restore lifts that clip again.
    ctx->save();
    ctx->clip_rect(r.left + kNameClipInset, r.top + kNameClipInset, r.W() - 2 * kNameClipInset,
                   r.H() - 2 * kNameClipInset);
    graphics.DrawText(TextStyle(font, kNameSize, kLight, TextStyle::kCenter, TextStyle::kMiddle), mLogoName.c_str(),
                      RectF(r.left + kNameInset, r.top, r.right - kNameInset, r.bottom));
    ctx->restore();
  }
  if (faded)
  {
    ctx->top().opacity = 1.0;
    ctx->top().saturation = 1.0;
  }
}
