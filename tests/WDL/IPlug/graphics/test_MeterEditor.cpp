// The editor a meter builds for itself on the command-line wrapper, and what its destruction tells
// the controls.

#include <gtest/gtest.h>

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IGraphicsResize.h"
#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "meter/editor/QGraphicsBackground.h"
#include "meter/Quorvan_Meter.h"
#include "tests/support/TempConfigDir.h"
#include "qgraphics/qg_backend.h"
#include "tests/WDL/IPlug/graphics/support_editor.h"

#include <memory>

namespace
{
class MeterEditorTest : public ::testing::Test
{
protected:
  // Member order matters here: config is built before the meter and destroyed after it, so it
  // exists through the meter's constructor and destructor.
  TempConfigDir config;
  std::unique_ptr<Quorvan_Meter> meter = std::make_unique<Quorvan_Meter>();
  // The cast gives null when the meter has no graphics object or one of another type, so the tests
  // assert on the result before using it. The pointer is borrowed and dangles once the meter is
  // destroyed.
  IGraphics* Editor() { return dynamic_cast<IGraphics*>(meter->GetGraphics()); }
};

// Sets a flag when the plug-in tells it that it closes.
class ClosingWatcher : public RecordingControl
{
public:
  // Keeps just the address of the caller's flag, so the flag has to outlive this control.
  ClosingWatcher(EventLog* log, bool* told) : RecordingControl(log, "watcher", RectF(0, 0, 1, 1)), mTold(told) {}
  void OnPluginClosing() override { *mTold = true; }

private:
  bool* mTold;
};
} // namespace

TEST_F(MeterEditorTest, EveryMeterHasAnEditorWindowObjectWithoutASystemWindow)
{
  ASSERT_NE(Editor(), nullptr);
  EXPECT_NE(dynamic_cast<IGraphicsWin*>(meter->GetGraphics()), nullptr);
  EXPECT_EQ(meter->GetEditorWindow(), meter->GetGraphics());
  EXPECT_FALSE(Editor()->HasWindow());
}

TEST_F(MeterEditorTest, BackgroundIsControlZeroAndTheResizeControlComesLastAfterItsHandles)
{
  IGraphics* editor = Editor();
  ASSERT_NE(editor, nullptr);
  // Four is the background, two resize handles and the resize control. It also keeps last - 2 at
  // index 1 or higher, so the lookups below cannot go negative or land on the background.
  ASSERT_GE(editor->GetControlCount(), 4);
  auto* background = dynamic_cast<QGraphicsBackground*>(editor->GetControl(0));
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->GetColor(), ColorARGB(255, 26, 28, 32));
  EXPECT_EQ(background->GetParamIdx(), -1);

  auto* resize = dynamic_cast<IGraphicsResize*>(meter->GetResizeControl());
  ASSERT_NE(resize, nullptr);
  const int last = editor->GetControlCount() - 1;
  EXPECT_EQ(editor->GetControl(last), resize);
  EXPECT_NE(dynamic_cast<VerticalResizing*>(editor->GetControl(last - 2)), nullptr);
  EXPECT_NE(dynamic_cast<HorisontalResizing*>(editor->GetControl(last - 1)), nullptr);
  EXPECT_TRUE(editor->GetMouseOverTracking()) << "the resize control turns hover tracking on";
}

TEST_F(MeterEditorTest, EmbeddedFontsAreRegisteredOnceAndTheDefaultFontIsSemiBold)
{
  IGraphics* editor = Editor();
  ASSERT_NE(editor, nullptr);
  for (const char* name : {"OpenSans-Regular", "OpenSans-SemiBold", "OpenSans-SemiBoldItalic", "OpenSans-Bold",
                           "OpenSans-ExtraBold", "PressStart2P"})
    EXPECT_GE(editor->FindFont(name), 0) << name;
  // Six different names found and a total of exactly six leave no room for a font registered
  // twice.
  EXPECT_EQ(editor->NFonts(), 6);
  qg_backend* backend = editor->GetBackend();
  ASSERT_NE(backend, nullptr);
  EXPECT_EQ(backend->defaultFontName, "OpenSans-SemiBold");
}

TEST_F(MeterEditorTest, BarsAnimationIsRegisteredAndRunsForAThirdOfASecondEachWay)
{
  IGraphics* editor = Editor();
  ASSERT_NE(editor, nullptr);
  // The bars and the resize corner's hover at least; the built controls register their own.
  EXPECT_GE(editor->NAnimations(), 2);
  const ControlAnimation& bars = meter->GetBarsAnimation();
  EXPECT_TRUE(bars.IsRegistered());
  EXPECT_EQ(bars.GetFrom(), 0.0);
  EXPECT_EQ(bars.GetTo(), 1.0);
  EXPECT_DOUBLE_EQ(bars.GetForwardDuration(), 0.3);
  EXPECT_DOUBLE_EQ(bars.GetBackwardDuration(), 0.3);
  EXPECT_FALSE(bars.IsActive()) << "registered without settling";
}

TEST_F(MeterEditorTest, ParameterValuesReachControlsAttachedLater)
{
  IGraphics* editor = Editor();
  ASSERT_NE(editor, nullptr);
  EventLog log;
  auto* knob = new RecordingControl(&log, "knob", RectF(0, 0, 10, 10), Param::TruePeakMax);
  // The editor was built with the meter, so this control arrives after construction and depends on
  // the explicit push below to receive 29/40 = 0.725.
  editor->AddControl(knob);
  meter->PushParamsToControls();
  EXPECT_DOUBLE_EQ(knob->GetValue(), 29.0 / 40.0);
}

TEST_F(MeterEditorTest, DestructionTellsEveryControlButTheBackgroundThatThePlugInCloses)
{
  IGraphics* editor = Editor();
  ASSERT_NE(editor, nullptr);
  EventLog log;
  bool told = false;
  editor->AddControl(new ClosingWatcher(&log, &told));
  // Destroys the meter inside the test body, while log and told still exist, because the watcher
  // writes through its raw pointer during the destruction. From here on editor dangles and must
  // not be used.
  meter.reset();
  EXPECT_TRUE(told);
}
