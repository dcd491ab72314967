/*
 * Lets the user resize the editor by its corner or edges and scale it, and carries size and scale
 * over into parameters and a settings file. Drags change the base size or the scale and raise
 * mStorePending; the next OnTick runs StoreSize, which publishes the values, derives the pixel
 * size, places the handles, has the plug-in lay itself out and resizes the window. ApplyStoredSize
 * goes the other way, from stored values to the window. Base sizes are in control units, pixel
 * sizes include the DPI and GUI scales. AttachEdgeHandles must run first for edge handles and
 * recorded rectangles to exist.
 */
#include "WDL/IPlug/graphics/IGraphicsResize.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/posix/AppDataFolder.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/IPlugBase.h"

namespace
{
std::int32_t RoundToPixels(double value)
{
  // Halves away from zero; sizes no window can have saturate instead of overflowing.
  const double rounded = std::round(value);
  // The comparison is negated so that NaN, for which every comparison is false, also ends here and
  // never reaches the cast, which would be undefined for it.
  if (!(rounded < static_cast<double>(std::numeric_limits<std::int32_t>::max())))
    return std::numeric_limits<std::int32_t>::max();
  if (rounded < 0.0)
    return 0;
  return static_cast<std::int32_t>(rounded);
}

// Moves the top left corner and keeps width and height.
RectF MovedTo(const RectF& r, float x, float y)
{
  return RectF(x, y, x + r.W(), y + r.H());
}
} // namespace

// The window's pixel size at construction becomes the base size, so one control unit equals one
// pixel until a scale is applied. Without an editor the members keep their initial values.
IGraphicsResize::IGraphicsResize(IPlugBase* plug, IGraphics* graphics) : IControl(RectF()), mEditor(graphics)
{
  mPlug = plug;
  if (mEditor != nullptr)
  {
    mBaseWidth = static_cast<float>(mEditor->GetWindowPixelWidth());
    mBaseHeight = static_cast<float>(mEditor->GetWindowPixelHeight());
    mPixelWidth = mEditor->GetWindowPixelWidth();
    mPixelHeight = mEditor->GetWindowPixelHeight();
    mEditor->SetMouseOverTracking(true);
  }
  const float side = static_cast<float>(mCornerSize);
  mCornerRect = RectF(mBaseWidth - side, mBaseHeight - side, mBaseWidth, mBaseHeight);
  SetRects(mCornerRect);

  mScaleFilePath = BuildSettingsFilePath(kMakerFolderName, kProductFolderName, kScaleFileName, true);
  // The store has to be open before CheckStoredScale reads from it, and that call may already
  // write a corrected scale back.
  mScaleStore.Open(mScaleFilePath, false, std::string());
  CheckStoredScale();

  for (int i = 0; i < kNumGuiSizeValues; ++i)
  {
    // Each value starts at -1, the bottom of its range. ApplyStoredBaseSizeOnce takes over a width
    // or height only from kStoredSizeMinimum upward and otherwise keeps the current one.
    mGuiSizeValues[i] = IParam::Create();
    if (i == kGuiSizeZero)
      mGuiSizeValues[i]->InitInt("", -1, -1, 1000000);
    else
      mGuiSizeValues[i]->InitDouble("", -1.0, -1.0, 1000000.0, 1.0);
  }
}

IGraphicsResize::~IGraphicsResize()
{
  // A scale written since the last tick would otherwise be lost with the editor.
  mScaleStore.Save(true);
}

// Gives null for a null plug-in and also when its resize control is of another class. The edge
// handles look the control up here on each drag instead of holding a pointer to it.
IGraphicsResize* IGraphicsResize::FromPlug(IPlugBase* plug)
{
  return plug != nullptr ? dynamic_cast<IGraphicsResize*>(plug->GetResizeControl()) : nullptr;
}

IParam* IGraphicsResize::GetGuiSizeValue(int index)
{
  if (index < 0 || index >= kNumGuiSizeValues)
    return nullptr;
  // The pointer is borrowed; this object keeps ownership of the parameter.
  return mGuiSizeValues[index].get();
}

// ---- Mouse and tick ----

void IGraphicsResize::OnMouseDown(float x, float y, const MouseModifiers& mod)
{
  if (mEditor != nullptr)
    mEditor->SetCursorKind(kCursorDiagonal);
}

