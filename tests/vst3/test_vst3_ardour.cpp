// The bundle in Ardour 7, headless: its scanner lists the class, and luasession on the Dummy
// backend (whose inputs generate a sine) runs two tracks fed by the same input, one plain and
// one with two meters in a row; the metered track's peak equals the plain one's, the state
// Ardour saved with the session loads into this host with its measurement, and the session
// opens again without a load failure.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>

#include <pluginterfaces/base/ibstream.h>

#include "platform/x11/Subprocess.h"
#include "tests/support/TestFiles.h"
#include "tests/vst3/support_programme.h"

namespace fs = std::filesystem;
using namespace Steinberg;

namespace
{
// Both tracks read the same samples, but their meters' windows start a block or so apart, and
// a sine's sample peak differs from block to block by a few thousandths of a dB.
constexpr double kPeakToleranceDb = 0.01;
constexpr const char* kLuaSession = "/usr/bin/ardour7-lua";
constexpr const char* kScanner = "/usr/lib/ardour7/ardour-vst3-scanner";

// Ardour (7.3) does not trust a plug-in file that is not older than its scan cache.
void SetTimesIntoThePast(const fs::path& root)
{
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(root, past);
  for (const auto& entry : fs::recursive_directory_iterator(root))
    fs::last_write_time(entry.path(), past);
}

ProcessResult RunArdour(const std::vector<std::string>& argv)
{
  ProcessOptions options;
  options.timeoutMs = 120000;
  return RunProcess(argv, options);
}

// The value printed after "<key> " on a line of the script's output, NaN when none.
double Printed(const std::string& output, const std::string& key)
{
  std::smatch m;
  const std::regex line("(^|\\n)" + key + " (-?[0-9.]+)");
  return std::regex_search(output, m, line) ? std::atof(m[2].str().c_str()) : std::nan("");
}

std::string Base64Decode(const std::string& text)
{
  std::string out;
  int value = 0, bits = 0;
  for (char c : text)
  {
    const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* p = std::strchr(table, c);
    if (!p || c == 0)
      continue;
    value = value << 6 | static_cast<int>(p - table);
    bits += 6;
    if (bits >= 8)
    {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return out;
}

// The component state inside the preset-file image Ardour keeps in its session: a header with
// the class ID, then a list of chunks, "Comp" among them.
std::string ComponentStateOf(const std::string& preset)
{
  if (preset.size() < 48 || preset.compare(0, 4, "VST3") != 0)
    return {};
  int64_t listOffset = 0;
  std::memcpy(&listOffset, preset.data() + 40, 8);
  if (listOffset < 48 || static_cast<size_t>(listOffset) + 8 > preset.size() ||
      preset.compare(static_cast<size_t>(listOffset), 4, "List") != 0)
    return {};
  int32_t count = 0;
  std::memcpy(&count, preset.data() + listOffset + 4, 4);
  for (int32_t i = 0; i < count; ++i)
  {
    const size_t entry = static_cast<size_t>(listOffset) + 8 + static_cast<size_t>(i) * 20;
    if (entry + 20 > preset.size())
      return {};
    int64_t offset = 0, size = 0;
    std::memcpy(&offset, preset.data() + entry + 4, 8);
    std::memcpy(&size, preset.data() + entry + 12, 8);
    if (preset.compare(entry, 4, "Comp") == 0 && offset >= 0 && size >= 0 &&
        static_cast<size_t>(offset + size) <= preset.size())
      return preset.substr(static_cast<size_t>(offset), static_cast<size_t>(size));
  }
  return {};
}

class ArdourHost : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!fs::exists(kLuaSession) || !fs::exists(kScanner))
      GTEST_SKIP() << "Ardour 7 is not installed";
    // The tests' temporary HOME and XDG_CONFIG_HOME hold Ardour's configuration, cache and
    // plug-in folder too.
    home = std::getenv("HOME");
    ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    ::unsetenv("DISPLAY");
    // Ardour's tools find their libraries here (the luasession wrapper sets it itself).
    ::setenv("LD_LIBRARY_PATH", "/usr/lib/ardour7", 1);
    bundle = home / ".vst3" / "Quorvan Meter 2.vst3";
    fs::remove_all(bundle);
    fs::create_directories(bundle.parent_path());
    const fs::path built = fs::path(Vst3Module::BundleLibraryPath()).parent_path().parent_path().parent_path();
    fs::copy(built, bundle, fs::copy_options::recursive);
    SetTimesIntoThePast(bundle);
    // Without this the Dummy backend is not offered.
    const char* configDir = std::getenv("XDG_CONFIG_HOME");
    fs::create_directories(fs::path(configDir) / "ardour7");
    WriteTestFile(fs::path(configDir) / "ardour7" / "config",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ardour>\n  <Config>\n"
                  "    <Option name=\"hide-dummy-backend\" value=\"0\"/>\n  </Config>\n</Ardour>\n");
  }

  fs::path home, bundle;
};

