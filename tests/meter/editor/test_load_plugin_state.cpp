// The "IMPORT" button on an editor over the headless platform: the file dialog and the message
// boxes are answered by the scripted desktop.
#include "tests/meter/support_state.h"

#include "meter/editor/EditorCallbacks.h"
#include "meter/editor/EditorFonts.h"
#include "tests/meter/editor/support_headless_editor.h"
#include "tests/support/HeadlessPlatform.h"
#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "meter/editor/LoadPluginState.h"
#include "meter/editor/QGraphicsBackground.h"
#include "meter/core/SettingsStores.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace
{
// Tests the import button and the callback that closes the release notes, on an editor whose
// windows, timer and dialogs are scripted. A test queues the file dialog's answer, presses the
// button, and then looks at the requests and message boxes recorded, the path the button remembers
// and the meter's measurement. A good file must replace the measurement but not the parameters; a
// cancelled dialog or an unreadable file must leave both alone. The callback tests build their own
// meters and check the stored hash and which controls are hidden.
const RectF kButtonRect(20, 20, 140, 60);
const ColorARGB kBackground(255, 24, 28, 36);

// SetUp attaches the editor and adds the button over a plain background but opens no window. Tests
// that click or read pixels call OpenAt first, since it sets the scale and the window pointer.
class LoadPluginStateTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mEditor = AttachHeadlessEditor(*mMeter, mPlatform, mSizeValues);
    RegisterEmbeddedFonts(*mEditor, mFonts);
    mEditor->GetBackend()->SetDefaultFontName("OpenSans-SemiBold");
    mEditor->AddControl(new QGraphicsBackground(mEditor, kBackground));
    mButton = new LoadPluginState(mMeter.get(), kButtonRect);
    mEditor->AddControl(mButton);
  }

  // The logical size stays 200 by 100 while the pixel size follows the scale, so scale 2 gives a
  // window of 400 by 200 pixels. The window pointer has to be taken again after each opening.
  void OpenAt(float guiScale)
  {
    mEditor->SetGuiScale(guiScale);
    mEditor->SetWindowPixelSize(static_cast<int>(200 * guiScale), static_cast<int>(100 * guiScale));
    mEditor->SetLogicalSize(200.f, 100.f);
    mWindow = mPlatform.LastWindow();
    mEditor->OpenWindow(nullptr);
    mWindow = mPlatform.LastWindow();
    ASSERT_NE(mWindow, nullptr);
  }
  void Tick() { mPlatform.loop.AdvanceMs(IGraphicsWin::kTimerPeriodMs); }
  // Presses at logical (60, 40), inside the button; at scale 2 that is pixel (120, 80). No release
  // is sent, and the dialog's answer must be queued beforehand because the press itself opens the
  // dialog.
  void Click()
  {
    const float s = mEditor->GetGuiScale();
    mEditor->OnMouseDown(static_cast<int>(60 * s), static_cast<int>(40 * s), MouseButton::Left,
                         WindowModifiers());
  }
  unsigned int PixelAt(float x, float y) const
  {
    const float s = mEditor->GetGuiScale();
    return mWindow->PixelAt(static_cast<int>(x * s), static_cast<int>(y * s));
  }

  // The stream closes when it goes out of scope on return, so the whole file is on disk before a
  // caller uses the path.
  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
  {
    const std::string path = (mConfig.Path() / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // The state of another measurement, saved with parameter 46 off.
  std::vector<uint8_t> OtherStateFile(double seconds, uint32_t seed)
  {
    // A separate meter makes the state, so the fixture's meter is untouched. Its integrated
    // loudness is kept in mOtherIntegrated, the value an import has to reproduce.
    auto other = MakeStateTestMeter();
    MeasureProgramme(*other, seconds, seed);
    other->GetParam(Param::CompressGraphs)->Set(0.0);
    mOtherIntegrated = other->GetEngine().LiveReadout(kReadoutIntegratedLufs);
    return BytesOf(SaveChunk(*other));
  }
  double Integrated() const { return mMeter->GetEngine().LiveReadout(kReadoutIntegratedLufs); }

  // Members are destroyed in reverse order, so the folder, declared first, is there before the
  // meter is built and until after it is gone.
  TempConfigDir mConfig;
  HeadlessPlatform mPlatform; // outlives the meter and its editor
  NoSizeValues mSizeValues;
  std::unique_ptr<StateTestMeter> mMeter = MakeStateTestMeter();
  FontSetup mFonts;
  IGraphicsWin* mEditor = nullptr;    // owned by the meter
  LoadPluginState* mButton = nullptr; // owned by the editor
  HeadlessWindow* mWindow = nullptr;
  double mOtherIntegrated = 0.0;
};

TEST_F(LoadPluginStateTest, IsBoundToTheImportParameterAndStartsWithoutAPath)
{
  EXPECT_EQ(mButton->GetParamIdx(), Param::ImportButton);
  EXPECT_TRUE(mButton->GetLastPath().empty());
  EXPECT_STREQ(mButton->GetDialogFolder().Get(), "");
}

TEST_F(LoadPluginStateTest, GoodFileImportsTheMeasurementAndKeepsTheParameters)
{
  OpenAt(1.f);
  const std::string path = WriteFile("good.qvms", OtherStateFile(20.0, 41));
  // Length and seed differ from the saved programme, so equal readouts afterwards can only come
  // from the import. The parameter is likewise set to 1 here against 0 in the file.
  MeasureProgramme(*mMeter, 10.0, 3);
  mMeter->GetParam(Param::CompressGraphs)->Set(1.0);
  mPlatform.desktop.QueueFileAnswer(true, path);
  Click();

  ASSERT_EQ(mPlatform.desktop.fileRequests.size(), 1u);
  const ScriptedDesktop::FileRequest& request = mPlatform.desktop.fileRequests[0];
  EXPECT_FALSE(request.save);
  EXPECT_EQ(request.initialFile, "");
  EXPECT_EQ(request.extensions, std::vector<std::string>{"qvms"});
  EXPECT_EQ(mButton->GetLastPath(), path);
  EXPECT_EQ(std::string(mButton->GetDialogFolder().Get()), mConfig.Path().string() + "/");
  // Compared exactly: the loaded measurement must give the very same readout, not one that is
  // merely close.
  EXPECT_EQ(Integrated(), mOtherIntegrated);
  EXPECT_EQ(mMeter->GetParam(Param::CompressGraphs)->Value(), 1.0) << "the meter keeps its own settings";
  EXPECT_TRUE(mPlatform.desktop.boxes.empty());
  // The modal dialog swallowed the release: the press is forgotten.
  EXPECT_EQ(mEditor->GetCaptureIdx(), -1);
  float x = 0.f, y = 0.f;
  mEditor->GetLastMousePosition(x, y);
  EXPECT_EQ(x, -1.f);
  EXPECT_EQ(y, -1.f);
}

TEST_F(LoadPluginStateTest, CancelLoadsNothingAndEmptiesTheLastPath)
{
  OpenAt(1.f);
  const std::string path = WriteFile("good.qvms", OtherStateFile(10.0, 7));
  // A first, successful import gives the button a last path, without which the cancel below would
  // have nothing to empty.
  mPlatform.desktop.QueueFileAnswer(true, path);
  Click();
  ASSERT_EQ(mButton->GetLastPath(), path);
  // Measures again after the import, so that loading the old file a second time would show in the
  // readout or the position.
  MeasureProgramme(*mMeter, 10.0, 8);
  const double integrated = Integrated();
  const int64_t position = mMeter->GetEngine().Position();

  mPlatform.desktop.QueueFileAnswer(false);
  Click();
  ASSERT_EQ(mPlatform.desktop.fileRequests.size(), 2u);
  EXPECT_EQ(mPlatform.desktop.fileRequests[1].initialFile, path) << "the dialog starts at the last file";
  EXPECT_TRUE(mButton->GetLastPath().empty());
  EXPECT_EQ(Integrated(), integrated);
  EXPECT_EQ(mMeter->GetEngine().Position(), position);
  EXPECT_TRUE(mPlatform.desktop.boxes.empty());
  EXPECT_EQ(mEditor->GetCaptureIdx(), -1);
}

TEST_F(LoadPluginStateTest, UnreadableFilesKeepTheMeasurementAndShowTheMessage)
{
  OpenAt(1.f);
  const std::vector<uint8_t> good = OtherStateFile(10.0, 61);
  // The first half of a good state: it starts correctly and ends too early.
  std::vector<uint8_t> damaged(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  std::vector<uint8_t> newer = good;
  const int32_t newerVersion = 20515;
  // A saved state begins with its version as a 32-bit integer. Only those four bytes change, so
  // nothing but the version can cause the refusal.
  std::memcpy(newer.data(), &newerVersion, sizeof newerVersion);
  struct Case
  {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"damaged", WriteFile("damaged.qvms", damaged)},
      {"newer version", WriteFile("newer.qvms", newer)},
      {"missing", (mConfig.Path() / "missing.qvms").string()},
  };
  MeasureProgramme(*mMeter, 15.0, 4);
  mMeter->GetParam(Param::CompressGraphs)->Set(1.0);
  const double integrated = Integrated();
  const int64_t position = mMeter->GetEngine().Position();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so that the count of one below means one message per file.
    mPlatform.desktop.boxes.clear();
    mPlatform.desktop.QueueFileAnswer(true, c.path);
    Click();
    ASSERT_EQ(mPlatform.desktop.boxes.size(), 1u);
    EXPECT_EQ(mPlatform.desktop.boxes[0].message, "The file cannot be loaded.");
    EXPECT_NE(mPlatform.desktop.boxes[0].caption.find("Error"), std::string::npos);
    // A failed load still keeps the chosen path, unlike a cancelled dialog, which empties it.
    EXPECT_EQ(mButton->GetLastPath(), c.path);
    EXPECT_EQ(Integrated(), integrated);
    EXPECT_EQ(mMeter->GetEngine().Position(), position);
    EXPECT_EQ(mMeter->GetParam(Param::CompressGraphs)->Value(), 1.0);
    EXPECT_EQ(mEditor->GetCaptureIdx(), -1);
  }
}

