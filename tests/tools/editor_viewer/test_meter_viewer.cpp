// qv_editor_viewer --meter as a user runs it: under xvfb-run, fed from a WAV file or from its own
// programme, at GUI scale 1 and 2, saving the window after 3 s. The screenshots show the
// momentary bar standing at the file's level and a drawn loudness graph.
#include <cairo.h>
#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TempConfigDir.h"

namespace
{
constexpr double kRate = 48000.0;

// A 1 kHz tone in both channels at amplitude -14 dBFS: -17 LUFS.
bool WriteTone(const std::string& path, double seconds)
{
  SF_INFO info{};
  info.samplerate = static_cast<int>(kRate);
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr)
    return false;
  const int frames = static_cast<int>(seconds * kRate);
  std::vector<float> data(static_cast<std::size_t>(frames) * 2);
  const double amplitude = std::pow(10.0, -14.0 / 20.0);
  for (int i = 0; i < frames; ++i)
    data[2 * static_cast<std::size_t>(i)] = data[2 * static_cast<std::size_t>(i) + 1] =
        static_cast<float>(amplitude * std::sin(2.0 * M_PI * 1000.0 * i / kRate));
  const bool ok = sf_writef_float(file, data.data(), frames) == frames;
  sf_close(file);
  return ok;
}

class Screenshot
{
public:
  explicit Screenshot(const std::string& path) : mSurface(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Screenshot() { cairo_surface_destroy(mSurface); }
  bool Ok() const { return cairo_surface_status(mSurface) == CAIRO_STATUS_SUCCESS; }
  int Width() const { return cairo_image_surface_get_width(mSurface); }
  // Red, green and blue of a pixel.
  void At(int x, int y, int& r, int& g, int& b) const
  {
    const unsigned char* row = cairo_image_surface_get_data(mSurface) + y * cairo_image_surface_get_stride(mSurface);
    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
    r = static_cast<int>(p >> 16 & 0xFF);
    g = static_cast<int>(p >> 8 & 0xFF);
    b = static_cast<int>(p & 0xFF);
  }
  // The editor's background #1A1C20 (or near it).
  bool IsBackground(int x, int y) const
  {
    int r, g, b;
    At(x, y, r, g, b);
    return std::abs(r - 26) < 8 && std::abs(g - 28) < 8 && std::abs(b - 32) < 8;
  }

private:
  cairo_surface_t* mSurface;
};

struct ViewerRun
{
  const char* name;
  bool withInput;
  int scale;
};

class MeterViewer : public ::testing::TestWithParam<ViewerRun>
{
protected:
  TempConfigDir config;
};

TEST_P(MeterViewer, ShowsTheLiveMainPage)
{
  const ViewerRun& run = GetParam();
  const std::string dir = config.Path().string();
  const std::string wav = dir + "/tone.wav";
  const std::string shot = dir + "/shot.png";
  std::string command = std::string("xvfb-run -a -s \"-screen 0 2800x1300x24\" ") + QV_EDITOR_VIEWER +
                        " --meter --after 3000 --screenshot " + shot + " --scale " + std::to_string(run.scale);
  if (run.withInput)
  {
    ASSERT_TRUE(WriteTone(wav, 2.0));
    command += " --input " + wav;
  }
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  Screenshot image(shot);
  ASSERT_TRUE(image.Ok());
  const int s = run.scale;
  EXPECT_EQ(image.Width(), 1050 * s) << "the default panels' width";

  // The loudness graph's fill under the live edge, at the right of the graph panel.
  int filled = 0;
  for (int y = 240; y < 440; y += 10)
    filled += image.IsBackground(1020 * s, y * s) ? 0 : 1;
  EXPECT_GT(filled, 10) << "a drawn graph";

  // The momentary bar (x 70 to 95 on a scale from 0 at y 59 to -54 at y 422) is lit below
  // the measured level and dark above it; with the file that is -17 LUFS, at y 173.
  if (run.withInput)
  {
    EXPECT_TRUE(image.IsBackground(82 * s, 140 * s)) << "above -17";
    EXPECT_FALSE(image.IsBackground(82 * s, 200 * s)) << "below -17";
  }
  else
    EXPECT_FALSE(image.IsBackground(82 * s, 440 * s)) << "the programme's bar";
}

INSTANTIATE_TEST_SUITE_P(Runs, MeterViewer,
                         ::testing::Values(ViewerRun{"FromAFile", true, 1}, ViewerRun{"Generated", false, 1},
                                           ViewerRun{"GeneratedAtScale2", false, 2}, ViewerRun{"FromAFileAtScale2", true, 2}),
                         [](const ::testing::TestParamInfo<ViewerRun>& info) { return std::string(info.param.name); });
} // namespace
