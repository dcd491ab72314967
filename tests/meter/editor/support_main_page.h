#pragma once
// The constructed meter's main page for the builder's tests: rows of a control table (class,
// rect, anchors, container, tooltip, stored member) checked against a run of the editor's
// controls, where each control sits in the layout trees, and the panels drawn as the editor
// draws them.

#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "meter/editor/MeterEditorLinks.h"
#include "tests/meter/displays/support_render.h"
#include "tests/meter/support_state.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <typeinfo>
#include <vector>

using ContainerOf = std::function<LayoutContainer*(MeterEditorLinks&)>;
using StoredAs = std::function<IControl*(MeterEditorLinks&)>;

struct ControlRow
{
  const char* cls;
  std::function<bool(IControl*)> is;
  RectF rect;
  std::vector<int> anchors;
  ContainerOf container;
  const char* tooltip; // null: none
  StoredAs stored = nullptr; // the link that keeps the control, when one does
};

// Exactly of class T, not of a class derived from it.
template <class T> std::function<bool(IControl*)> Is()
{
  return [](IControl* c) { return c != nullptr && typeid(*c) == typeid(T); };
}
#define CLASS(T) #T, Is<T>()

// A container of the page with its parent and its anchor codes to the parent.
struct ContainerRow
{
  const char* name;
  LayoutContainer* container;
  LayoutContainer* parent;
  std::vector<int> anchors;
};

struct Placement
{
  LayoutContainer* container = nullptr;
  const LayoutMember* member = nullptr;
};

// Every member of the tree by its control.
void Collect(LayoutContainer* container, std::map<IControl*, Placement>& out);
// The container itself or one of its ancestors is the given one.
bool Within(const LayoutContainer* container, const LayoutContainer* ancestor);

class MainPageTest : public ::testing::Test
{
protected:
  MeterEditorLinks& L() { return meter->GetEditorLinks(); }
  IGraphics& Editor() { return *meter->GetEditorWindow(); }
  int IndexOf(const IControl* control);
  // The first control from `from` on that the predicate accepts; -1 when none does.
  int Find(const std::function<bool(IControl*)>& is, int from = 0);
  // Checks a run of rows against the controls from `first` on; returns the index after it.
  int CheckRun(const std::vector<ControlRow>& rows, int first);
  void CheckContainers(const std::vector<ContainerRow>& rows);
  // The shown controls that lie in one of the panels, in creation order, clipped to their rects.
  void DrawPanels(RenderTarget& target, const std::vector<LayoutContainer*>& panels);

  TempConfigDir config;
  std::unique_ptr<StateTestMeter> meter = MakeStateTestMeter();
};