void IGraphicsResize::OnMouseUp(float x, float y, const MouseModifiers& mod)
{
  if (mEditor != nullptr)
    mEditor->SetCursorKind(kCursorArrow);
}

void IGraphicsResize::OnMouseOver(float x, float y, const MouseModifiers& mod)
{
  if (mEditor != nullptr)
    mEditor->SetCursorKind(kCursorDiagonal);
  OnHoverStart();
}

void IGraphicsResize::OnMouseOut()
{
  if (mEditor != nullptr)
    mEditor->SetCursorKind(kCursorArrow);
  OnHoverEnd();
}

void IGraphicsResize::OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod)
{
  if (mEditor != nullptr)
    mEditor->SetCursorKind(kCursorDiagonal);
  if (mCtrlAltScaling && mod.left && mod.control && mod.alt)
  {
    // x and y are in control units of the current scale, so x * scale follows the pointer's pixels:
    // dragging the corner outward by a factor k multiplies the scale by k.
    const float baseMean = (mBaseWidth + mBaseHeight) / 2.f;
    if (baseMean > 0.f)
    {
      // With a base of 800 by 600 the mean is 700. At scale 1, a pointer at (880, 660) has the
      // mean 770, and 770 / 700 gives a scale of 1.1. The base size stays as it is in this mode.
      const float scale = ((x + y) / 2.f * mGuiScale) / baseMean;
      mGuiScale = std::min(mMaxGuiScale, std::max(mMinGuiScale, scale));
      if (mEditor != nullptr)
        mEditor->SetGuiScale(mGuiScale);
      ComputePixelSize();
    }
  }
  else
  {
    // The corner always keeps the limits, even while unclamped.
    mBaseWidth = std::min(mMaxWidth, std::max(mMinWidth, x));
    mBaseHeight = std::min(mMaxHeight, std::max(mMinHeight, y));
  }
  // The corner never gets smaller than mMinCornerSize, so it stays large enough to be grabbed
  // again.
  const float side = static_cast<float>(std::max(mCornerSize, mMinCornerSize));
  mCornerRect = RectF(mBaseWidth - side, mBaseHeight - side, mBaseWidth, mBaseHeight);
  SetDrawRect(mCornerRect);
  SetTargetRect(mCornerRect);
  // The costly work waits for OnTick, so many drag events between two ticks lead to a single
  // StoreSize.
  mStorePending = true;
}

// Changes the width alone and, unlike the corner, lets any value through while mUnclamped is set.
// The handle itself moves only when StoreSize places it on the next tick.
void IGraphicsResize::DragRightEdge(float x)
{
  mBaseWidth = mUnclamped ? x : ClampWidth(x);
  mStorePending = true;
}

void IGraphicsResize::DragBottomEdge(float y)
{
  mBaseHeight = mUnclamped ? y : ClampHeight(y);
  mStorePending = true;
}

void IGraphicsResize::OnTick()
{
  // Flags are cleared before the work, so a request made by the layout code it runs is kept.
  if (mStorePending)
  {
    mStorePending = false;
    StoreSize();
  }
  // A pending layout runs after a pending store, so it sees the new base size. It asks the plug-in
  // for a layout without touching the window or the stored values.
  if (mLayoutPending)
  {
    mLayoutPending = false;
    if (mPlug != nullptr)
      mPlug->OnLayoutChange(mBaseWidth, mBaseHeight, 0);
  }
  mScaleStore.Save();
}

// ---- Setters ----

float IGraphicsResize::ClampWidth(float width) const
{
  // The maximum is applied last, so it wins if the limits ever cross.
  return std::min(mMaxWidth, std::max(mMinWidth, width));
}

float IGraphicsResize::ClampHeight(float height) const
{
  return std::min(mMaxHeight, std::max(mMinHeight, height));
}

// Takes effect in the editor and in the pixel size at once, while the settings file and the window
// follow only when StoreSize runs.
void IGraphicsResize::SetGUIScale(float scale)
{
  mGuiScale = std::min(mMaxGuiScale, std::max(mMinGuiScale, scale));
  if (mEditor != nullptr)
    mEditor->SetGuiScale(mGuiScale);
  ComputePixelSize();
}

