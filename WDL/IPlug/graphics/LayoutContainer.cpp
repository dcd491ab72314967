#include "WDL/IPlug/graphics/LayoutContainer.h"

#include <algorithm>

#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/IGraphicsResize.h"
#include "WDL/IPlug/IPlugBase.h"

namespace
{
void AppendCodes(std::vector<std::int32_t>& codes, int code)
{
  if (code == kAnchorAll)
  {
    for (int c = kAnchorLeft; c <= kAnchorBottom; ++c)
      codes.push_back(c);
    return;
  }
  codes.push_back(code);
}

RectF MovedTo(const RectF& r, float x, float y)
{
  return RectF(x, y, x + r.W(), y + r.H());
}
} // namespace

LayoutContainer::LayoutContainer(IPlugBase* plug, LayoutContainer* parent) : mPlug(plug), mParent(parent)
{
}

LayoutContainer::~LayoutContainer()
{
  for (LayoutContainer* child : mChildren)
    delete child;
}

LayoutContainer* LayoutContainer::AddChild()
{
  auto* child = new LayoutContainer(mPlug, this);
  mChildren.push_back(child);
  return child;
}

LayoutContainer* LayoutContainer::Root()
{
  LayoutContainer* c = this;
  while (c->mParent != nullptr)
    c = c->mParent;
  return c;
}

void LayoutContainer::PushCurrent()
{
  Root()->mOpenStack.push_back(this);
}

void LayoutContainer::PopCurrent()
{
  std::vector<LayoutContainer*>& stack = Root()->mOpenStack;
  // Normally the top; removing from further down keeps a mismatched pop from closing the wrong one.
  auto it = std::find(stack.rbegin(), stack.rend(), this);
  if (it != stack.rend())
    stack.erase(std::next(it).base());
}

LayoutContainer* LayoutContainer::GetOpenContainer() const
{
  return mOpenStack.empty() ? nullptr : mOpenStack.back();
}

IGraphicsResize* LayoutContainer::ResizeControl() const
{
  return IGraphicsResize::FromPlug(mPlug);
}

void LayoutContainer::AddMember(IControl* control)
{
  if (control == nullptr)
    return;
  LayoutMember member;
  member.control = control;
  member.drawRect = control->GetDrawRect();
  member.targetRect = control->GetTargetRect();
  mMembers.push_back(std::move(member));

  RectF u = mBaseBounds.Union(control->GetDrawRect());
  IGraphics* editor = control->GetGUI();
  if (editor == nullptr && mPlug != nullptr)
    editor = dynamic_cast<IGraphics*>(mPlug->GetGraphics());
  u.left = std::max(0.f, u.left);
  u.top = std::max(0.f, u.top);
  if (editor != nullptr)
  {
    if (editor->GetGuiScale() > 0.f && editor->GetDpiScale() > 0.f)
    {
      const float maxRight = static_cast<float>(
          static_cast<int>(editor->GetWindowPixelWidth() / editor->GetGuiScale() / editor->GetDpiScale()));
      const float maxBottom = static_cast<float>(
          static_cast<int>(editor->GetWindowPixelHeight() / editor->GetGuiScale() / editor->GetDpiScale()));
      u.right = std::min(maxRight, u.right);
      u.bottom = std::min(maxBottom, u.bottom);
    }
  }
  mBounds = mBaseBounds = u;
  for (LayoutContainer* a = mParent; a != nullptr; a = a->mParent)
    a->mBounds = a->mBaseBounds = a->mBaseBounds.Union(u);
}

void LayoutContainer::AnchorLastControl(int code, float offset)
{
  if (mMembers.empty())
    return;
  LayoutMember& last = mMembers.back();
  const std::size_t before = last.anchorCodes.size();
  AppendCodes(last.anchorCodes, code);
  last.anchorOffsets.resize(before, 0.f);
  last.anchorOffsets.resize(last.anchorCodes.size(), offset);
}

void LayoutContainer::AnchorToParent(int code)
{
  AppendCodes(mOwnAnchorCodes, code);
}