TEST_F(LoadPluginStateTest, DrawsTheButtonBeforeAndAfterAClickAtGuiScales)
{
  for (float scale : {1.f, 2.f})
  {
    SCOPED_TRACE(scale);
    if (scale != 1.f)
    {
      mEditor->CloseWindow();
      // The controls were already drawn at the first scale; marking them dirty makes the new
      // window paint them again. The false argument leaves the parameters alone.
      mEditor->ForEachControl([](IControl* control) { control->SetDirty(false); });
    }
    OpenAt(scale);
    Tick();
    // The rounded corner of the box, drawn at 97 % of the rectangle at rest, shows the background.
    const unsigned int outside = PixelAt(kButtonRect.left + 1, kButtonRect.top + 1) & 0xFFFFFFu;
    const unsigned int insideBox =
        PixelAt(kButtonRect.left + 10, (kButtonRect.top + kButtonRect.bottom) / 2) & 0xFFFFFFu;
    // The background (24, 28, 36) is 0x18, 0x1C, 0x24 in hexadecimal; the top byte was masked off
    // before comparing.
    EXPECT_EQ(outside, 0x181C24u) << "the background around the button";
    EXPECT_NE(insideBox, outside) << "the translucent box over the background";

    mPlatform.desktop.QueueFileAnswer(false);
    Click();
    // The click is kept in logical units, so it reads 60 and 40 at both scales, although at scale
    // 2 the window reported 120 and 80.
    EXPECT_EQ(mButton->GetClickX(), 60.0);
    EXPECT_EQ(mButton->GetClickY(), 40.0);
    EXPECT_GT(mButton->RippleFade().GetValue(), 0.0) << "the ripple starts at full strength";
    mButton->SetDirty(false);
    Tick();
    // With the ripple running, the corner must still show the background: the effect stays inside
    // the rounded box.
    EXPECT_EQ(PixelAt(kButtonRect.left + 1, kButtonRect.top + 1) & 0xFFFFFFu, outside);
  }
}

