/*
 * Sets up a stereo meter in continuous mode, feeds it a repeatable programme, and maps the bytes
 * of a saved measurement state to numbered fields. A test typically measures, saves the state into
 * a chunk, finds a field's span in the layout, changes the bytes in a vector and turns them back
 * into a chunk. The layout is found by walking the fields in order, since the counted ones make
 * later offsets depend on the data.
 */
#include "tests/meter/support_state.h"

#include "platform/PlatformServices.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

void ConnectStereo(Quorvan_Meter& meter)
{
  // Everything is disconnected first, so that only channels 0 and 1 remain connected whatever was
  // set before. Reset comes last, to run with the new connections and channel count.
  meter.SetInputChannelConnections(0, meter.NInChannels(), false);
  meter.SetInputChannelConnections(0, 2, true);
  meter.SetOutputChannelConnections(0, meter.NOutChannels(), false);
  meter.SetOutputChannelConnections(0, 2, true);
  meter.GetProcessingState().layoutChannelCount = 2;
  meter.Reset();
}

std::unique_ptr<StateTestMeter> MakeStateTestMeter()
{
  return MakeStateTestMeter(PlatformServices());
}

std::unique_ptr<StateTestMeter> MakeStateTestMeter(const PlatformServices& editorPlatform)
{
  auto meter = std::make_unique<StateTestMeter>(editorPlatform);
  ConnectStereo(*meter);
  // The mode is set on the parameter, the transport and the engine, so that all three agree; the
  // auto reset below likewise on parameter and transport.
  meter->GetParam(Param::MeasurementMode)->Set(3);
  meter->GetTransport().SetMode(MeasurementMode::Continuous);
  meter->GetEngine().SetMeasurementMode(MeasurementMode::Continuous);
  meter->GetParam(Param::AutoClear)->Set(0.0);
  meter->GetTransport().SetAutoReset(false);
  return meter;
}

void MeasureProgramme(StateTestMeter& meter, double seconds, uint32_t seed)
{
  const double rate = meter.GetSampleRate();
  constexpr int kBlock = 4096;
  const int64_t total = static_cast<int64_t>(seconds * rate);
  std::vector<std::vector<double>> in(static_cast<size_t>(meter.NInChannels()), std::vector<double>(kBlock, 0.0));
  std::vector<std::vector<double>> out(static_cast<size_t>(meter.NOutChannels()), std::vector<double>(kBlock, 0.0));
  std::vector<double*> inPointers, outPointers;
  for (auto& c : in)
    inPointers.push_back(c.data());
  for (auto& c : out)
    outPointers.push_back(c.data());
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  // Carried from sample to sample and across blocks, so the tone has no jump at a block edge or
  // where its frequency changes.
  double phase = 0.0;
  for (int64_t done = 0; done < total;)
  {
    const int frames = static_cast<int>(std::min<int64_t>(kBlock, total - done));
    for (int i = 0; i < frames; ++i)
    {
      const double t = static_cast<double>(done + i) / rate;
      // Each section lasts 7 s and the five repeat after 35 s: t = 36 gives 5 % 5 = 0, the loud
      // tone again. The bursts start at 28 s, so a shorter programme has none.
      const int section = static_cast<int>(t / 7.0) % 5;
      // Sections: loud tone, quiet tone, silence, noise, syllable-rate bursts of tone.
      const double level[5] = {0.5, 0.05, 0.0, 0.2, 0.3};
      // The bursts come four times a second: 150 ms at full level, then 100 ms at a twentieth of
      // it.
      double v = 0.0;
      if (section == 3)
        v = level[3] * noise(random);
      else if (section == 4)
        v = level[4] * std::sin(phase) * (std::fmod(t * 4.0, 1.0) < 0.6 ? 1.0 : 0.05);
      else
        v = level[section] * std::sin(phase);
      phase += 2.0 * std::numbers::pi * (section == 4 ? 220.0 : 1000.0) / rate;
      in[0][static_cast<size_t>(i)] = v;
      in[1][static_cast<size_t>(i)] = 0.7 * v;
    }
    meter.ProcessBlock(inPointers.data(), outPointers.data(), frames);
    done += frames;
  }
}

namespace
{
// Steps through a chunk and records one span per field. A step that would pass the end returns
// false and leaves the position and the list as they were.
class LayoutWalker
{
public:
  LayoutWalker(const StateChunk& chunk, int position) : mChunk(chunk), mPosition(position) {}

