#pragma once

#include <cstdint>

// One piece of editor work that the meter's core asks of the GUI thread. Plain values only, so
// that any thread, the audio thread included, posts one without allocating (EditorTaskQueue).
// The core says what happened; the editor side (EditorCommandHandler) decides what controls show.
struct EditorCommand
{
  enum Kind : uint8_t
  {
    // Parameter `param` changed from `source`: the editor side runs its effects.
    kParamChanged,
    // Parameter `param` was given a value without a change of its own: the controls bound to
    // it show that value.
    kControlsFollowParam,
    // A change cleared the measurement: the graph-tracking controls show tracking on.
    kMeasurementReset,
    // EditorTaskQueue's own: the next posted function runs here.
    kPostedTask,
  };

  Kind kind = kParamChanged;
  // A decision of the core, made at the time of the change, that the editor effect follows
  // (ParamChangeCore lists them); 0 where there is none.
  uint8_t detail = 0;
  int16_t source = 0;
  int32_t param = -1;

  static EditorCommand ParamChanged(int param, int source, uint8_t detail = 0)
  {
    return {kParamChanged, detail, static_cast<int16_t>(source), param};
  }
  static EditorCommand ControlsFollowParam(int param) { return {kControlsFollowParam, 0, 0, param}; }
  static EditorCommand MeasurementReset() { return {kMeasurementReset, 0, 0, -1}; }
};

// The GUI thread's side of the commands: it runs each command, and re-syncs the whole editor
// when commands were lost to a full queue.
class EditorCommandHandler
{
public:
  virtual void RunCommand(const EditorCommand& command) = 0;
  // Every control from its parameter and the editor effects of every parameter.
  virtual void Resync() = 0;

protected:
  ~EditorCommandHandler() = default;
};
