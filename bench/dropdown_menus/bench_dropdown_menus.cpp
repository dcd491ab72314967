// The open pop-up of the editor reports itself dirty at every redraw check and is drawn whole.
// This draws it over a meter editor for the channel menu (104 entries, scrolled one row per
// frame) and for the preset menu with 500 custom presets (scrolled too), at GUI scale 1 and 2,
// and prints the milliseconds of a frame's draw and the microseconds of one redraw check of the
// pop-up and its button, which advance every entry's animations (hover and marquee of each
// row; the preset menu's three row-button hovers per custom preset).
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/HostId.h"
#include "meter/Quorvan_Meter.h"
#include "meter/controls/ChannelDropDownMenu.h"
#include "meter/controls/QuorvanDropDownMenuGlobal.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/ParameterTable.h"
#include "meter/presets/CustomPresets.h"
#include "meter/presets/menu/StandardDropDownMenu.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_surface.h"
#include "resources/EmbeddedFonts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float kWidth = 1390.f;
constexpr float kHeight = 605.f;
constexpr int kFrames = 120;
constexpr int kChecks = 2000;
constexpr int kPresets = 500;

class BenchMeter : public Quorvan_Meter
{
public:
  void GetTimeInfo(TimeInfo* info) override { *info = TimeInfo::NoHostTransport(); }
  int GetHostId() override { return kHostReaper; }
};

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The settings and presets go to a folder of their own for the run.
class ScratchHome
{
public:
  ScratchHome()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvbench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
    {
      std::perror("mkdtemp");
      std::exit(1);
    }
    mPath = pattern;
    std::filesystem::create_directories(mPath / "config");
    setenv("XDG_CONFIG_HOME", (mPath / "config").c_str(), 1);
    setenv("HOME", mPath.c_str(), 1);
  }
  ~ScratchHome()
  {
    std::error_code ec;
    std::filesystem::remove_all(mPath, ec);
  }

private:
  std::filesystem::path mPath;
};

struct Figures
{
  double drawMs = 0.0;
  double checkUs = 0.0;
};

// Opens the menu's pop-up, lets it grow fully open, then draws kFrames frames, one wheel notch
// apart (back up at the end of the list), and times the redraw checks on their own.
Figures Run(IGraphics& editor, QuorvanDropDownMenu& menu, QuorvanDropDownMenuGlobal& popup, float scale)
{
  qg_surface* surface = qg_surface::create_image(static_cast<int>(kWidth), static_cast<int>(kHeight), scale);
  qg_context* context = qg_context::create_for_surface(surface);
  for (const EmbeddedFont& font : EmbeddedOpenSansFonts())
    editor.RegisterMemoryFont(font.name, font.data, static_cast<int>(font.size));
  editor.LoadFontsIntoContext(*context);
  editor.SetDrawingTarget(context, surface);
  editor.SetCurrentControlRect(popup.GetDrawRect());

  const RectF b = menu.GetDrawRect();
  menu.OnMouseDown((b.left + b.right) / 2.f, (b.top + b.bottom) / 2.f, MouseModifiers(true));
  const auto opened = Clock::now();
  while (popup.GetOpenAmount() < 1.f && Clock::now() - opened < std::chrono::seconds(2))
  {
    popup.IsDirty();
    menu.IsDirty();
  }

  std::vector<double> draws;
  float direction = -1.f;
  for (int frame = 0; frame < kFrames; ++frame)
  {
    const float before = popup.GetScrollPosition();
    popup.OnMouseWheel(popup.GetPanelRect().left + 5.f, popup.GetPanelRect().top + 5.f, MouseModifiers(),
                       direction);
    if (popup.GetScrollPosition() == before)
      direction = -direction;
    popup.IsDirty();
    menu.IsDirty();
    const auto start = Clock::now();
    popup.Draw(editor);
    draws.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }

  const auto start = Clock::now();
  for (int check = 0; check < kChecks; ++check)
  {
    popup.IsDirty();
    menu.IsDirty();
  }
  const double checkUs = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kChecks;

  popup.Close();
  editor.SetDrawingTarget(nullptr, nullptr);
  qg_context::destroy(context);
  qg_surface::destroy(surface);
  return {Median(draws), checkUs};
}
} // namespace

int main()
{
  ScratchHome home;
  auto meter = std::make_unique<BenchMeter>();
  IGraphics* editor = meter->GetEditorWindow();
  if (editor == nullptr)
  {
    std::fprintf(stderr, "no editor\n");
    return 1;
  }
  editor->SetLogicalSize(kWidth, kHeight);

  const std::string folder = CustomPresets(meter.get(), false).GetPresetsFolderPath();
  std::filesystem::create_directories(folder);
  for (int i = 0; i < kPresets; ++i)
    SavePresetFile(*meter, "Custom preset " + std::to_string(i), folder + "/" + std::to_string(i));

  // The first control is the background, which the redraw check never examines.
  auto* channel =
      new ChannelDropDownMenu(meter.get(), RectF(20, 565, 200, 595), Param::ChannelConfiguration, -1);
  auto* presets = new StandardDropDownMenu(meter.get(), &meter->GetSettingsStore(), &meter->GetEngine(),
                                           GlobalSettingsExcludedParams(), RectF(600, 565, 780, 595));
  auto* popup = new QuorvanDropDownMenuGlobal(RectF(0, 0, kWidth, kHeight));
  editor->AddControl(channel);
  editor->AddControl(presets);
  editor->AddControl(popup);

  std::printf("channel_menu_entries: %d\n", channel->NItems());
  for (float scale : {1.f, 2.f})
  {
    const Figures c = Run(*editor, *channel, *popup, scale);
    std::printf("channel_menu_scale%.0f_draw_ms_per_frame: %.3f\n", scale, c.drawMs);
    std::printf("channel_menu_scale%.0f_check_us: %.2f\n", scale, c.checkUs);
  }
  std::printf("preset_menu_entries: %d\n", presets->NItems());
  std::printf("preset_menu_custom_presets: %zu\n", presets->GetCustomPresets().size());
  for (float scale : {1.f, 2.f})
  {
    const Figures p = Run(*editor, *presets, *popup, scale);
    std::printf("preset_menu_scale%.0f_draw_ms_per_frame: %.3f\n", scale, p.drawMs);
    std::printf("preset_menu_scale%.0f_check_us: %.2f\n", scale, p.checkUs);
  }
  return 0;
}
