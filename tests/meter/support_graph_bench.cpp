/*
 * Builds a stereo test meter with three graph controls on its editor and lets a test feed audio,
 * tick the display and draw into an image. Audio goes through the meter's ProcessBlock in 10 ms
 * pieces; a tick then brings the display properties up to date, and the graphs are drawn from
 * there. The graphs, the meter's editor links and the bench share one display object and one
 * selection, so a draw shows the state of the last tick.
 */
#include "tests/meter/support_graph_bench.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/editor/MeterDisplayLinks.h"
#include "meter/editor/MeterEditorLinks.h"
#include "resources/EmbeddedFonts.h"

#include <algorithm>
#include <cmath>

GraphBench::GraphBench(double scale) : meter(MakeStateTestMeter()), target(1400, 520, scale)
{
  display = std::make_unique<DisplayProperties>(MakeDisplayLinks(*meter));
  display->SetClock(clock);
  editor = meter->GetEditorWindow();
  // The fonts are registered before LoadFontsOnce, which loads them for the context of the drawing
  // target.
  for (const EmbeddedFont& font : EmbeddedOpenSansFonts())
    editor->RegisterMemoryFont(font.name, font.data, static_cast<int>(font.size));
  editor->SetDrawingTarget(&target.Ctx(), target.Surface());
  editor->LoadFontsOnce(target.Ctx());
  selection = &meter->GetGraphSelection();
  const TimeGraphControl::Colors colors{};
  LoudnessMeter& engine = meter->GetEngine();
  TransportTracker& transport = meter->GetTransport();
  loudness = new LoggerDisplay(engine, *display, transport, meter.get(), *selection, kGraphRect, colors);
  truePeak = new TruePeakDisplay(engine, *display, transport, meter.get(), *selection, kGraphRect, colors);
  dynamics = new PLRDisplayHorizontal(engine, *display, transport, meter.get(), *selection, kGraphRect, colors);
  editor->AddControl(loudness);
  editor->AddControl(truePeak);
  editor->AddControl(dynamics);
  MeterEditorLinks& links = meter->GetEditorLinks();
  links.displayProperties = display.get();
  links.loudnessGraph = loudness;
  links.truePeakGraph = truePeak;
  // The first blocks leave the layout's setup to the editor tick, which resets the engine:
  // done here, so the programme a test feeds stays.
  Feed(testsignals::Signal(meter->GetSampleRate(), 2));
  // 0.05 s makes five blocks of 10 ms. The empty signal before it runs no block and only ticks.
  testsignals::Signal silence(meter->GetSampleRate(), 2);
  testsignals::AppendSilence(silence, 0.05);
  Feed(silence);
  RectF dirty;
  // Called for the editor tick it performs; the rectangle is not used.
  editor->IsDirty(dirty);
  meter->ResetMeasurement();
  Tick();
}

// The target and the display are destroyed before the meter, being declared after it, so the
// meter's links and editor must drop their pointers to them first.
GraphBench::~GraphBench()
{
  MeterEditorLinks& links = meter->GetEditorLinks();
  links.displayProperties = nullptr;
  links.loudnessGraph = nullptr;
  links.truePeakGraph = nullptr;
  editor->SetDrawingTarget(nullptr, nullptr);
}

testsignals::Signal GraphBench::Programme(std::initializer_list<std::pair<double, double>> parts) const
{
  testsignals::Signal signal(meter->GetSampleRate(), 2);
  for (const auto& [seconds, lufs] : parts)
    testsignals::AppendSine(signal, seconds, 1000.0, {testsignals::SinePeakDbForLufsOnChannels(lufs, 1000.0, 2)});
  return signal;
}

void GraphBench::Feed(const testsignals::Signal& signal)
{
  // 480 frames at 48 kHz; the last block may be shorter. The signal needs at least two channels,
  // and inputs beyond the first two stay silent.
  const int block = static_cast<int>(meter->GetSampleRate() / 100);
  std::vector<std::vector<double>> in(static_cast<size_t>(meter->NInChannels()), std::vector<double>(block, 0.0));
  std::vector<std::vector<double>> out(static_cast<size_t>(meter->NOutChannels()), std::vector<double>(block, 0.0));
  std::vector<double*> ins, outs;
  for (auto& c : in)
    ins.push_back(c.data());
  for (auto& c : out)
    outs.push_back(c.data());
  for (int64_t done = 0; done < signal.Frames();)
  {
    const int frames = static_cast<int>(std::min<int64_t>(block, signal.Frames() - done));
    for (int c = 0; c < 2; ++c)
      std::copy_n(signal.channels[static_cast<size_t>(c)].begin() + done, frames, in[static_cast<size_t>(c)].begin());
    meter->ProcessBlock(ins.data(), outs.data(), frames);
    done += frames;
  }
  Tick();
}

void GraphBench::Tick()
{
  display->ForceUpdate();
  display->OnTick();
}

void GraphBench::DrawInto(RenderTarget& image, IControl& control, bool clear)
{
  if (clear)
    image.Clear();
  // The editor keeps pointing at this image after the call, so the image must outlive any later
  // use of the editor that does not set a new target.
  editor->SetDrawingTarget(&image.Ctx(), image.Surface());
  editor->LoadFontsOnce(image.Ctx());
  editor->SetCurrentControlRect(control.GetDrawRect());
  image.Ctx().save();
  control.Draw(*editor);
  image.Ctx().restore();
}

float GraphBench::XOf(int position) const
{
  const RectF& a = selection->Area();
  // With an area from 780 to 1380 and 200 positions shown, the 50th after the first lies at 780 +
  // 50 / 200 * 600 = 930. The cast keeps the division from truncating; the count must not be 0.
  return a.left + static_cast<float>(position - selection->FirstPosition()) / selection->Count() * a.W();
}
