#pragma once
// A node of the editor's tree of layout rectangles. While a container is open (PushCurrent), every
// control the editor attaches becomes its member and widens it and its ancestors. Moving the
// container or one of its edges re-places the members and the child containers by their anchor
// codes; showing, hiding and graying act on whole subtrees. Member rectangles are changed through
// the resize control's recorded rectangles, so layout and GUI scaling stay consistent.
// GUI thread only.

#include <cstdint>
#include <vector>

#include "qgraphics/qg_types.h"

class IControl;
class IGraphicsResize;
class IPlugBase;

// How a member edge or a child container follows the container. 1-4 and 5-8 refer to the
// container's left, top, right and bottom edge in this order.
enum AnchorCode : std::int32_t
{
  kAnchorAll = 0, // stands for 1, 2, 3 and 4
  kAnchorLeft = 1,
  kAnchorTop = 2,
  kAnchorRight = 3,
  kAnchorBottom = 4,
  kAnchorMoveWithLeft = 5,
  kAnchorMoveWithTop = 6,
  kAnchorMoveWithRight = 7,
  kAnchorMoveWithBottom = 8,
  kAnchorCentreVertical = 9,
  kAnchorCentreHorizontal = 10,
  kAnchorLeftRelative = 11,
  kAnchorTopRelative = 12,
  kAnchorRightRelative = 13,
  kAnchorBottomRelative = 14
};

struct LayoutMember
{
  IControl* control = nullptr; // not owned: the editor owns the controls
  RectF drawRect;              // at the time it was added
  RectF targetRect;
  std::vector<std::int32_t> anchorCodes;
  std::vector<float> anchorOffsets; // one per code
};

class LayoutContainer
{
public:
  // A root when parent is null. The plug-in is not owned.
  explicit LayoutContainer(IPlugBase* plug, LayoutContainer* parent = nullptr);
  // Deletes the children; members are left alone.
  ~LayoutContainer();
  LayoutContainer(const LayoutContainer&) = delete;
  LayoutContainer& operator=(const LayoutContainer&) = delete;

  // A new child with the same plug-in, owned by this container; it is not opened.
  LayoutContainer* AddChild();
  // Open and close this container on its root's open-container stack.
  void PushCurrent();
  void PopCurrent();
  // The top of this root's open-container stack (the container that receives newly attached
  // controls), or null when none is open.
  LayoutContainer* GetOpenContainer() const;

  // Called by the editor for the open container of each root.
  void AddMember(IControl* control);
  // Appends to the last member's anchors; code 0 appends 1, 2, 3 and 4, each with the offset.
  void AnchorLastControl(int code, float offset);
  // Appends to this container's own codes (how it follows its parent); code 0 gives 1-4.
  void AnchorToParent(int code);
  void EnableClampToParent() { mClampToParent = true; }

  void MoveX(float dx);
  void MoveToX(float x) { MoveX(x - mBounds.left); }
  void MoveY(float dy);
  // There is no left-edge move: the left edge only moves with the whole container.
  void MoveTopEdge(float dy);
  void MoveRightEdge(float dx);
  void MoveBottomEdge(float dy);

  void Hide();
  void Show();
  void GrayOut();
  // Hides the members of this whole subtree.
  void HideMembers();
  void ShowMembers();
  void GrayOutMembers();
  void UnGrayMembers();
  void GrayOutSubtree();
  void ShowSubtree();
  void UnGraySubtree();

  const RectF& GetBounds() const { return mBounds; }
  const RectF& GetBaseBounds() const { return mBaseBounds; }
  const RectF& GetSavedBounds() const { return mSavedBounds; }
  LayoutContainer* GetParent() const { return mParent; }
  int NChildren() const { return static_cast<int>(mChildren.size()); }
  LayoutContainer* GetChild(int index) const { return mChildren[static_cast<std::size_t>(index)]; }
  int NMembers() const { return static_cast<int>(mMembers.size()); }
  const LayoutMember& GetMember(int index) const { return mMembers[static_cast<std::size_t>(index)]; }
  const std::vector<std::int32_t>& GetOwnAnchorCodes() const { return mOwnAnchorCodes; }
  bool IsHidden() const { return mHidden; }
  bool IsGrayed() const { return mGrayed; }

private:
  LayoutContainer* Root();
  bool AnyAncestorHidden() const;
  bool AnyAncestorGrayed() const;
  // The resize control of the plug-in, or null.
  IGraphicsResize* ResizeControl() const;
  void RestoreBeforeMove();
  void ClampToParent();
  void TranslateMembers();
  void RelayoutMembers();
  void ApplyMemberAnchors(IGraphicsResize& resize, const LayoutMember& member);

  IPlugBase* mPlug = nullptr;
  // Far out on the left and top, so that the first member defines the container.
  RectF mBounds{999999.f, 999999.f, 0.f, 0.f};
  RectF mBaseBounds;
  std::vector<LayoutContainer*> mChildren; // owned
  std::vector<LayoutMember> mMembers;
  std::vector<LayoutContainer*> mOpenStack; // roots only
  std::vector<std::int32_t> mOwnAnchorCodes;
  LayoutContainer* mParent = nullptr;
  bool mHidden = false;
  bool mGrayed = false;
  RectF mSavedBounds; // bounds before the last clamp to the parent; all-zero: none
  bool mClampToParent = false;
  bool mClamping = false;
  bool mRestoring = false;
};