// Only the base size changes here; the pixel size is stale until ComputePixelSize runs again.
void IGraphicsResize::SetWindowSize(float width, float height)
{
  mBaseWidth = width;
  mBaseHeight = height;
  if (!mUnclamped)
  {
    mBaseWidth = ClampWidth(mBaseWidth);
    mBaseHeight = ClampHeight(mBaseHeight);
  }
}

// The limits come in percent: 50 and 200 give 0.5 and 2.0, and a current scale of 2.5 is then
// pulled down to 2.0. The editor is not told here.
void IGraphicsResize::SetScaleLimits(float minimumPercent, float maximumPercent)
{
  mMinGuiScale = minimumPercent / 100.f;
  mMaxGuiScale = maximumPercent / 100.f;
  mGuiScale = std::min(mMaxGuiScale, std::max(mMinGuiScale, mGuiScale));
}

void IGraphicsResize::SetSizeLimits(float minWidth, float minHeight, float maxWidth, float maxHeight)
{
  mMinWidth = minWidth;
  mMinHeight = minHeight;
  mMaxWidth = maxWidth;
  mMaxHeight = maxHeight;
  // Passing the current size through SetWindowSize again brings it inside the new limits.
  if (!mUnclamped)
    SetWindowSize(mBaseWidth, mBaseHeight);
}

// ---- The GUI-scale file ----

float IGraphicsResize::ReadStoredScale(float fallback) const
{
  return static_cast<float>(mScaleStore.GetReal(kScaleSection, kScaleKey, fallback));
}

// Changes the value in the open store; Save, called on each tick and in the destructor, is what
// takes it to the file.
void IGraphicsResize::WriteStoredScale(float scale)
{
  mScaleStore.SetReal(kScaleSection, kScaleKey, scale);
}

void IGraphicsResize::CheckStoredScale()
{
  float scale = ReadStoredScale(1.f);
  // Negated so that NaN is rejected as well. A scale out of range is not clamped but reset: with
  // limits of 0.5 and 2.0, a stored 3.0 becomes 1.0, and the store is corrected too.
  if (!(scale >= mMinGuiScale && scale <= mMaxGuiScale))
  {
    scale = 1.f;
    WriteStoredScale(1.f);
  }
  mGuiScale = scale;
}

// ---- Store and apply ----

void IGraphicsResize::ComputePixelSize()
{
  // The scale is read from the editor, so callers must hand it a changed mGuiScale before they
  // call this. With DPI scale 2, GUI scale 1.5 and base width 800 the result is 2400 pixels.
  const double s =
      mEditor != nullptr ? static_cast<double>(mEditor->GetDpiScale()) * mEditor->GetGuiScale() : mGuiScale;
  mPixelWidth = RoundToPixels(s * mBaseWidth);
  mPixelHeight = RoundToPixels(s * mBaseHeight);
}

void IGraphicsResize::StoreGuiSizeValues()
{
  // The position in this array is the parameter's index, so the order must match the index
  // constants; note that each minimum is followed by its maximum, width before height.
  const double values[kNumGuiSizeValues] = {0.0,       mBaseWidth, mBaseHeight, mMinWidth,
                                            mMaxWidth, mMinHeight, mMaxHeight};
  for (int i = 0; i < kNumGuiSizeValues; ++i)
    mGuiSizeValues[i]->Set(values[i]);
}

bool IGraphicsResize::IsRecorded(const IControl* control) const
{
  return FindRecorded(control) != nullptr;
}