const char* kSessionScript = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_device_name("Sine Wave")
local dummy = false
for b in AudioEngine:available_backends():iter() do if b.name == "None (Dummy)" then dummy = true end end
print("dummy-offered " .. (dummy and 1 or 0))
local s = SESSION_CALL
if not s then print("session-failed 1") return end
local function track(name)
  local found = Session:route_by_name(name)
  if not found:isnil() then return found:to_track() end
  local t = Session:new_audio_track(1, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
  t:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  return t
end
-- Both tracks hear the same generator: new tracks are auto-connected a moment later, so the
-- inputs are set once that has happened.
local function listen_to_first_input(t)
  t:input():disconnect_all(nil)
  t:input():audio(0):connect("system:capture_1")
end
local plain = track("Plain")
local metered = track("Metered")
if metered:nth_plugin(0):isnil() then
  for i = 0, 1 do
    local p = ARDOUR.LuaAPI.new_plugin(Session, "Quorvan Meter 2", ARDOUR.PluginType.VST3, "")
    if p:isnil() then print("plugin-missing 1") return end
    metered:add_processor_by_index(p, i, nil, true)
  end
end
local meters = 0
while not metered:nth_plugin(meters):isnil() do meters = meters + 1 end
print("meters " .. meters)
ARDOUR.LuaAPI.usleep(500000)
listen_to_first_input(plain)
listen_to_first_input(metered)
ARDOUR.LuaAPI.usleep(200000)
-- A rolling transport: the meter measures what the host plays.
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(2000000)
print("rolling " .. (Session:transport_rolling() and 1 or 0))
-- Under load one track's held peak can start later than the other's; read both again until
-- they have seen enough of the sine to agree (for at most three seconds).
local peakPlain, peakMetered
for i = 1, 30 do
  peakPlain = plain:peak_meter():meter_level(0, ARDOUR.MeterType.MeterMaxPeak)
  peakMetered = metered:peak_meter():meter_level(0, ARDOUR.MeterType.MeterMaxPeak)
  if math.abs(peakPlain - peakMetered) < 0.005 then break end
  ARDOUR.LuaAPI.usleep(100000)
end
print(string.format("peak-plain %.6f", peakPlain))
print(string.format("peak-metered %.6f", peakMetered))
Session:save_state("", false, false, false, false, false)
close_session()
print("done 1")
)lua";

std::string Script(const std::string& sessionCall)
{
  std::string script = kSessionScript;
  script.replace(script.find("SESSION_CALL"), std::strlen("SESSION_CALL"), sessionCall);
  return script;
}
} // namespace

TEST_F(ArdourHost, ScannerListsTheClass)
{
  const ProcessResult scan = RunArdour({kScanner, "-f", bundle.string()});
  ASSERT_TRUE(scan.exited) << scan.output;
  EXPECT_EQ(scan.exitCode, 0) << scan.output;
  bool cached = false;
  for (const auto& entry : fs::recursive_directory_iterator(home / "cache" / "ardour7"))
    if (entry.path().extension() == ".v3i")
    {
      const std::string info = ReadTestFile(entry.path());
      cached = info.find("uid=\"F2AEE70D00DE4F4E64776B516E767A51\"") != std::string::npos &&
               info.find("name=\"Quorvan Meter 2\"") != std::string::npos &&
               info.find("vendor=\"Quorvan\"") != std::string::npos &&
               info.find("category=\"Fx|Analyzer\"") != std::string::npos;
    }
  EXPECT_TRUE(cached) << scan.output;
}

TEST_F(ArdourHost, SessionPassesAudioStoresTheMeasurementAndReopens)
{
  ASSERT_EQ(RunArdour({kScanner, "-f", bundle.string()}).exitCode, 0);
  const fs::path sessionDir = home / "session";
  fs::remove_all(sessionDir);
  const fs::path script = home / "session.lua";
  WriteTestFile(script, Script("create_session(\"" + sessionDir.string() + "\", \"meter\", 48000)"));
  const ProcessResult first = RunArdour({kLuaSession, script.string()});
  ASSERT_TRUE(first.exited) << first.output;
  EXPECT_EQ(Printed(first.output, "dummy-offered"), 1.0) << first.output;
  ASSERT_EQ(Printed(first.output, "done"), 1.0) << first.output;
  EXPECT_EQ(Printed(first.output, "meters"), 2.0) << "two instances in one session";
  EXPECT_EQ(Printed(first.output, "rolling"), 1.0) << first.output;
  const double plainPeak = Printed(first.output, "peak-plain");
  EXPECT_LT(plainPeak, -1.0) << "the Dummy backend's sine reached the track";
  EXPECT_GT(plainPeak, -40.0);
  EXPECT_NEAR(Printed(first.output, "peak-metered"), plainPeak, kPeakToleranceDb) << "the meter passes the audio untouched";

  // The state Ardour kept with the session holds the measurement.
  const std::string session = ReadTestFile(sessionDir / "meter.ardour");
  std::smatch chunk;
  ASSERT_TRUE(std::regex_search(session, chunk, std::regex("<chunk>([^<]*)</chunk>"))) << "no plug-in state saved";
  const std::string stored = ComponentStateOf(Base64Decode(chunk[1].str()));
  ASSERT_GT(stored.size(), 8u);
  PluginInstance reader, unmeasured;
  ASSERT_TRUE(reader.Ok() && unmeasured.Ok());
  ASSERT_TRUE(reader.Start(512, 48000.0, false) && unmeasured.Start(512, 48000.0, false));
  EXPECT_EQ(reader.SetState(stored), kResultOk);
  const std::string reread = reader.State();
  EXPECT_TRUE(reread == stored) << "the stored state saves back unchanged";
  EXPECT_TRUE(reread != unmeasured.State()) << "the stored state holds no measurement";

  // A second run opens the saved session.
  WriteTestFile(script, Script("load_session(\"" + sessionDir.string() + "\", \"meter\")"));
  const ProcessResult second = RunArdour({kLuaSession, script.string()});
  ASSERT_EQ(Printed(second.output, "done"), 1.0) << second.output;
  EXPECT_TRUE(std::isnan(Printed(second.output, "session-failed"))) << second.output;
  EXPECT_EQ(Printed(second.output, "meters"), 2.0);
  EXPECT_NEAR(Printed(second.output, "peak-metered"), Printed(second.output, "peak-plain"), kPeakToleranceDb);
}