// ---- Moves ----

void LayoutContainer::RestoreBeforeMove()
{
  if (!mClampToParent || mParent == nullptr || mRestoring || mClamping || mSavedBounds.IsAllZero())
    return;
  mRestoring = true;
  const RectF saved = mSavedBounds;
  MoveX(saved.left - mBounds.left);
  MoveY(saved.top - mBounds.top);
  MoveRightEdge(saved.right - mBounds.right);
  MoveBottomEdge(saved.bottom - mBounds.bottom);
  mRestoring = false;
}

void LayoutContainer::ClampToParent()
{
  if (!mClampToParent || mParent == nullptr || mRestoring || mClamping)
    return;
  mClamping = true;
  mSavedBounds = RectF();
  const RectF before = mBounds;
  const RectF& p = mParent->mBounds;
  if (mBounds.left < p.left)
    MoveToX(p.left);
  if (p.top > mBounds.top)
    MoveY(p.top - mBounds.top);
  if (p.right < mBounds.right)
    MoveRightEdge(p.right - mBounds.right);
  if (p.bottom < mBounds.bottom)
    MoveBottomEdge(p.bottom - mBounds.bottom);
  if (!(mBounds == before))
    mSavedBounds = before;
  mClamping = false;
}

void LayoutContainer::TranslateMembers()
{
  IGraphicsResize* resize = ResizeControl();
  for (const LayoutMember& member : mMembers)
  {
    IControl* control = member.control;
    // Controls recorded by the resize control move from their recorded place; others (added after
    // recording, or in an editor without one) from where they are now.
    const bool recorded = resize != nullptr && resize->IsRecorded(control);
    const RectF draw = recorded ? resize->GetRecordedDrawRect(control) : control->GetDrawRect();
    const RectF target = recorded ? resize->GetRecordedTargetRect(control) : control->GetTargetRect();
    const float drawX = draw.left - mBaseBounds.left + mBounds.left;
    const float drawY = draw.top - mBaseBounds.top + mBounds.top;
    const float targetX = target.left - mBaseBounds.left + mBounds.left;
    const float targetY = target.top - mBaseBounds.top + mBounds.top;
    if (resize != nullptr)
    {
      resize->MoveRecordedTo(control, drawX, drawY, IGraphicsResize::kRecordedDraw);
      resize->MoveRecordedTo(control, targetX, targetY, IGraphicsResize::kRecordedTarget);
    }
    else
    {
      control->SetDrawRect(MovedTo(control->GetDrawRect(), drawX, drawY));
      control->SetTargetRect(MovedTo(control->GetTargetRect(), targetX, targetY));
    }
  }
  mBaseBounds = mBounds;
}

void LayoutContainer::RelayoutMembers()
{
  if (IGraphicsResize* resize = ResizeControl(); resize != nullptr && resize->IsLayoutRecorded())
    for (const LayoutMember& member : mMembers)
      ApplyMemberAnchors(*resize, member);
  mBaseBounds = mBounds;
}

void LayoutContainer::MoveX(float dx)
{
  RestoreBeforeMove();
  mBounds.left += dx;
  mBounds.right += dx;
  TranslateMembers();
  for (LayoutContainer* child : mChildren)
    child->MoveX(dx);
  ClampToParent();
}

void LayoutContainer::MoveY(float dy)
{
  RestoreBeforeMove();
  mBounds.top += dy;
  mBounds.bottom += dy;
  TranslateMembers();
  for (LayoutContainer* child : mChildren)
    child->MoveY(dy);
  ClampToParent();
}

void LayoutContainer::MoveTopEdge(float dy)
{
  RestoreBeforeMove();
  mBounds.top += dy;
  RelayoutMembers();
  for (LayoutContainer* child : mChildren)
    for (const std::int32_t code : child->mOwnAnchorCodes)
    {
      if (code == kAnchorTop)
        child->MoveTopEdge(dy);
      else if (code == kAnchorMoveWithTop)
        child->MoveY(dy);
      else if (code == kAnchorCentreVertical)
        child->MoveY(dy / 2.f);
    }
  ClampToParent();
}

