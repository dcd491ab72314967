/*
 * Produces repeatable meter histories, moves them through a HistoryCoder and reports where two
 * engines differ. MeasureProgramme takes an engine from MakeEngine and feeds it seeded noise, a
 * paused stretch, silence and, after a position jump, more noise. WriteBlock and ReadBlock make
 * the coder's calls in the order a block needs, while the silent ranges found by one pass stay in
 * the coder for the next. The comparison helpers walk named pointers into an engine, which must
 * outlive the lists.
 */
#include "tests/meter/core/history/support_history.h"

#include <bit>
#include <cmath>
#include <random>
#include <sstream>

namespace historytest {

std::unique_ptr<LoudnessMeter> MakeEngine()
{
  auto engine = std::make_unique<LoudnessMeter>(LoudnessMeterOwner{}, nullptr);
  engine->SetSampleRate(kRateHz);
  engine->SetMeasurementMode(MeasurementMode::TimeCode);
  double weights[LoudnessMeter::kMaxChannels] = {1.0, 1.0};
  engine->SetLayout(1, 2, weights);
  engine->SetInputChannelCount(2);
  engine->SetDialogueChannels(DialogueChannels{0, 1, -1});
  engine->ApplyHistoryCapacity(1);
  engine->Reset();
  return engine;
}

namespace {

// Feeds `seconds` of the signal (silent when `silent`) in blocks of 4800 frames.
void Feed(LoudnessMeter& engine, std::mt19937& random, double seconds, bool silent)
{
  constexpr int kBlock = 4800;
  std::vector<double> left(kBlock), right(kBlock);
  const double* channels[2] = {left.data(), right.data()};
  std::normal_distribution<double> noise(0.0, 0.1);
  const int64_t frames = static_cast<int64_t>(seconds * kRateHz);
  for (int64_t done = 0; done < frames; done += kBlock) {
    const int count = static_cast<int>(std::min<int64_t>(kBlock, frames - done));
    for (int i = 0; i < count; ++i) {
      // Following the engine's position rather than a local clock ties the envelope to the
      // timeline, so noise after the jump takes its phase from the new position.
      const double t = static_cast<double>(engine.Position() + i) / kRateHz;
      // Syllable-rate envelope with phrase pauses, so the dialogue gate has work.
      const double envelope = std::max(0.0, std::sin(2.0 * M_PI * 4.0 * t)) * (std::fmod(t, 3.0) < 2.2 ? 1.0 : 0.05);
      // Silent feeds draw nothing from the generator, so changing the silence length leaves the
      // random sequence of the closing part as it was.
      const double v = silent ? 0.0 : noise(random) * envelope;
      left[size_t(i)] = v;
      right[size_t(i)] = 0.7 * v;
    }
    engine.ProcessBlock(channels, 0, count);
  }
}

}  // namespace

std::unique_ptr<LoudnessMeter> MeasureProgramme(const Programme& programme)
{
  auto engine = MakeEngine();
  // A fixed seed makes runs repeatable. The one generator goes through the feeds by reference, so
  // the closing noise continues the sequence instead of repeating the opening.
  std::mt19937 random(1770);
  Feed(*engine, random, programme.programmeSeconds, false);
  engine->SetPaused(true);
  Feed(*engine, random, programme.pausedSeconds, false);
  engine->SetPaused(false);
  Feed(*engine, random, programme.silenceSeconds, true);
  engine->SetPosition(engine->Position() + static_cast<int64_t>(programme.gapSeconds * kRateHz));
  Feed(*engine, random, programme.closingSeconds, false);
  return engine;
}

std::vector<NamedFloat> FloatSeriesOf(const LoudnessMeter& engine)
{
  const DialogueMeter& d = engine.Dialogue();
  // The order matters: CompareList pairs two lists by index, and the older-version test takes the
  // first seven entries as a group.
  return {{"momentaryDb", &engine.momentaryDb},
          {"shortTermDb", &engine.shortTermDb},
          {"truePeakDb", &engine.truePeakDb},
          {"momentaryPower", &engine.momentaryPower},
          {"shortTermPower", &engine.shortTermPower},
          {"dynamicsDb", &engine.dynamicsDb},
          {"spareSeries", &engine.spareSeries},
          {"integratedDb", &engine.integratedDb},
          {"loudnessRangeDb", &engine.loudnessRangeDb},
          {"dialogue momentary power", &d.MomentaryPowerHistory()},
          {"dialogue short-term power", &d.ShortTermPowerHistory()},
          {"dialogue integrated", &d.IntegratedHistory()},
          {"dialogue loudness range", &d.LoudnessRangeHistory()}};
}

std::vector<NamedByte> ByteSeriesOf(const LoudnessMeter& engine)
{
  return {{"pauseFlags", &engine.pauseFlags},
          {"states100", &engine.states100},
          {"states10", &engine.states10},
          {"speechFlags", &engine.speechFlags},
          {"dialogue states", &engine.Dialogue().States()}};
}

namespace {

template <typename T>
uint32_t Bits(T v)
{
  // Comparing bit patterns makes a NaN equal to an identical NaN and keeps 0.0 apart from -0.0,
  // which == would not do.
  if constexpr (std::is_same_v<T, float>)
    return std::bit_cast<uint32_t>(v);
  else
    return v;
}

template <typename Named>
std::string CompareList(const std::vector<Named>& expected, const std::vector<Named>& actual)
{
  std::ostringstream out;
  for (size_t s = 0; s < expected.size(); ++s) {
    const auto& e = *expected[s].series;
    const auto& a = *actual[s].series;
    // Lengths are settled first because the loop below indexes both series by the expected one's
    // length. It starts at 0, so entries before the first valid one are compared too.
    if (e.Length() != a.Length() || e.FirstValid() != a.FirstValid()) {
      out << expected[s].name << ": length " << a.Length() << " start " << a.FirstValid() << ", expected "
          << e.Length() << " start " << e.FirstValid();
      return out.str();
    }
    for (int64_t i = 0; i < e.Length(); ++i)
      if (Bits(e.Get(i)) != Bits(a.Get(i))) {
        // Unary plus promotes a byte to int, so it prints as a number and not as a character.
        out << expected[s].name << "[" << i << "] = " << +a.Get(i) << ", expected " << +e.Get(i);
        return out.str();
      }
  }
  return {};
}

}  // namespace

std::string CompareHistories(const LoudnessMeter& expected, const LoudnessMeter& actual)
{
  std::string difference = CompareList(FloatSeriesOf(expected), FloatSeriesOf(actual));
  if (difference.empty()) difference = CompareList(ByteSeriesOf(expected), ByteSeriesOf(actual));
  return difference;
}

bool HistoriesEmpty(const LoudnessMeter& engine)
{
  for (const auto& s : FloatSeriesOf(engine))
    if (s.series->Length() != 0) return false;
  for (const auto& s : ByteSeriesOf(engine))
    if (s.series->Length() != 0) return false;
  return true;
}

int WriteBlock(HistoryCoder& coder, const LoudnessMeter& engine, const std::vector<float>& loudnessBins,
               const std::vector<float>& plrBins, bool compressed, bool measuringPass, StateChunk& chunk)
{
  // Both passes run this same call sequence. A negative length skips CompressScratch and is passed
  // on as the failure.
  auto pass = [&](StateChunk& target) {
    coder.SetOutputChunk(target);
    if (compressed) coder.BeginCompressedWrite();
    const int length = coder.WriteHistories(engine, loudnessBins, plrBins, 20514);
    return compressed && length >= 0 ? coder.CompressScratch() : length;
  };
  if (measuringPass) {
    // This chunk only absorbs the output; what the pass leaves behind is the silent ranges in the
    // coder's splitter, which the real pass uses.
    StateChunk measuring;
    measuring.SetReadOnly(true);
    if (pass(measuring) < 0) return -1;
  }
  const int length = pass(chunk);
  // Ranges left over would affect the next write by the same coder, even one that asked for no
  // measuring pass.
  if (measuringPass) coder.Splitter().ClearSilentRanges();
  return length;
}

int ReadBlock(HistoryCoder& coder, StateChunk& chunk, LoudnessMeter& engine, std::vector<float>& loudnessBins,
              std::vector<float>& plrBins, bool compressed, int32_t version)
{
  coder.SetOutputChunk(chunk);
  if (!compressed) return coder.ReadHistories(0, engine, loudnessBins, plrBins, version);
  // A block that fails to inflate never reaches ReadHistories, so the histories and bins are reset
  // here.
  if (coder.InflateBlock(0) < 0) {
    HistoryCoder::ResetHistories(engine, loudnessBins, plrBins);
    return -1;
  }
  return coder.EndCompressedBlock(coder.ReadHistories(0, engine, loudnessBins, plrBins, version));
}

}  // namespace historytest
