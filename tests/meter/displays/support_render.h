#pragma once
// Shared helpers of the renderer tests: a plug-in object with every parameter at its table
// default, and an image surface with a drawing context, cleared to the graph background.

#include "WDL/IPlug/IPlugCMD.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_surface.h"
#include "tests/qgraphics/support_sheet.h"

#include <gtest/gtest.h>

#include <string>

class DefaultParamsPlug : public IPlugCMD
{
public:
  DefaultParamsPlug();
  void Set(int index, double value);
};

class RenderTarget
{
public:
  RenderTarget(double width, double height, double scale = 1.0);
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  // Fills the whole surface with an opaque colour (default: the graph background 26, 28, 32).
  void Clear(int r = 26, int g = 28, int b = 32);
  SheetColor At(double x, double y) const;
  // Number of pixels whose colour differs from (r, g, b) by more than `tolerance` in a channel,
  // inside the logical rect.
  int CountNot(double left, double top, double right, double bottom, int r, int g, int b, int tolerance = 2) const;
  // Every pixel of both surfaces within `tolerance` per channel.
  bool SameAs(const RenderTarget& other, int tolerance) const;
  bool WritePng(const std::string& name) const;

  qg_context& Ctx() { return *ctx; }
  qg_surface* Surface() { return surface; }

  double width, height, scale;

private:
  qg_surface* surface = nullptr;
  qg_context* ctx = nullptr;
};

// Within `tolerance` per channel of (r, g, b), opaque.
::testing::AssertionResult ColorNear(const SheetColor& c, int r, int g, int b, int tolerance = 2);
