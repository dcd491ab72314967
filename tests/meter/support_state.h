#pragma once
// A meter measured through its block processing, and the byte layout of a measurement
// state for tests that mutate chunks field by field.

#include "WDL/IPlug/HostId.h"
#include "meter/Quorvan_Meter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class StateTestMeter : public Quorvan_Meter
{
public:
  StateTestMeter() = default;
  // Its editor over the given platform.
  explicit StateTestMeter(const PlatformServices& editorPlatform) : Quorvan_Meter(QuorvanInstanceInfo(), editorPlatform) {}
  int hostId = kHostReaper;
  void GetTimeInfo(TimeInfo* info) override { *info = TimeInfo::NoHostTransport(); }
  int GetHostId() override { return hostId; }
};

// Inputs and outputs 0 and 1 connected, the rest not, a two-channel layout, then Reset.
void ConnectStereo(Quorvan_Meter& meter);
// Stereo in, continuous measurement, no auto reset.
std::unique_ptr<StateTestMeter> MakeStateTestMeter();
// The same with its editor over the given platform.
std::unique_ptr<StateTestMeter> MakeStateTestMeter(const PlatformServices& editorPlatform);
// Feeds a programme: tone and noise at changing levels with a pause of silence, speech-like
// bursts for the dialogue meter; seconds of audio at the meter's rate; seed varies it.
void MeasureProgramme(StateTestMeter& meter, double seconds, uint32_t seed);

enum class FieldKind
{
  Int32,
  Int64,
  Double,
  Byte,
  Text,      // int32 length, bytes
  Container, // int32 offset, int32 count, elements
  Record,    // int32 length, bytes (field 19: int32 raw size, int32 packed size, bytes)
};

struct FieldSpan
{
  int number = 0; // the field's number in the measurement state
  FieldKind kind = FieldKind::Int32;
  int offset = 0;
  int size = 0;        // whole field in bytes
  int elementSize = 0; // containers
};

// The fields of a current-version measurement state, in order, its histories (field 19)
// as one span when compressed; the state starts at `position`. Empty when the bytes do
// not have that layout or carry uncompressed histories.
std::vector<FieldSpan> MeasurementStateLayout(const StateChunk& chunk, int position);
// The field with that number (must exist).
const FieldSpan& FieldOf(const std::vector<FieldSpan>& layout, int number);

StateChunk SaveChunk(Quorvan_Meter& meter);
StateChunk ChunkOf(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> BytesOf(const StateChunk& chunk);