TEST_F(LoadPluginStateTest, TakesTheSharedButtonHover)
{
  OpenAt(1.f);
  mEditor->SetMouseOverTracking(true);
  mEditor->OnMouseMove(60, 40, WindowModifiers());
  EXPECT_EQ(mEditor->GetCursorKind(), 11);
  EXPECT_TRUE(mButton->Hover().IsRegistered());
  EXPECT_EQ(mButton->Hover().GetDirection(), ControlAnimation::kForward);
  EXPECT_TRUE(mButton->Hover().IsRunning());
  // This point is outside the button, which ends at 140 and 60, so the cursor goes back to kind 0
  // and the hover animation turns round.
  mEditor->OnMouseMove(180, 90, WindowModifiers());
  EXPECT_EQ(mEditor->GetCursorKind(), 0);
  EXPECT_EQ(mButton->Hover().GetDirection(), ControlAnimation::kBackward);
}

TEST(WhatsNewCallback, StoresTheHashAndHidesItsContainerWithItsSubtree)
{
  TempConfigDir config;
  {
    // This meter only writes an earlier version number into the settings and is gone before the
    // next one is built on the same folder. That stored number is what gives the second meter
    // release notes to show.
    Quorvan_Meter first;
    first.GetSettingsStore().SetInt(kSettingsSection, "Meter Version", 20512);
  }
  HeadlessPlatform platform;
  NoSizeValues sizeValues;
  auto meter = std::make_unique<Quorvan_Meter>();
  const std::string whatsNew = meter->GetReleaseNotes().GetWhatsNewText();
  ASSERT_FALSE(whatsNew.empty());
  // The hash is the version followed by the length of the notes, so a text of 350 characters would
  // give "2.5.14350".
  EXPECT_EQ(meter->GetWhatsNewHash(), "2.5.14" + std::to_string(whatsNew.size()));

  IGraphicsWin* editor = AttachHeadlessEditor(*meter, platform, sizeValues);
  LayoutContainer* popup = editor->BeginLayoutContainer();
  // Controls join the container that is current when they are added. So text lands in the popup
  // and inner in its child page, while outside, added after both pops, belongs to neither and must
  // stay visible.
  popup->PushCurrent();
  auto* text = new LoadPluginState(meter.get(), RectF(0, 0, 10, 10));
  editor->AddControl(text);
  LayoutContainer* page = popup->AddChild();
  page->PushCurrent();
  auto* inner = new LoadPluginState(meter.get(), RectF(0, 0, 10, 10));
  editor->AddControl(inner);
  page->PopCurrent();
  popup->PopCurrent();
  auto* outside = new LoadPluginState(meter.get(), RectF(0, 0, 10, 10));
  editor->AddControl(outside);

  MakeWhatsNewCallback(*meter, popup)(text);
  EXPECT_EQ(meter->GetSettingsStore().GetString(kSettingsSection, "Whats New Window Hash", ""),
            meter->GetWhatsNewHash());
  EXPECT_TRUE(text->IsHidden());
  EXPECT_TRUE(inner->IsHidden());
  EXPECT_FALSE(outside->IsHidden());
}

TEST(WhatsNewCallback, AFreshInstallationHashesNoNewNotes)
{
  TempConfigDir config;
  Quorvan_Meter meter;
  // With no earlier version in the settings the notes are empty, and their length 0 is appended to
  // "2.5.14".
  EXPECT_EQ(meter.GetWhatsNewHash(), "2.5.140");
  EXPECT_EQ(meter.GetVersionString(), "V2.5.14") << "the version text is not hidden by the hash";
}
} // namespace