void IGraphicsResize::StoreSize()
{
  mBusy = true;
  // The file value is replaced only when it differs by at least kScaleWriteThreshold, so rounding
  // differences do not cause writes.
  if (std::fabs(ReadStoredScale(1.f) - mGuiScale) >= kScaleWriteThreshold)
    WriteStoredScale(mGuiScale);
  // Has to come before ComputePixelSize, which multiplies by the editor's scale and not by
  // mGuiScale.
  if (mEditor != nullptr)
    mEditor->SetGuiScale(mGuiScale);
  StoreGuiSizeValues();
  ComputePixelSize();
  if (mEditor != nullptr)
    mEditor->SetLogicalSize(mBaseWidth, mBaseHeight);
  // Compares the wanted size with the real window, so a drag that rounds to the same pixels sends
  // no resize notice.
  const bool resize = mEditor != nullptr && (mPixelWidth != mEditor->GetWindowPixelWidth() ||
                                             mPixelHeight != mEditor->GetWindowPixelHeight());
  if (resize)
    NotifyWindowResized();
  // NormalizeHandles comes after PlaceHandles because it corrects the rectangles just placed, and
  // all three steps come before the layout call so that the plug-in finds them in position.
  PlaceHandles();
  FitBackground();
  NormalizeHandles();
  if (mPlug != nullptr)
    mPlug->OnLayoutChange(mBaseWidth, mBaseHeight, 0);
  // The layout code may have resized the window itself; compare again.
  if (mEditor != nullptr &&
      (mPixelWidth != mEditor->GetWindowPixelWidth() || mPixelHeight != mEditor->GetWindowPixelHeight()))
  {
    mEditor->ResizeWindow(mPixelWidth, mPixelHeight);
    NotifyScale();
  }
  if (mEditor != nullptr)
    for (int i = 0; i < mEditor->GetControlCount(); ++i)
      mEditor->GetControl(i)->SetDirty(false);
  mBusy = false;
}

// Works only on the first call. Later calls of ApplyStoredSize keep the size reached since then
// instead of going back to the parameters.
void IGraphicsResize::ApplyStoredBaseSizeOnce()
{
  if (mStoredSizeApplied)
    return;
  mStoredSizeApplied = true;
  // The largest window the drawing layer can make at this scale, in control units.
  const double s = mEditor != nullptr ? static_cast<double>(mEditor->GetDpiScale()) * mGuiScale : mGuiScale;
  // Dividing by the scale turns the pixel limit into control units: at s = 2 the base size may
  // reach half of kMaxSurfacePixels. A scale that is not positive falls back to the stored
  // maximum.
  const double surfaceLimit = s > 0.0 ? kMaxSurfacePixels / s : kStoredMaxWidth;
  const double maxWidth = std::min<double>(kStoredMaxWidth, surfaceLimit);
  const double maxHeight = std::min<double>(kStoredMaxHeight, surfaceLimit);
  // The minimum is lowered to the maximum where needed, because std::clamp is undefined when its
  // lower bound exceeds its upper one.
  const double minWidth = std::min<double>(kStoredMinWidth, maxWidth);
  const double minHeight = std::min<double>(kStoredMinHeight, maxHeight);
  const double width = mGuiSizeValues[kGuiSizeBaseWidth]->Value();
  const double height = mGuiSizeValues[kGuiSizeBaseHeight]->Value();
  // Width and height are judged separately, so one usable value is taken even if the other is too
  // small.
  if (width >= kStoredSizeMinimum)
    mBaseWidth = static_cast<float>(std::clamp(width, minWidth, maxWidth));
  if (height >= kStoredSizeMinimum)
    mBaseHeight = static_cast<float>(std::clamp(height, minHeight, maxHeight));
}

void IGraphicsResize::ApplyStoredSize()
{
  mBusy = true;
  // Unlike StoreSize, this compares with the pixel size held before the call and not with the
  // window, so the old numbers must be saved before ComputePixelSize overwrites them.
  const std::int32_t rememberedWidth = mPixelWidth;
  const std::int32_t rememberedHeight = mPixelHeight;
  // The scale comes first: the stored size is bounded by the surface the scale allows.
  CheckStoredScale();
  if (mEditor != nullptr)
    mEditor->SetGuiScale(mGuiScale);
  ApplyStoredBaseSizeOnce();
  ComputePixelSize();
  if (mEditor != nullptr)
    mEditor->SetLogicalSize(mBaseWidth, mBaseHeight);
  const bool changed = mPixelWidth != rememberedWidth || mPixelHeight != rememberedHeight;
  if (changed)
    NotifyWindowResized();
  PlaceHandles();
  FitBackground();
  NormalizeHandles();
  // The last argument is 1 here and 0 in the calls from StoreSize and OnTick, which lets the
  // layout code tell applying a stored size from an ordinary change.
  if (mPlug != nullptr)
    mPlug->OnLayoutChange(mBaseWidth, mBaseHeight, 1);
  if (changed && mEditor != nullptr)
  {
    mEditor->ResizeWindow(mPixelWidth, mPixelHeight);
    NotifyScale();
  }
  mBusy = false;
}

// ---- Handles, background, notifications ----

