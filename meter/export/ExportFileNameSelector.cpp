/*
 * An editable field that holds the export name and hands it to the export control whenever it
 * changes. A click opens a text entry and sets mEditing; while that is true, Draw leaves the name
 * out. The entry ends either through OnTextEntryDone, which cleans and publishes the text, or
 * without a report, in which case FollowClosedEntry, polled from IsDirty and Draw, puts the field
 * back to showing its name.
 */
#include "meter/export/ExportFileNameSelector.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/export/FileNameChars.h"
#include "qgraphics/TextStyle.h"
#include "qgraphics/qg_context.h"

namespace
{
constexpr float kTextInset = 5.f;
constexpr float kTextRightRoom = 15.f;
constexpr int kCursorTextKind = 1;
const ColorARGB kNameColor(255, 250, 250, 250);
const ColorARGB kFieldFill(38, 250, 250, 250);
const ColorARGB kEditingFill(255, 250, 250, 250);

// Null when the control has no editor or the editor is of another kind, so callers test the
// result.
IGraphicsWin* EntryWindow(IControl& control)
{
  return dynamic_cast<IGraphicsWin*>(control.GetGUI());
}
} // namespace

ExportFileNameSelector::ExportFileNameSelector(IPlugBase* plug, const RectF& rect, ExportCreatePDF* exportControl)
    : IControl(rect), mTextArea(rect.left + kTextInset, rect.top, rect.right - kTextInset, rect.bottom),
      mExportControl(exportControl)
{
  mPlug = plug;
  Init(plug, this);
  // Gives the export control the default name before anything is typed.
  PublishName();
  SetTextEntryLength(kEntryLength);
  SetTextEntryCharacters(kInvalidFileNameChars, true);
  if (IGraphics* editor = IGraphics::FromPlug(plug))
    editor->SetMouseOverTracking(true);
}

// Only an entry that belongs to this field is cancelled; another control's entry stays open.
ExportFileNameSelector::~ExportFileNameSelector()
{
  // An entry still open must not report to a field that is gone.
  if (IGraphicsWin* window = EntryWindow(*this))
    if (window->GetTextEntryControl() == this)
      window->CancelTextEntry();
}

void ExportFileNameSelector::PublishName()
{
  if (mExportControl != nullptr)
    mExportControl->SetFileName(mFileName);
}

void ExportFileNameSelector::SetFileName(const std::string& name)
{
  mFileName = name;
  // Cleaning comes before the empty test: "A/B:C" becomes "ABC", while "?*" becomes empty and
  // takes the default.
  RemoveInvalidFileNameChars(mFileName);
  if (mFileName.empty())
    mFileName = kDefaultName;
  PublishName();
  SetDirty(false);
}

void ExportFileNameSelector::OnMouseDown(float, float, const MouseModifiers&)
{
  EditingHighlight().StartForward();
  BeginTextEntry(kTextSize, mTextArea, mFileName);
  // From here on FollowClosedEntry watches the entry.
  mEditing = true;
  SetDirty(false);
}

void ExportFileNameSelector::OnMouseOver(float, float, const MouseModifiers&)
{
  if (IGraphics* editor = GetGUI())
    editor->SetCursorKind(kCursorTextKind);
  HeadToward(PencilAnimation(), true);
  HeadToward(HoverHighlight(), true);
}

void ExportFileNameSelector::OnMouseOut()
{
  if (IGraphics* editor = GetGUI())
    editor->SetCursorKind(kCursorArrowKind);
  HeadToward(PencilAnimation(), false);
  HeadToward(HoverHighlight(), false);
}

void ExportFileNameSelector::OnTextEntryDone(const char* text)
{
  EditingHighlight().StartBackward();
  // A null text counts as an empty one.
  mFileName = text != nullptr ? text : "";
  // Cleared here so that FollowClosedEntry does not run the highlight backward a second time.
  mEditing = false;
  RemoveInvalidFileNameChars(mFileName);
  PublishName();
  SetDirty(false);
}

void ExportFileNameSelector::FollowClosedEntry()
{
  if (!mEditing)
    return;
  IGraphicsWin* window = EntryWindow(*this);
  if (window != nullptr && window->GetTextEntryControl() == this)
    return;
  // Reached when the entry is gone or now belongs to another control; the old name was never
  // touched, so there is nothing to publish.
  mEditing = false;
  EditingHighlight().StartBackward();
  mDirty = true;
}

bool ExportFileNameSelector::IsDirty()
{
  // Comes first so that the dirty mark it may set is reported by this same call.
  FollowClosedEntry();
  return IControl::IsDirty();
}

void ExportFileNameSelector::OnRectChanged()
{
  const RectF& r = mDrawRect;
  mTextArea = RectF(r.left + kTextInset, r.top, r.right - kTextInset, r.bottom);
}

void ExportFileNameSelector::Draw(IGraphics& graphics)
{
  FollowClosedEntry();
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  if (!mEditing)
  {
    // Keeps a long name out of the right end: a field 200 wide has a text area of 190 and a clip
    // of 175.
    const RectF clip(mTextArea.left, mTextArea.top, mTextArea.right - kTextRightRoom, mTextArea.bottom);
    // The saved state limits the clip to the name; the fill below must cover the whole field.
    ctx->save();
    ctx->clip_rect(clip.left, clip.top, clip.W(), clip.H());
    graphics.DrawText(TextStyle("OpenSans-SemiBold", kTextSize, kNameColor, TextStyle::kLeft, TextStyle::kMiddle),
                      mFileName.c_str(), clip);
    ctx->restore();
  }
  // Painted over the name, which shows through because the idle fill has an alpha of only 38 out
  // of 255.
  graphics.FillRoundRect(mEditing ? kEditingFill : kFieldFill, mDrawRect, 3.f);
  if (!mEditing)
    DrawEditIndicator(*ctx, mTextArea, 0.f);
}
