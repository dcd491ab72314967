// The dropped-file text on a real meter's headless editor: texts a state load brings, emptied
// by a measurement reset, the information panel's placement and font, the shortened paths, and
// its copy of the texts while another thread writes them under the spin lock.
#include "meter/editor/DragAndDropFileText.h"

#include "WDL/IPlug/RecursiveSpinLock.h"
#include "meter/core/MeasurementStateExtras.h"
#include "tests/meter/displays/support_render.h"
#include "tests/meter/editor/support_control_editor.h"

#include <atomic>
#include <string>
#include <thread>

namespace
{
// The texts of one publication. Paths and channels hold one entry per line, joined by newlines,
// and the line count is carried beside them, not derived from them.
struct DropTexts
{
  std::string name, summary, paths, channels, configuration;
  int lines = 0;
};

DropTexts Lines(int count, const std::string& path = "/audio/programme.wav")
{
  // A count of 2 gives the channels C0 and C1; the fourth entry reads LFE3, because index 3 gets
  // the other prefix. A count of 0 leaves both lists empty.
  DropTexts t{"programme", "WAV | STEREO", "", "", "STEREO", count};
  for (int i = 0; i < count; ++i)
  {
    t.paths += (i > 0 ? "\n" : "") + path;
    t.channels += (i > 0 ? "\n" : "") + std::string(i == 3 ? "LFE" : "C") + std::to_string(i);
  }
  return t;
}

// As the file job publishes them: under the plug-in's lock.
void Publish(Quorvan_Meter& meter, const DropTexts& t)
{
  // One guard spans all the assignments, so a reader that takes the same lock finds a whole set of
  // texts, never a mix of two.
  SpinLockGuard guard(meter.GetSpinLock());
  MeasurementStateExtras& x = meter.GetStateExtras();
  x.dropFileLine = t.name;
  x.dropCaptionLine = t.summary;
  x.dropFilePath = t.paths;
  x.dropChannelList = t.channels;
  x.dropChannelConfiguration = t.configuration;
  x.dropChannelLineCount = t.lines;
  x.dropLayoutChanged = true;
}

// Enlarges the bench's editor to 1390 by 630 and points its drawing at an image of the same size,
// so that logical coordinates can be used directly to read pixels.
class DroppedFileTextTest : public ControlEditorTest
{
protected:
  void SetUp() override
  {
    // Must come first: mEditor is null until the base has set up the bench.
    ControlEditorTest::SetUp();
    mEditor->SetWindowPixelSize(1390, 630);
    mEditor->SetLogicalSize(1390.f, 630.f);
    mEditor->SetDrawingTarget(&mTarget.Ctx(), mTarget.Surface());
    mEditor->LoadFontsOnce(mTarget.Ctx());
  }
  // The image is a member of this class and is destroyed before the base's meter, which owns the
  // editor, so the editor has to let go of it here.
  void TearDown() override { mEditor->SetDrawingTarget(nullptr, nullptr); }