IGraphicsResize* IGraphicsResize::AttachEdgeHandles()
{
  // Without an editor no handles are made and both pointers stay as they were, which is why the
  // placing code tests them.
  if (mEditor == nullptr)
    return this;
  const float width = static_cast<float>(mEditor->GetWindowPixelWidth());
  const float height = static_cast<float>(mEditor->GetWindowPixelHeight());
  const float thickness = static_cast<float>(mEdgeThickness);
  mBottomHandle = new VerticalResizing(mEditor, RectF(0.f, height - thickness, width, height));
  mRightHandle = new HorisontalResizing(mEditor, RectF(width - thickness, 0.f, width, height));
  mEditor->AddControl(mBottomHandle);
  mEditor->AddControl(mRightHandle);

  // Both handles are created in every mode and the unwanted one is only hidden: kEdgeRightOnly
  // hides the bottom one, kEdgeBottomOnly the right one.
  mBottomHandle->Hide(!mEdgeHandlesEnabled || mEdgeMode == kEdgeRightOnly);
  mRightHandle->Hide(!mEdgeHandlesEnabled || mEdgeMode == kEdgeBottomOnly);

  mRecordedControls.clear();
  mRecordedRects.clear();
  mRecordedIndex.clear();
  // Runs after the handles were added, so they are recorded along with the controls already
  // present.
  for (int i = 0; i < mEditor->GetControlCount(); ++i)
  {
    IControl* control = mEditor->GetControl(i);
    Record(control, control->GetDrawRect(), control->GetTargetRect());
  }
  // Recorded separately because AttachResizeControl adds this control to the editor only after
  // this method returns.
  Record(this, mCornerRect, mCornerRect);

  NotifyScale();
  for (int i = 0; i < mEditor->GetControlCount(); ++i)
    mEditor->GetControl(i)->SetDirty(false);
  mLayoutRecorded = true;
  return this;
}

void IGraphicsResize::PlaceHandles()
{
  const float s = mEditor != nullptr ? mEditor->GetDpiScale() * mEditor->GetGuiScale() : mGuiScale;
  if (!(s > 0.f))
    return;
  // Going back from whole pixels puts the handles on the real window edge. A base width of 333 at
  // scale 1.5 is 499.5, rounded to 500 pixels, and 500 / 1.5 gives 333.33 instead of 333.
  const float w = static_cast<float>(mPixelWidth) / s;
  const float h = static_cast<float>(mPixelHeight) / s;
  const float thickness = static_cast<float>(mEdgeThickness);
  if (mEdgeHandlesEnabled && mRightHandle != nullptr && mBottomHandle != nullptr)
  {
    // Moving keeps the handle's old length, so a second step stretches its far end to the new
    // height; the bottom handle gets the same treatment with its width.
    MoveRecordedTo(mRightHandle, w - thickness, 0.f, kRecordedBoth);
    SetRecordedBottom(mRightHandle, h, kRecordedBoth);
    MoveRecordedTo(mBottomHandle, 0.f, h - thickness, kRecordedBoth);
    SetRecordedRight(mBottomHandle, w, kRecordedBoth);
  }
  const float side = static_cast<float>(mCornerSize);
  MoveRecordedTo(this, w - side, h - side, kRecordedBoth);
  // The move above has just set mDrawRect through SetDrawRect, so the copy must be taken after it.
  mCornerRect = mDrawRect;
  SetDirty(false);
}

void IGraphicsResize::FitBackground()
{
  if (mEditor == nullptr || mEditor->GetControlCount() == 0)
    return;
  // The first control is taken to be the background and stretched over the whole base size. Its
  // recorded rectangles are left alone, so they still hold the size from when they were recorded.
  IControl* background = mEditor->GetControl(0);
  if (background == this || background == mRightHandle || background == mBottomHandle)
    return;
  const RectF rect(0.f, 0.f, mBaseWidth, mBaseHeight);
  background->SetDrawRect(rect);
  background->SetTargetRect(rect);
}