  bool Fixed(int number, FieldKind kind, int size)
  {
    if (mPosition + size > mChunk.Size())
      return false;
    mFields.push_back({number, kind, mPosition, size, 0});
    mPosition += size;
    return true;
  }
  bool Counted(int number, FieldKind kind, int headerBytes, int elementSize)
  {
    if (mPosition + headerBytes > mChunk.Size())
      return false;
    int32_t count = 0;
    // The count is the last int32 of the header: at +4 in a header of 8 bytes, at +0 in one of 4.
    // With 8-byte elements, a count of 3 gives a field of 8 + 3 * 8 = 32 bytes.
    mChunk.Get(&count, mPosition + headerBytes - 4);
    const int size = headerBytes + count * elementSize;
    if (count < 0 || mPosition + size > mChunk.Size())
      return false;
    mFields.push_back({number, kind, mPosition, size, elementSize});
    mPosition += size;
    return true;
  }
  std::vector<FieldSpan> Take() { return std::move(mFields); }

private:
  const StateChunk& mChunk;
  int mPosition;
  std::vector<FieldSpan> mFields;
};
} // namespace

std::vector<FieldSpan> MeasurementStateLayout(const StateChunk& chunk, int position)
{
  LayoutWalker w(chunk, position);
  bool ok = w.Fixed(1, FieldKind::Int32, 4);
  // Once a field fails, ok stays false and the && skips the remaining steps, so no field is read
  // from a wrong position.
  for (int n = 2; n <= 10; ++n)
    ok = ok && w.Fixed(n, FieldKind::Double, 8);
  ok = ok && w.Fixed(11, FieldKind::Int64, 8) && w.Fixed(12, FieldKind::Int32, 4) && w.Fixed(13, FieldKind::Int32, 4) &&
       w.Fixed(14, FieldKind::Double, 8);
  for (int n = 15; n <= 18; ++n)
    ok = ok && w.Fixed(n, FieldKind::Byte, 1);
  // Fields 1 to 14 take 100 bytes, so the single bytes 15 to 18 lie at +100 to +103. Field 18
  // tells whether histories follow and field 17 whether they are compressed. Testing ok first
  // guarantees that these bytes exist. Without histories the result has no field 19.
  if (ok && chunk.GetData()[position + 103] != 0)
  {
    // Histories: only a compressed block states its own size (raw size, packed size).
    if (chunk.GetData()[position + 102] == 0)
      return {};
    ok = w.Counted(19, FieldKind::Record, 8, 1);
  }
  ok = ok && w.Counted(20, FieldKind::Container, 8, 1) && w.Fixed(21, FieldKind::Double, 8) &&
       w.Fixed(22, FieldKind::Int32, 4) && w.Counted(23, FieldKind::Text, 4, 1) && w.Counted(24, FieldKind::Text, 4, 1) &&
       w.Counted(25, FieldKind::Container, 8, 8) && w.Counted(26, FieldKind::Container, 8, 2) &&
       w.Counted(27, FieldKind::Container, 8, 2) && w.Counted(28, FieldKind::Container, 8, 1);
  for (int n = 29; n <= 33; ++n)
    ok = ok && w.Fixed(n, FieldKind::Double, 8);
  ok = ok && w.Counted(34, FieldKind::Container, 8, 1) && w.Counted(35, FieldKind::Container, 8, 1) &&
       w.Counted(36, FieldKind::Container, 8, 1) && w.Counted(37, FieldKind::Record, 4, 1) &&
       w.Fixed(38, FieldKind::Int32, 4) && w.Fixed(39, FieldKind::Int32, 4) && w.Counted(40, FieldKind::Container, 8, 4) &&
       w.Fixed(41, FieldKind::Byte, 1);
  if (!ok)
    return {};
  // Bytes behind field 41 are not an error, so the state may be followed by other data.
  return w.Take();
}

// The reference points into the layout, which must outlive it, so do not pass a temporary. An
// absent number gives a shared empty span with number 0 and size 0.
const FieldSpan& FieldOf(const std::vector<FieldSpan>& layout, int number)
{
  for (const FieldSpan& f : layout)
    if (f.number == number)
      return f;
  static const FieldSpan none;
  return none;
}

StateChunk SaveChunk(Quorvan_Meter& meter)
{
  StateChunk chunk;
  meter.SaveState(chunk);
  return chunk;
}

StateChunk ChunkOf(const std::vector<uint8_t>& bytes)
{
  StateChunk chunk;
  chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
  return chunk;
}

// An empty chunk may have no data pointer; it gives an empty vector.
std::vector<uint8_t> BytesOf(const StateChunk& chunk)
{
  const uint8_t* data = chunk.GetData();
  return data ? std::vector<uint8_t>(data, data + chunk.Size()) : std::vector<uint8_t>();
}