void LayoutContainer::MoveBottomEdge(float dy)
{
  RestoreBeforeMove();
  mBounds.bottom += dy;
  RelayoutMembers();
  for (LayoutContainer* child : mChildren)
    for (const std::int32_t code : child->mOwnAnchorCodes)
    {
      if (code == kAnchorBottom)
        child->MoveBottomEdge(dy);
      else if (code == kAnchorMoveWithBottom)
        child->MoveY(dy);
      else if (code == kAnchorCentreVertical)
        child->MoveY(dy / 2.f);
    }
  ClampToParent();
}

void LayoutContainer::MoveRightEdge(float dx)
{
  RestoreBeforeMove();
  const float left = mBounds.left;
  const float rightBefore = mBounds.right;
  mBounds.right += dx;
  const float rightAfter = mBounds.right;
  RelayoutMembers();
  for (LayoutContainer* child : mChildren)
    for (const std::int32_t code : child->mOwnAnchorCodes)
    {
      if (code == kAnchorRight)
        child->MoveRightEdge(dx);
      else if (code == kAnchorMoveWithRight)
        child->MoveX(dx);
      else if (code == kAnchorCentreHorizontal)
      {
        // The child's centre keeps its relative position between the left and the right edge.
        const float l = child->mBounds.left;
        const float r = child->mBounds.right;
        const float width = rightBefore - left;
        const float centre = width != 0.f ? left + ((l + r) / 2.f - left) / width * (rightAfter - left)
                                          : (left + rightAfter) / 2.f;
        child->MoveToX(centre - (r - l) / 2.f);
      }
    }
  ClampToParent();
}

void LayoutContainer::ApplyMemberAnchors(IGraphicsResize& resize, const LayoutMember& member)
{
  IControl* control = member.control;
  const float L0 = mBaseBounds.left, T0 = mBaseBounds.top, R0 = mBaseBounds.right, B0 = mBaseBounds.bottom;
  const float L = mBounds.left, T = mBounds.top, R = mBounds.right, B = mBounds.bottom;
  const bool recorded = resize.IsRecorded(control);
  const RectF d = recorded ? resize.GetRecordedDrawRect(control) : control->GetDrawRect();
  const RectF t = recorded ? resize.GetRecordedTargetRect(control) : control->GetTargetRect();
  const RectF currentDraw = control->GetDrawRect();
  const RectF currentTarget = control->GetTargetRect();

  // Proportional codes need an extent to be proportional to; in a container that had none they
  // leave the member where it is rather than give it non-finite edges.
  const bool hasWidth = R0 - L0 != 0.f;
  const bool hasHeight = B0 - T0 != 0.f;

  for (std::size_t i = 0; i < member.anchorCodes.size(); ++i)
  {
    const int code = member.anchorCodes[i];
    if (!hasWidth &&
        (code == kAnchorCentreHorizontal || code == kAnchorLeftRelative || code == kAnchorRightRelative))
      continue;
    if (!hasHeight &&
        (code == kAnchorCentreVertical || code == kAnchorTopRelative || code == kAnchorBottomRelative))
      continue;
    const float m = i < member.anchorOffsets.size() ? member.anchorOffsets[i] : 0.f;
    for (const int which : {IGraphicsResize::kRecordedDraw, IGraphicsResize::kRecordedTarget})
    {
      const RectF& r = which == IGraphicsResize::kRecordedDraw ? d : t;
      const RectF& current = which == IGraphicsResize::kRecordedDraw ? currentDraw : currentTarget;
      const float w = current.W();
      const float h = current.H();
      switch (code)
      {
      case kAnchorLeft:
        resize.SetRecordedLeft(control, r.left - L0 + L + m, which);
        break;
      case kAnchorTop:
        resize.SetRecordedTop(control, r.top - T0 + T + m, which);
        break;
      case kAnchorRight:
        resize.SetRecordedRight(control, R - (R0 - r.right) + m, which);
        break;
      case kAnchorBottom:
        resize.SetRecordedBottom(control, B - (B0 - r.bottom) + m, which);
        break;
      case kAnchorMoveWithLeft:
        resize.MoveRecordedLeftTo(control, r.left - L0 + L + m, which);
        break;
      case kAnchorMoveWithTop:
        resize.MoveRecordedTopTo(control, r.top - T0 + T + m, which);
        break;
      case kAnchorMoveWithRight:
        resize.MoveRecordedLeftTo(control, R - (R0 - r.left) + m, which);
        break;
      case kAnchorMoveWithBottom:
        resize.MoveRecordedTopTo(control, B - (B0 - r.top) + m, which);
        break;
      case kAnchorCentreVertical:
        resize.MoveRecordedTopTo(
            control, B - (B0 - (r.top + r.bottom) / 2.f) / (B0 - T0) * (B - T) - h / 2.f + m, which);
        break;
      case kAnchorCentreHorizontal:
        resize.MoveRecordedLeftTo(
            control, R - (R0 - (r.left + r.right) / 2.f) / (R0 - L0) * (R - L) - w / 2.f + m, which);
        break;
      case kAnchorLeftRelative:
        resize.SetRecordedLeft(control, (r.left - L0) / (R0 - L0) * (R - L) + L + m, which);
        break;
      case kAnchorTopRelative:
        resize.SetRecordedTop(control, (r.top - T0) / (B0 - T0) * (B - T) + T + m, which);
        break;
      case kAnchorRightRelative:
        resize.SetRecordedRight(control, R - (R0 - r.right) / (R0 - L0) * (R - L) + m, which);
        break;
      case kAnchorBottomRelative:
        resize.SetRecordedBottom(control, B - (B0 - r.bottom) / (B0 - T0) * (B - T) + m, which);
        break;
      default:
        break;
      }
    }
  }
}