void IGraphicsResize::NormalizeHandles()
{
  const float extent = static_cast<float>(mMinEdgeExtent);
  if (mEdgeHandlesEnabled && mRightHandle != nullptr && mBottomHandle != nullptr)
  {
    const RectF right = mRightHandle->GetDrawRect();
    // A handle that is too thin grows inward and keeps its outer edge: with an extent of 6, one
    // from 796 to 800 becomes 794 to 800.
    if (right.W() < extent)
      SetRectsAndRecorded(mRightHandle, RectF(right.right - extent, 0.f, right.right, right.bottom));
    const RectF bottom = mBottomHandle->GetDrawRect();
    if (bottom.H() < extent)
      SetRectsAndRecorded(mBottomHandle, RectF(0.f, bottom.bottom - extent, bottom.right, bottom.bottom));
  }
  const RectF corner = mDrawRect;
  if (corner.W() != corner.H())
  {
    // The corner is made square from its shorter side, cut to a whole number: 12.6 by 10.9 gives
    // 10, unless mMinCornerSize is larger. Its bottom right point stays fixed.
    float side = std::trunc(std::min(corner.W(), corner.H()));
    if (side < static_cast<float>(mMinCornerSize))
      side = static_cast<float>(mMinCornerSize);
    SetRectsAndRecorded(this, RectF(corner.right - side, corner.bottom - side, corner.right, corner.bottom));
    mCornerRect = mDrawRect;
  }
}

void IGraphicsResize::NotifyScale()
{
  if (mEditor == nullptr)
    return;
  // Controls receive the combined factor, so a DPI scale of 2 and a GUI scale of 1.5 arrive as 3.
  const float scale = mEditor->GetDpiScale() * mEditor->GetGuiScale();
  for (int i = 0; i < mEditor->GetControlCount(); ++i)
    mEditor->GetControl(i)->OnScaleChanged(scale);
  for (int i = 0; i < mEditor->GetControlCount(); ++i)
    mEditor->GetControl(i)->SetDirty(false);
}

void IGraphicsResize::NotifyWindowResized()
{
  if (mEditor == nullptr)
    return;
  for (int i = 0; i < mEditor->GetControlCount(); ++i)
    mEditor->GetControl(i)->OnWindowResized();
}

// ---- Recorded rectangles ----

void IGraphicsResize::Record(IControl* control, const RectF& draw, const RectF& target)
{
  // The index must be taken before the push, while the size still equals the position of the new
  // entry. The two vectors grow together, and recording a control again makes the index point to
  // the newer entry.
  mRecordedIndex[control] = mRecordedControls.size();
  mRecordedControls.push_back(control);
  mRecordedRects.push_back({draw, target});
}

// The result points into a vector, so it must not be kept across a call of Record, which may move
// the elements.
IGraphicsResize::Recorded* IGraphicsResize::FindRecorded(const IControl* control)
{
  const auto it = mRecordedIndex.find(control);
  return it != mRecordedIndex.end() ? &mRecordedRects[it->second] : nullptr;
}

const IGraphicsResize::Recorded* IGraphicsResize::FindRecorded(const IControl* control) const
{
  const auto it = mRecordedIndex.find(control);
  return it != mRecordedIndex.end() ? &mRecordedRects[it->second] : nullptr;
}

// A control that was not recorded gives a default rectangle; IsRecorded tells the two cases apart.
RectF IGraphicsResize::GetRecordedDrawRect(const IControl* control) const
{
  const Recorded* recorded = FindRecorded(control);
  return recorded != nullptr ? recorded->draw : RectF();
}

RectF IGraphicsResize::GetRecordedTargetRect(const IControl* control) const
{
  const Recorded* recorded = FindRecorded(control);
  return recorded != nullptr ? recorded->target : RectF();
}

// The one place where live and recorded rectangles are changed together; the public edits only
// supply the function. A control without a record still gets its live rectangles changed, and null
// is ignored.
template <typename Edit> void IGraphicsResize::EditRecorded(IControl* control, int which, Edit edit)
{
  if (control == nullptr)
    return;
  Recorded* recorded = FindRecorded(control);
  if (which == kRecordedBoth || which == kRecordedDraw)
  {
    control->SetDrawRect(edit(control->GetDrawRect()));
    if (recorded != nullptr)
    {
      recorded->draw = edit(recorded->draw);
      // For the draw rectangle the record wins over the live one. If left is set to 10 while the
      // live top is 5 and the recorded top is 20, the control ends up with top 20.
      control->SetDrawRect(recorded->draw);
    }
  }
  if (which == kRecordedBoth || which == kRecordedTarget)
  {
    // The live and recorded target rectangles are each edited from their own old value, so they
    // can stay different, unlike the draw rectangles.
    control->SetTargetRect(edit(control->GetTargetRect()));
    if (recorded != nullptr)
      recorded->target = edit(recorded->target);
  }
}

