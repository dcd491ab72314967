#pragma once
// The drawing back end of one editor window: makes the window surface on the window's Presenter
// and the window context on it, follows size and scale changes before each paint, and frames
// every paint (begin_frame ... present).
//
// The GPU kind (NanoVG on OpenGL) of the original design is not built here. A back end asked for
// it falls back to cairo on an image section, as a window without OpenGL 3.2 does; the kind
// value chosen by the "GPU Rendering V1" setting is stored unchanged until the window opens.
//
// A window surface that cairo has put into its error state is made again before the next paint
// (every control then redraws), so one bad frame never blanks the editor for good. A window
// larger than cairo's limit of 32767 pixels per side gets no surface: `failure` says why, nothing
// is drawn, and the next size change tries again.
//
// GUI thread only.

#include "platform/Presenter.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_editor.h"
#include "qgraphics/qg_surface.h"
#include "qgraphics/qgraphics_text.h"

#include <cstdint>
#include <string>

class qg_backend
{
public:
  enum Kind : std::int32_t
  {
    kDeviceBitmap = 0, // cairo on the window's device-dependent surface
    kImageSection = 1, // cairo on an image section of the window
    kGpu = 2,          // NanoVG on OpenGL: falls back to kImageSection here
  };

  explicit qg_backend(qg_editor* editor, std::int32_t kind = kGpu);
  ~qg_backend(); // destroys the window context and surface
  qg_backend(const qg_backend&) = delete;
  qg_backend& operator=(const qg_backend&) = delete;

  // Makes the window surface and context for the editor's current size and scale. Returns
  // is_ready(); on failure `failure` holds the reason.
  bool create_surface(Presenter* window);

  // Before each paint: remakes the surface when the logical size or the scale changed exactly, when
  // cairo reports an error on the surface or the context, or when an earlier failed surface may now
  // succeed at a new size.
  void check_resize();

  // Frame a paint. The cairo window surface keeps its content between frames, so begin_frame has
  // nothing to do; present flushes it and shows the pixel rectangle (truncated to whole pixels).
  // Offscreen contexts are neither prepared nor copied anywhere.
  void begin_frame(qg_context* context);
  void present(qg_context* context, double x, double y, double width, double height);

  // Destroys the window context and surface (window close); ready is cleared.
  void destroy_surface();

  void SetDefaultFontName(const std::string& name) { defaultFontName = name; }

  // The window context and surface exist and neither is of kind 0.
  bool is_ready() const;

  std::int32_t kind = kGpu;
  qg_editor* editor = nullptr; // not owned
  bool ready = false;
  bool gpu = false;             // always false here: no GPU surface is ever made
  bool painting = false;        // set by the window between begin_frame and present
  std::string defaultFontName;
  std::int32_t defaultFontIndex = -1; // set by the editor before each paint
  qg_context* windowContext = nullptr; // owned
  qg_surface* windowSurface = nullptr; // owned
  qgraphics_text text;                 // the editor's own text object
  Presenter* window = nullptr;         // not owned
  std::string failure;                 // why the last surface could not be made; empty on success

private:
  void current_size(double& width, double& height, double& scale) const;
  void make_context();
};
