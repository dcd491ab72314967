#pragma once
// Small plug-in objects and editor stand-ins shared by the framework tests.

#include <memory>
#include <utility>
#include <vector>

#include "WDL/IPlug/IPlugCMD.h"

struct ParamChange
{
  int paramIdx;
  int source;
  bool operator==(const ParamChange&) const = default;
};

// A command-line plug-in that records what the framework calls.
class RecordingPlug : public IPlugCMD
{
public:
  using IPlugCMD::IPlugCMD;

  void HandleParamChange(int paramIdx, int source) override
  {
    // The base handles the change first, so a change it raises from within would be listed ahead
    // of this one.
    IPlugCMD::HandleParamChange(paramIdx, source);
    changes.push_back({paramIdx, source});
  }
  void HostSetParamValue(int paramIdx, double normalized) override
  {
    hostValues.emplace_back(paramIdx, normalized);
  }
  void OnIdleTick(Timer&) override { ++idleTicks; }
  void OnEditorResized(int width, int height) override { resized.emplace_back(width, height); }

  bool AllRefreshedInOrder() const
  {
    // Exactly one entry per parameter is required, so a change recorded before the load makes this
    // false. The check also keeps changes[i] in range.
    if (static_cast<int>(changes.size()) != NParams())
      return false;
    for (int i = 0; i < NParams(); ++i)
      if (!(changes[i] == ParamChange{i, kParamSourceStateLoad}))
        return false;
    return true;
  }

  std::vector<ParamChange> changes;
  std::vector<std::pair<int, double>> hostValues;
  std::vector<std::pair<int, int>> resized;
  int idleTicks = 0;
};

// Stands in for the editor window: records the values it is given.
class FakeEditor : public IPlugEditorLink
{
public:
  // The flag is set on destruction, which shows a test when the owner deletes the editor; it must
  // outlive this object.
  explicit FakeEditor(bool* deleted = nullptr) : mDeleted(deleted) {}
  ~FakeEditor() override
  {
    if (mDeleted)
      *mDeleted = true;
  }
  void SetControlFromParam(int paramIdx, double value, bool normalized) override
  {
    calls.push_back({paramIdx, value, normalized});
  }

  struct Call
  {
    int paramIdx;
    double value;
    bool normalized;
  };
  std::vector<Call> calls;

private:
  bool* mDeleted;
};

// Stands in for the resize control and its GUI-size values.
class FakeResizeControl : public IPlugGuiSizeValues
{
public:
  explicit FakeResizeControl(int count = 7)
  {
    for (int i = 0; i < count; ++i)
    {
      auto value = IParam::Create();
      value->InitDouble("", -1.0, -1.0, 100000.0, 1.0);
      mValues.push_back(std::move(value));
    }
  }
  int NGuiSizeValues() const override { return static_cast<int>(mValues.size()); }
  // The index must lie in 0 to NGuiSizeValues() - 1; the parameter stays owned by this object.
  IParam* GetGuiSizeValue(int index) override { return mValues[index].get(); }

private:
  std::vector<std::unique_ptr<IParam>> mValues;
};

inline IPlugConfig ConfigWithParams(int secondGroupCount)
{
  IPlugConfig config;
  config.secondGroupParamCount = secondGroupCount;
  return config;
}