void IGraphicsResize::SetRectsAndRecorded(IControl* control, const RectF& rect)
{
  // The function ignores the old rectangle, so live and recorded values end up identical.
  EditRecorded(control, kRecordedBoth, [&rect](const RectF&) { return rect; });
}

void IGraphicsResize::MoveRecordedTo(IControl* control, float x, float y, int which)
{
  EditRecorded(control, which, [x, y](const RectF& r) { return MovedTo(r, x, y); });
}

void IGraphicsResize::MoveRecordedLeftTo(IControl* control, float x, int which)
{
  EditRecorded(control, which, [x](const RectF& r) { return MovedTo(r, x, r.top); });
}

void IGraphicsResize::MoveRecordedTopTo(IControl* control, float y, int which)
{
  EditRecorded(control, which, [y](const RectF& r) { return MovedTo(r, r.left, y); });
}

void IGraphicsResize::SetRecordedLeft(IControl* control, float x, int which)
{
  // Only one edge moves, so the width changes, whereas MoveRecordedLeftTo shifts the whole
  // rectangle.
  EditRecorded(control, which, [x](const RectF& r) { return RectF(x, r.top, r.right, r.bottom); });
}

void IGraphicsResize::SetRecordedTop(IControl* control, float y, int which)
{
  EditRecorded(control, which, [y](const RectF& r) { return RectF(r.left, y, r.right, r.bottom); });
}

void IGraphicsResize::SetRecordedRight(IControl* control, float x, int which)
{
  EditRecorded(control, which, [x](const RectF& r) { return RectF(r.left, r.top, x, r.bottom); });
}

void IGraphicsResize::SetRecordedBottom(IControl* control, float y, int which)
{
  EditRecorded(control, which, [y](const RectF& r) { return RectF(r.left, r.top, r.right, y); });
}

// ---- Edge handles ----

HorisontalResizing::HorisontalResizing(IGraphics* graphics, const RectF& rect)
    : IControl(rect), mEditor(graphics)
{
  // Hover tracking is switched on for the editor so that OnMouseOver can show the resize cursor
  // before a button is pressed.
  if (mEditor != nullptr)
    mEditor->SetMouseOverTracking(true);
}

void HorisontalResizing::OnMouseOver(float x, float y, const MouseModifiers& mod)
{
  if (mEditor != nullptr)
    mEditor->SetCursorKind(IGraphicsResize::kCursorWestEast);
}

void HorisontalResizing::OnMouseOut()
{
  if (mEditor != nullptr)
    mEditor->SetCursorKind(IGraphicsResize::kCursorArrow);
}

void HorisontalResizing::OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod)
{
  if (mEditor != nullptr)
    mEditor->SetCursorKind(IGraphicsResize::kCursorWestEast);
  // Only requests the new width; the window follows on the resize control's next tick. If the
  // plug-in has no control of this class, the drag changes nothing but the cursor.
  if (IGraphicsResize* resize = IGraphicsResize::FromPlug(mPlug))
    resize->DragRightEdge(x);
}

VerticalResizing::VerticalResizing(IGraphics* graphics, const RectF& rect) : IControl(rect), mEditor(graphics)
{
  if (mEditor != nullptr)
    mEditor->SetMouseOverTracking(true);
}

void VerticalResizing::OnMouseOver(float x, float y, const MouseModifiers& mod)
{
  if (mEditor != nullptr)
    mEditor->SetCursorKind(IGraphicsResize::kCursorNorthSouth);
}

void VerticalResizing::OnMouseOut()
{
  if (mEditor != nullptr)
    mEditor->SetCursorKind(IGraphicsResize::kCursorArrow);
}

void VerticalResizing::OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod)
{
  if (mEditor != nullptr)
    mEditor->SetCursorKind(IGraphicsResize::kCursorNorthSouth);
  // The counterpart for height: x is ignored, so a slanted drag on this edge cannot alter the
  // width.
  if (IGraphicsResize* resize = IGraphicsResize::FromPlug(mPlug))
    resize->DragBottomEdge(y);
}