  DragAndDropFileText* Make(const RectF& rect)
  {
    return Add(new DragAndDropFileText(mMeter.get(), rect, mClock));
  }
  // The editor's redraw checks with a draw of the control after each.
  void Run(DragAndDropFileText& text, double ms)
  {
    // Time moves in whole steps of 6 ms: 30 ms makes 5 draws, and 400 ms makes 67 draws over 402
    // ms. The image is cleared before each draw, so the pixels left at the end are those of the
    // last one.
    for (double t = 0; t < ms; t += 6)
    {
      Advance(6);
      mTarget.Clear();
      mEditor->SetCurrentControlRect(text.GetDrawRect());
      text.Draw(*mEditor);
    }
  }
  void HoverIcon(DragAndDropFileText& text)
  {
    // The icon has a place only once the name line was drawn, so publish the texts and call Run
    // before this.
    const RectF icon = text.GetIconRect();
    text.OnMouseOver((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2, MouseModifiers());
  }

  RenderTarget mTarget{1390, 630};
};
} // namespace

TEST_F(DroppedFileTextTest, ShowsTheTextsAStateLoadBringsAndEmptiesThemOnAReset)
{
  auto* text = Make(RectF(840, 425, 1255, 460));
  auto source = MakeStateTestMeter();
  Publish(*source, Lines(2));
  const StateChunk chunk = SaveChunk(*source);

  // The load resets the measurement before it reads the texts: they stay.
  ASSERT_EQ(mMeter->LoadState(chunk, 0), chunk.Size());
  // The getters are read only after some redraw checks, which give the control time to take over
  // the loaded texts.
  Run(*text, 30);
  EXPECT_EQ(text->GetName(), "programme");
  EXPECT_EQ(text->GetSummary(), "WAV | STEREO");
  EXPECT_EQ(text->GetFilePaths(), Lines(2).paths);
  EXPECT_EQ(text->GetChannelNames(), "C0\nC1");
  EXPECT_EQ(text->GetConfiguration(), "STEREO");
  EXPECT_EQ(text->GetLineCount(), 2);
  EXPECT_FALSE(text->GetIconRect().IsAllZero()) << "the name line was drawn";
  // A save keeps them.
  auto copy = MakeStateTestMeter();
  // Saving the loaded meter and loading that chunk into a third one shows that the texts are in
  // the meter's state, not just in the control.
  const StateChunk again = SaveChunk(*mMeter);
  ASSERT_EQ(copy->LoadState(again, 0), again.Size());
  EXPECT_EQ(copy->GetStateExtras().dropFileLine, "programme");

  mMeter->ResetMeasurement();
  Run(*text, 30);
  for (const std::string* shown : {&text->GetName(), &text->GetSummary(), &text->GetFilePaths(),
                                   &text->GetChannelNames(), &text->GetConfiguration()})
    EXPECT_EQ(*shown, "");
  // Gone from the state too: a save after the reset carries no file.
  const StateChunk afterReset = SaveChunk(*mMeter);
  auto later = MakeStateTestMeter();
  ASSERT_EQ(later->LoadState(afterReset, 0), afterReset.Size());
  EXPECT_EQ(later->GetStateExtras().dropFileLine, "");
  EXPECT_EQ(later->GetStateExtras().dropFilePath, "");
}

TEST_F(DroppedFileTextTest, ThePanelOpensAboveTheControlAndNeverRisesAboveTheLimit)
{
  // The pushedDown flag chooses which edge of the panel is checked: the top against the limit, or
  // the bottom against the control.
  struct Row
  {
    const char* name;
    RectF rect;
    int lines;
    bool pushedDown;
    float fontSize;
  };
  const Row rows[] = {
      {"in the graph panel", RectF(840, 425, 1255, 460), 2, false, 15.f},
      {"near the top", RectF(840, 60, 1255, 95), 2, true, 15.f},
      {"15 lines take the smaller font", RectF(840, 560, 1255, 595), 15, false, 13.f},
      {"24 lines from the graph panel reach the top", RectF(840, 425, 1255, 460), 24, true, 13.f},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    auto* text = Make(row.rect);
    Publish(*mMeter, Lines(row.lines));
    // The order matters: the first run draws the icon, the hover needs its rect, and the second
    // run gives the panel time to open.
    Run(*text, 30);
    HoverIcon(*text);
    Run(*text, 400);
    ASSERT_TRUE(text->IsPanelShown());
    const RectF panel = text->GetPanelRect();
    EXPECT_GE(panel.top, DragAndDropFileText::kPanelTopLimit);
    // With room above, the panel ends 32 over the control: a rect top of 425 puts its bottom at
    // 393. Otherwise the top sits exactly on the limit and the bottom is not checked.
    if (row.pushedDown)
      EXPECT_FLOAT_EQ(panel.top, DragAndDropFileText::kPanelTopLimit);
    else
      EXPECT_FLOAT_EQ(panel.bottom, row.rect.top - 32);
    EXPECT_FLOAT_EQ(text->GetPanelFontSize(), row.fontSize);
    // While the panel is open, the draw rect covers both panel and control with 36 to spare above
    // and below; in the first row it ends at 460 + 36 = 496.
    const RectF draw = text->GetDrawRect();
    EXPECT_FLOAT_EQ(draw.top, panel.top - 36);
    EXPECT_FLOAT_EQ(draw.bottom, row.rect.bottom + 36);
    EXPECT_TRUE(text->IsDirty()) << "redrawn while the panel is shown";
    // Light theme: the panel's corner, beside the centred title, is its background colour.
    EXPECT_TRUE(ColorNear(mTarget.At(panel.left + 3, panel.top + 3), 250, 250, 250, 3));
    // Compares addresses, so the picture is written for the first row alone.
    if (&row == &rows[0])
      EXPECT_TRUE(mTarget.WritePng("dropped_file_text_panel.png"));

    text->OnMouseOut();
    Run(*text, 700);
    EXPECT_FALSE(text->IsPanelShown());
    // Once closed, the draw rect starts at the control's own top again and no longer covers the
    // panel's area.
    EXPECT_FLOAT_EQ(text->GetDrawRect().top, row.rect.top);
    // Controls of earlier rows stay in the editor, so each is hidden before the next row adds its
    // own.
    text->Hide(true);
  }
}

TEST_F(DroppedFileTextTest, WithoutAFileNothingOpens)
{
  auto* text = Make(RectF(840, 425, 1255, 460));
  Run(*text, 30);
  EXPECT_TRUE(text->GetIconRect().IsAllZero());
  // There is no icon rect to aim at, so the point is simply one inside the control.
  text->OnMouseOver(1050, 430, MouseModifiers());
  Run(*text, 400);
  EXPECT_FALSE(text->IsPanelShown());
  // Counts pixels that differ from the colour the image is cleared to; a single drawn pixel would
  // fail the test.
  EXPECT_EQ(mTarget.CountNot(0, 0, 1390, 630, 26, 28, 32), 0) << "nothing drawn";
}

TEST_F(DroppedFileTextTest, LongPathsAreShortenedInTheMiddleAndNamesAreNot)
{
  auto* text = Make(RectF(840, 425, 1255, 460));
  // 309 characters: the slash, 300 letters and the 8 of the file name.
  const std::string longPath = "/" + std::string(300, 'a') + "/end.wav";
  DropTexts t = Lines(3, longPath);
  t.channels = "LEFT CHANNEL OF A VERY LONG NAME\nC\nR";
  Publish(*mMeter, t);
  Run(*text, 30);
  HoverIcon(*text);
  Run(*text, 400);
  const std::string& fitted = text->GetFittedPaths();
  ASSERT_NE(fitted.find("..."), std::string::npos);
  EXPECT_NE(fitted.find("end.wav"), std::string::npos) << "the end of the path stays";
  // The fitted text for all three paths together has to be shorter than one original path.
  EXPECT_LT(fitted.size(), longPath.size());
  EXPECT_EQ(text->GetChannelNames(), t.channels);
}

TEST_F(DroppedFileTextTest, CopiesTheTextsWholeWhileAnotherThreadWritesThem)
{
  auto* text = Make(RectF(840, 425, 1255, 460));
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; !stop.load(); ++i)
    {
      // The line count follows from the number in the name: "file 7" is published with 1 + 7 % 5 =
      // 3 lines. That lets the reader recompute it.
      DropTexts t = Lines(1 + i % 5);
      t.name = "file " + std::to_string(i);
      t.summary = "summary " + std::to_string(i);
      Publish(*mMeter, t);
    }
  });
  int seen = 0;
  for (int i = 0; i < 200; ++i)
  {
    Run(*text, 6);
    // The name is empty until the first publication has been copied; such rounds are not counted.
    if (text->GetName().empty())
      continue;
    ++seen;
    // Name and summary always come from the same publication.
    EXPECT_EQ(text->GetName().substr(5), text->GetSummary().substr(8));
    // The number after the 5 characters of "file " gives the expected count, so a count from
    // another publication is noticed unless both numbers agree modulo 5.
    EXPECT_EQ(text->GetLineCount(), 1 + std::stoi(text->GetName().substr(5)) % 5);
  }
  // The writer loops until this is set, so it has to precede the join. The checks above are
  // EXPECTs, which do not return early and leave the thread unjoined.
  stop = true;
  writer.join();
  // Without this the test would pass even if no text had ever been compared.
  EXPECT_GT(seen, 0);
}
