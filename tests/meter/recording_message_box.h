// The editor's in-window message box for tests: keeps every box it was asked to show, with
// its answer callback, so a test can answer as the user would.
#pragma once

#include "WDL/IPlug/graphics/IControl.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class RecordingMessageBox : public IControl
{
public:
  struct Box
  {
    std::string title, text;
    int kind = -1;
    MessageBoxCallback answer;
  };
  RecordingMessageBox() : IControl(RectF(0, 0, 10, 10)) {}
  void Draw(IGraphics&) override {}
  void ShowMessage(const char* title, const char* text, int kind, MessageBoxCallback callback) override
  {
    boxes.push_back({title, text, kind, std::move(callback)});
  }
  // Answers box `index`; the answer may show further boxes.
  void Answer(std::size_t index, int answer)
  {
    MessageBoxCallback callback = boxes.at(index).answer;
    ASSERT_TRUE(callback) << "box " << index << " takes no answer";
    callback(answer);
  }
  std::vector<Box> boxes;
};