// ---- Show, hide, gray ----

bool LayoutContainer::AnyAncestorHidden() const
{
  for (const LayoutContainer* a = mParent; a != nullptr; a = a->mParent)
    if (a->mHidden)
      return true;
  return false;
}

bool LayoutContainer::AnyAncestorGrayed() const
{
  for (const LayoutContainer* a = mParent; a != nullptr; a = a->mParent)
    if (a->mGrayed)
      return true;
  return false;
}

void LayoutContainer::HideMembers()
{
  for (LayoutMember& member : mMembers)
    member.control->Hide(true);
  for (LayoutContainer* child : mChildren)
    child->HideMembers();
}

void LayoutContainer::ShowMembers()
{
  for (LayoutMember& member : mMembers)
    member.control->Hide(false);
}

void LayoutContainer::GrayOutMembers()
{
  for (LayoutMember& member : mMembers)
    member.control->GrayOut(true);
}

void LayoutContainer::UnGrayMembers()
{
  for (LayoutMember& member : mMembers)
    member.control->GrayOut(false);
}

void LayoutContainer::Hide()
{
  mHidden = true;
  HideMembers();
}

void LayoutContainer::Show()
{
  mHidden = false;
  if (AnyAncestorHidden())
  {
    HideMembers();
    return;
  }
  ShowMembers();
  for (LayoutContainer* child : mChildren)
    child->ShowSubtree();
}

void LayoutContainer::ShowSubtree()
{
  if (mHidden || AnyAncestorHidden())
  {
    HideMembers();
    return;
  }
  ShowMembers();
  for (LayoutContainer* child : mChildren)
    child->ShowSubtree();
}

void LayoutContainer::GrayOut()
{
  mGrayed = true;
  GrayOutSubtree();
}

void LayoutContainer::GrayOutSubtree()
{
  GrayOutMembers();
  for (LayoutContainer* child : mChildren)
    child->GrayOutSubtree();
}

void LayoutContainer::UnGraySubtree()
{
  if (mGrayed || AnyAncestorGrayed())
  {
    GrayOutSubtree();
    return;
  }
  UnGrayMembers();
  for (LayoutContainer* child : mChildren)
    child->UnGraySubtree();
}
