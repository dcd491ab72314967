// End to end on the private X server: the meter's editor in qv_editor_viewer takes a WAV dropped
// by qv_xdnd_source, a separate process as a file manager would be. A drop on the left half is
// analysed and the readouts show the file's loudness; one on the right half (normalising and
// renaming are on by default) writes a normalised copy beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/x11/display/support_xserver.h"

namespace fs = std::filesystem;

namespace
{
void Append(std::string& out, uint32_t value, int bytes)
{
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// 20 s of a 997 Hz sine at -20 dBFS on both channels, 16-bit 48 kHz: -20.0 LUFS.
std::string ToneWav()
{
  constexpr int kRate = 48000, kFrames = kRate * 20;
  std::string data;
  for (int j = 0; j < kFrames; ++j)
  {
    const double x = 0.1 * std::sin(2.0 * M_PI * 997.0 * j / kRate);
    const auto sample = static_cast<uint32_t>(static_cast<int16_t>(std::lround(x * 32767.0)));
    Append(data, sample, 2);
    Append(data, sample, 2);
  }
  std::string wav = "RIFF";
  Append(wav, static_cast<uint32_t>(36 + data.size()), 4);
  wav += "WAVEfmt ";
  Append(wav, 16, 4);
  Append(wav, 1, 2);
  Append(wav, 2, 2);
  Append(wav, kRate, 4);
  Append(wav, kRate * 4, 4);
  Append(wav, 4, 2);
  Append(wav, 16, 2);
  wav += "data";
  Append(wav, static_cast<uint32_t>(data.size()), 4);
  return wav + data;
}

// The viewer's editor window: the one top-level window as wide as the editor.
XWindow FindEditorWindow(Display* display)
{
  XWindow root = 0, parent = 0;
  XWindow* children = nullptr;
  unsigned int count = 0;
  XWindow found = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
    return 0;
  for (unsigned int i = 0; i < count; ++i)
  {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
        attributes.width >= 1000)
      found = children[i];
  }
  if (children)
    XFree(children);
  return found;
}

class EditorViewerDropTest : public XServerTest
{
protected:
  void SetUp() override
  {
    XServerTest::SetUp();
    if (mConnection == nullptr)
      return;
    char pattern[] = "/tmp/qv-viewer-drop-XXXXXX";
    mFolder = ::mkdtemp(pattern);
    mTone = (mFolder / "tone.wav").string();
    std::ofstream(mTone, std::ios::binary) << ToneWav();
  }
  void TearDown() override
  {
    XServerTest::TearDown();
    std::error_code ignored;
    if (!mFolder.empty())
      fs::remove_all(mFolder, ignored);
  }

  // Runs the viewer until its first file job ends, dropping the tone at `at` once its window
  // shows; returns what the viewer printed.
  std::string DropOnViewer(const std::string& at, std::string& sourceAnswer)
  {
    Display* display = mConnection->GetDisplay();
    bool dropped = false;
    ProcessOptions options;
    options.timeoutMs = 60000;
    options.whileWaiting = [&] {
      if (dropped)
        return;
      const XWindow window = FindEditorWindow(display);
      if (window == 0)
        return;
      dropped = true;
      ProcessOptions sourceOptions;
      sourceOptions.timeoutMs = 10000;
      const ProcessResult source =
          RunProcess({QV_XDND_SOURCE, "--at", at, std::to_string(window), "drop", "uri", mTone}, sourceOptions);
      sourceAnswer = source.output;
    };
    const ProcessResult viewer = RunProcess({QV_EDITOR_VIEWER, "--meter", "--until-file-job"}, options);
    EXPECT_TRUE(viewer.exited && viewer.exitCode == 0) << "viewer: " << viewer.exitCode << " " << viewer.output;
    return viewer.output;
  }

  fs::path mFolder;
  std::string mTone;
};

TEST_F(EditorViewerDropTest, ADropOnTheLeftHalfIsAnalysedAndTheReadoutsShowIt)
{
  std::string answer;
  const std::string printed = DropOnViewer("300,300", answer);
  EXPECT_EQ(answer, "accepted\n");
  EXPECT_NE(printed.find("file job: state 7, error 0, outputs 0\n"), std::string::npos) << printed;
  const std::size_t at = printed.find("integrated: ");
  ASSERT_NE(at, std::string::npos) << printed;
  EXPECT_NEAR(std::atof(printed.c_str() + at + 12), -20.0, 0.15) << printed;
  EXPECT_EQ(printed.find("written: "), std::string::npos) << printed;
}

TEST_F(EditorViewerDropTest, ADropOnTheRightHalfWritesANormalisedCopy)
{
  std::string answer;
  const std::string printed = DropOnViewer("1100,300", answer);
  EXPECT_EQ(answer, "accepted\n");
  EXPECT_NE(printed.find("file job: state 7, error 0, outputs 1\n"), std::string::npos) << printed;
  // Renamed by default, beside the input.
  const fs::path copy = mFolder / "tone (Integrated -23.0 LUFS, True Peak -23.0 dB, Channel STEREO).wav";
  EXPECT_NE(printed.find("written: " + copy.string() + "\n"), std::string::npos) << printed;
  EXPECT_TRUE(fs::exists(copy)) << printed;
}
} // namespace
