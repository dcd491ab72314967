// Surfaces, the window back end over a Presenter, and the control base's context binding.
#include "qgraphics/qg_backend.h"
#include "qgraphics/qgraphics_control.h"
#include "tests/qgraphics/support_sheet.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A window that keeps its frame in memory and records what it was asked to show.
class MemoryPresenter : public Presenter
{
public:
  // Drops only the presenter's own reference; the one handed out by CreateFrameSurface belongs to
  // the caller.
  ~MemoryPresenter() override
  {
    if (frame)
      cairo_surface_destroy(frame);
  }

  // Replaces the kept frame with a new image of the requested size and gives the caller a second
  // reference to it. Both sides see the same pixels, so a test can read what the back end has
  // drawn.
  cairo_surface_t* CreateFrameSurface(int w, int h, FrameFormat format) override
  {
    // Counted before the refusal check, so framesMade is the number of requests, including those
    // that got no frame.
    ++framesMade;
    lastFormat = format;
    if (refuse)
      return nullptr;
    // Releases the presenter's hold on the previous frame. Its memory stays valid for as long as
    // someone else still holds a reference.
    if (frame)
      cairo_surface_destroy(frame);
    const cairo_format_t f = format == FrameFormat::Argb32  ? CAIRO_FORMAT_ARGB32
                             : format == FrameFormat::Rgb24 ? CAIRO_FORMAT_RGB24
                                                            : CAIRO_FORMAT_A8;
    frame = cairo_image_surface_create(f, w, h);
    // The extra reference lets the caller destroy its surface without taking the frame away from
    // the test.
    return cairo_surface_reference(frame);
  }

  void Present(int x, int y, int w, int h) override { shown.push_back({x, y, w, h}); }

  struct Rect
  {
    int x, y, w, h;
  };
  cairo_surface_t* frame = nullptr;
  int framesMade = 0;
  bool refuse = false;
  FrameFormat lastFormat = FrameFormat::Argb32;
  std::vector<Rect> shown;
};

// Supplies the window size and scales that the back end reads. The tests change these fields
// directly and then call check_resize to have the change noticed.
class TestEditor : public qg_editor
{
public:
  // The pointer serves only as an identity to compare with. No IGraphics object is behind it, so
  // it must not be dereferenced.
  IGraphics* GetGraphics() override { return reinterpret_cast<IGraphics*>(this); }
  qg_backend* GetBackend() override { return backend; }
  int GetWindowPixelWidth() const override { return pixelWidth; }
  int GetWindowPixelHeight() const override { return pixelHeight; }
  float GetDpiScale() const override { return dpi; }
  float GetGuiScale() const override { return gui; }
  void MarkAllControlsDirty() override { ++dirtyMarks; }

  qg_backend* backend = nullptr;
  int pixelWidth = 1390;
  int pixelHeight = 630;
  float dpi = 1.f;
  float gui = 1.f;
  // Counts the requests to redraw all controls, which are expected after the window surface has
  // been remade.
  int dirtyMarks = 0;
};

// Acts as its own owner, so one object supplies both the control and the rectangle used for its
// clip. The rectangle is given by its edges: left 10, top 10, right 30, bottom 20.
class TestControl : public qgraphics_control, public qg_control_owner
{
public:
  RectF GetDrawRect() const override { return rect; }
  RectF rect{10, 10, 30, 20};
};

// Joins the three objects in both directions. The editor and window are declared before the back
// end, so they are built first and destroyed last, and the back end never outlives what it points
// to.
struct BackendFixture : ::testing::Test
{
  BackendFixture() : backend(&editor) { editor.backend = &backend; }
  TestEditor editor;
  MemoryPresenter window;
  qg_backend backend;
};
} // namespace

// Pixel sizes are the logical size times the scale, rounded up: 10.2 x 3.01 at scale 2 is 20.4 x
// 6.02, which gives 21 x 7. An empty size is still a valid image surface.
TEST(Surface, SizesFollowScaleAndCeilToWholePixels)
{
  struct Row
  {
    double w, h, scale;
    int pw, ph;
  } rows[] = {{1390, 630, 1, 1390, 630}, {926.6666666666666, 420, 1.5, 1390, 630}, {10.2, 3.01, 2, 21, 7}, {0, 0, 1, 0, 0}};
  for (const Row& r : rows)
  {
    qg_surface* s = qg_surface::create_image(r.w, r.h, r.scale);
    EXPECT_EQ(s->kind, qg_surface::kImage) << r.w << " " << s->failure;
    EXPECT_EQ(s->pixelWidth, r.pw) << r.w;
    EXPECT_EQ(s->pixelHeight, r.ph) << r.w;
    if (r.pw > 0)
    {
      EXPECT_EQ(cairo_image_surface_get_width(s->cairoSurface), r.pw);
    }
    qg_surface::destroy(s);
  }
}

// The limit applies to pixels after scaling and rounding up, so 20000 units at scale 2 are refused
// as 40000, and 32767.5 is refused because it rounds up to 32768.
TEST(Surface, SizesBeyondCairosLimitOrNotFiniteAreRefusedWithAReason)
{
  struct Row
  {
    double w, h, scale;
    const char* reasonPart;
  } rows[] = {{32768, 10, 1, "exceeds the limit of 32767"},
              {20000, 10, 2, "40000 x 20 pixels"},
              {10, 32767.5, 1, "exceeds"},
              {NAN, 10, 1, "Invalid"},
              {10, -1, 1, "Invalid"},
              {10, 10, 0, "Invalid"},
              {10, 10, INFINITY, "Invalid"}};
  for (const Row& r : rows)
  {
    qg_surface* s = qg_surface::create_image(r.w, r.h, r.scale);
    EXPECT_EQ(s->kind, qg_surface::kFailed) << r.w << " x " << r.h;
    // A refusal still returns an object, with a null cairo surface and the reason in `failure`. It
    // has to be destroyed like any other.
    EXPECT_EQ(s->cairoSurface, nullptr);
    EXPECT_NE(s->failure.find(r.reasonPart), std::string::npos) << s->failure;
    qg_surface::destroy(s);
  }
  // Exactly at the limit is still accepted.
  qg_surface* edge = qg_surface::create_image(32767, 1, 1);
  EXPECT_EQ(edge->kind, qg_surface::kImage) << edge->failure;
  qg_surface::destroy(edge);
}

TEST(Surface, SimilarSurfacesKeepTheSourceKindAndGetTheirOwnScale)
{
  qg_surface* image = qg_surface::create_image(100, 100, 2);
  qg_surface* similar = qg_surface::create(image, 30, 20, 1.5);
  EXPECT_EQ(similar->kind, qg_surface::kImage);
  // 30 units at the new surface's scale of 1.5 make 45 pixels; the source's scale of 2 plays no
  // part.
  EXPECT_EQ(similar->pixelWidth, 45);
  EXPECT_EQ(cairo_image_surface_get_width(similar->cairoSurface), 45);
  double sx = 0, sy = 0;
  cairo_surface_get_device_scale(similar->cairoSurface, &sx, &sy);
  EXPECT_EQ(sx, 1.5);
  EXPECT_EQ(cairo_image_surface_get_format(similar->cairoSurface), CAIRO_FORMAT_ARGB32);
  qg_surface::destroy(similar);

  const std::string pdfPath = SheetOutputDir() + "/similar.pdf";
  qg_surface* pdf = qg_surface::create_pdf(pdfPath, 100, 100);
  qg_surface* onPdf = qg_surface::create(pdf, 30, 20, 2);
  EXPECT_EQ(onPdf->kind, qg_surface::kPdf);
  // A surface made from a PDF one keeps that kind and has an alpha channel, so it can be used as a
  // transparent layer.
  EXPECT_EQ(cairo_surface_get_content(onPdf->cairoSurface), CAIRO_CONTENT_COLOR_ALPHA);
  qg_surface::destroy(onPdf);
  qg_surface::destroy(pdf);

  // A null source gives a failed object rather than a null pointer, so the kind can be checked
  // without a null test.
  qg_surface* fromNothing = qg_surface::create(nullptr, 10, 10, 1);
  EXPECT_EQ(fromNothing->kind, qg_surface::kFailed);
  qg_surface* tooBig = qg_surface::create(image, 20000, 10, 2);
  EXPECT_EQ(tooBig->kind, qg_surface::kFailed);
  EXPECT_FALSE(tooBig->failure.empty());
  qg_surface::destroy(tooBig);
  qg_surface::destroy(fromNothing);
  qg_surface::destroy(image);
}

TEST(Surface, PixelSurfacesNeedACairoContextAndAStrideThatHoldsTheWidth)
{
  qg_surface* target = qg_surface::create_image(10, 10, 1);
  qg_context* ctx = qg_context::create_for_surface(target);
  // Sixteen 32-bit pixels, which is a 4 x 4 image with a stride of 16 bytes.
  std::vector<std::uint32_t> pixels(16, 0xff336699u);
  auto* bytes = reinterpret_cast<unsigned char*>(pixels.data());

  qg_surface* ok = qg_surface::create_for_data(ctx, bytes, 4, 4, 16, 2);
  EXPECT_EQ(ok->kind, qg_surface::kPixels);
  // The last argument is the number of user units per pixel, so 2 becomes a scale of 1/2 and four
  // pixels span 8 units.
  EXPECT_EQ(ok->scale, 0.5);
  EXPECT_EQ(ok->width, 8); // each pixel covers 2 user units
  // A context on a pixel surface draws nothing; the surface is an image source.
  qg_context* onPixels = qg_context::create_for_surface(ok);
  EXPECT_EQ(onPixels->kind, qg_context::kNone);
  qg_context::destroy(onPixels);
  qg_surface::destroy(ok);

  // Zero units per pixel cannot be inverted, so it is taken as a scale of 1.
  qg_surface* unscaled = qg_surface::create_for_data(ctx, bytes, 4, 4, 16, 0);
  EXPECT_EQ(unscaled->kind, qg_surface::kPixels);
  EXPECT_EQ(unscaled->scale, 1.0);
  qg_surface::destroy(unscaled);

  // Four pixels need 16 bytes per row, so a stride of 12 is refused.
  qg_surface* narrow = qg_surface::create_for_data(ctx, bytes, 4, 4, 12, 1);
  EXPECT_EQ(narrow->kind, qg_surface::kFailed);
  qg_surface::destroy(narrow);

  // A context made for a null surface is a real object without cairo behind it. Calls that need
  // cairo then report failure through their results.
  qg_context* none = qg_context::create_for_surface(nullptr);
  qg_surface* noCairo = qg_surface::create_for_data(none, bytes, 4, 4, 16, 1);
  EXPECT_EQ(noCairo->kind, qg_surface::kFailed);
  EXPECT_FALSE(qg_surface::finish_drawing(none, target));
  qg_surface::destroy(noCairo);
  // Only a null context gives a null result, so there is nothing to destroy here.
  EXPECT_EQ(qg_surface::create_for_data(nullptr, bytes, 4, 4, 16, 1), nullptr);

  EXPECT_TRUE(qg_surface::finish_drawing(ctx, target));
  EXPECT_FALSE(qg_surface::finish_drawing(ctx, nullptr));
  qg_context::destroy(none);
  qg_context::destroy(ctx);
  qg_surface::destroy(target);
}

TEST(Surface, OutputFilesThatCannotBeWrittenAreReported)
{
  qg_surface* pdf = qg_surface::create_pdf("/nonexistent-folder/x.pdf", 100, 100);
  EXPECT_EQ(pdf->kind, qg_surface::kFailed);
  EXPECT_FALSE(pdf->failure.empty());
  std::string error;
  // Finishing a surface that never opened must fail and fill in the message, so that a caller who
  // checks only at the end still learns of the problem.
  EXPECT_FALSE(pdf->finish_output(&error));
  EXPECT_FALSE(error.empty());
  qg_surface::destroy(pdf);

  qg_surface* image = qg_surface::create_image(4, 4, 1);
  EXPECT_FALSE(image->write_png("/nonexistent-folder/x.png", &error));
  EXPECT_FALSE(error.empty());
  qg_surface::destroy(image);
}

TEST_F(BackendFixture, GpuRequestFallsBackToACairoImageSectionOnThePresenter)
{
  // Set before create_surface, which reads the scale: 1390 / 1.5 = 926.67 and 630 / 1.5 = 420
  // logical units.
  editor.dpi = 1.5f;
  // The GPU is the kind requested by default. create_surface replaces it with the kind actually in
  // use.
  EXPECT_EQ(backend.kind, qg_backend::kGpu);
  ASSERT_TRUE(backend.create_surface(&window));
  EXPECT_EQ(backend.kind, qg_backend::kImageSection);
  EXPECT_FALSE(backend.gpu);
  EXPECT_TRUE(backend.ready);
  ASSERT_NE(backend.windowSurface, nullptr);
  EXPECT_EQ(backend.windowSurface->kind, qg_surface::kImage);
  EXPECT_TRUE(backend.windowSurface->isWindow);
  EXPECT_NEAR(backend.windowSurface->width, 926.6666666666666, 1e-9);
  EXPECT_EQ(backend.windowSurface->height, 420);
  EXPECT_EQ(backend.windowSurface->scale, 1.5);
  EXPECT_EQ(backend.windowSurface->pixelWidth, 1390);
  EXPECT_EQ(backend.windowSurface->pixelHeight, 630);
  // The first frame has no alpha channel, unlike the ones made after a resize.
  EXPECT_EQ(window.lastFormat, Presenter::FrameFormat::Rgb24);
  EXPECT_EQ(backend.windowContext->kind, qg_context::kCairo);
}

TEST_F(BackendFixture, FrameIsDrawnInLogicalUnitsAndThePaintRectangleIsPresented)
{
  editor.pixelWidth = 200;
  editor.pixelHeight = 100;
  // With a DPI scale of 1, the GUI scale of 2 alone makes one logical unit two pixels wide.
  editor.gui = 2.f;
  ASSERT_TRUE(backend.create_surface(&window));
  qg_context* ctx = backend.windowContext;
  backend.begin_frame(ctx);
  ctx->set_source_rgba(1, 0, 0, 1);
  ctx->rectangle(10, 10, 20, 10); // logical: pixels 20..60 x 20..40
  ctx->fill();
  // The rectangle is in pixels, unlike the drawing calls above. Its fractions are dropped before
  // it reaches the window: 20.7 becomes 20 and 40.9 becomes 40.
  backend.present(ctx, 20.7, 20.2, 40.9, 20.5);
  ASSERT_EQ(window.shown.size(), 1u);
  EXPECT_EQ(window.shown[0].x, 20);
  EXPECT_EQ(window.shown[0].w, 40);
  EXPECT_EQ(PixelAt(window.frame, 25, 25, 1).r, 255);
  // x = 65 lies just right of the red rectangle, which ends at pixel 60, so the scale was applied
  // once and not twice.
  EXPECT_EQ(PixelAt(window.frame, 65, 25, 1).r, 0);

  // An offscreen context is never copied to the window.
  qg_surface* off = qg_surface::create(backend.windowSurface, 10, 10, 2);
  qg_context* oc = qg_context::create_for_surface(off);
  backend.present(oc, 0, 0, 10, 10);
  EXPECT_EQ(window.shown.size(), 1u);
  qg_context::destroy(oc);
  qg_surface::destroy(off);
}

TEST_F(BackendFixture, ResizeRemakesOnlyOnAnExactChangeAndMarksControlsDirty)
{
  ASSERT_TRUE(backend.create_surface(&window));
  // Taken after creation so that the checks below count only the frames made by resizing.
  const int made = window.framesMade;
  backend.check_resize();
  EXPECT_EQ(window.framesMade, made);
  EXPECT_EQ(editor.dirtyMarks, 0);

  editor.pixelWidth = 1200;
  backend.check_resize();
  EXPECT_EQ(window.framesMade, made + 1);
  EXPECT_EQ(editor.dirtyMarks, 1);
  EXPECT_EQ(backend.windowSurface->pixelWidth, 1200);
  EXPECT_EQ(window.lastFormat, Presenter::FrameFormat::Argb32); // resized surfaces are ARGB32
  EXPECT_TRUE(backend.is_ready());

  // The pixel size stays at 1200 and only the scale changes. That is enough for a remake, because
  // the logical size changes with it.
  editor.gui = 1.25f;
  backend.check_resize();
  EXPECT_EQ(backend.windowSurface->scale, 1.25);
  EXPECT_EQ(backend.windowSurface->pixelWidth, 1200);
  EXPECT_EQ(editor.dirtyMarks, 2);
}

TEST_F(BackendFixture, CairoErrorOnTheWindowIsRecoveredAtTheNextFrame)
{
  ASSERT_TRUE(backend.create_surface(&window));
  qg_context* broken = backend.windowContext;
  // Something drew through cairo directly and broke the context for good.
  cairo_restore(broken->cairo());
  // An error on a cairo context is permanent, so later drawing on it would have no effect. Only a
  // new context can bring the window back.
  ASSERT_TRUE(broken->in_error());
  // The size has not changed; the error alone makes check_resize rebuild and ask for a redraw.
  backend.check_resize();
  EXPECT_FALSE(backend.windowContext->in_error());
  EXPECT_TRUE(backend.is_ready());
  EXPECT_EQ(editor.dirtyMarks, 1);

  // Read from the back end again, because the recovery may have replaced the context that `broken`
  // points to.
  qg_context* ctx = backend.windowContext;
  ctx->set_source_rgba(0, 1, 0, 1);
  ctx->rectangle(0, 0, 10, 10);
  ctx->fill();
  backend.present(ctx, 0, 0, 10, 10);
  EXPECT_EQ(PixelAt(window.frame, 5, 5, 1).g, 255);
}

TEST_F(BackendFixture, WindowBeyondCairosLimitGetsNoSurfaceUntilItShrinks)
{
  editor.pixelWidth = 40000;
  EXPECT_FALSE(backend.create_surface(&window));
  EXPECT_FALSE(backend.is_ready());
  EXPECT_NE(backend.failure.find("exceeds the limit"), std::string::npos) << backend.failure;
  // The size is checked before the presenter is asked, so no frame was requested.
  EXPECT_EQ(window.framesMade, 0);
  // Drawing on the failed window context is ignored, not a crash.
  backend.windowContext->rectangle(0, 0, 10, 10);
  backend.windowContext->fill();
  backend.present(backend.windowContext, 0, 0, 10, 10);
  EXPECT_TRUE(window.shown.empty());

  backend.check_resize(); // same size: not tried again
  EXPECT_EQ(window.framesMade, 0);
  editor.pixelWidth = 1390;
  backend.check_resize();
  EXPECT_TRUE(backend.is_ready());
  EXPECT_TRUE(backend.failure.empty());
  // Only the successful remake marks the controls; the check at the unchanged size added nothing.
  EXPECT_EQ(editor.dirtyMarks, 1);
}

TEST_F(BackendFixture, PresenterWithoutAFrameLeavesTheBackendNotReady)
{
  window.refuse = true;
  EXPECT_FALSE(backend.create_surface(&window));
  EXPECT_FALSE(backend.failure.empty());
  // A missing presenter is reported in the same way as one that refuses to give a frame.
  EXPECT_FALSE(backend.create_surface(nullptr));
  // Tearing down after a failed creation must work too, and it leaves no context pointer behind.
  backend.destroy_surface();
  EXPECT_FALSE(backend.ready);
  EXPECT_EQ(backend.windowContext, nullptr);
}

TEST_F(BackendFixture, DeviceBitmapKindMakesAWindowSurfaceOfTheDeviceKind)
{
  // The kind must be chosen before create_surface, and the resize below has to keep it.
  backend.kind = qg_backend::kDeviceBitmap;
  ASSERT_TRUE(backend.create_surface(&window));
  EXPECT_EQ(backend.windowSurface->kind, qg_surface::kDevice);
  EXPECT_EQ(backend.windowContext->kind, qg_context::kCairo);
  editor.pixelHeight = 700;
  backend.check_resize();
  EXPECT_EQ(backend.windowSurface->kind, qg_surface::kDevice);
  EXPECT_EQ(backend.windowSurface->pixelHeight, 700);
}

TEST_F(BackendFixture, ControlBaseTakesTheWindowContextFontAndOwnClip)
{
  ASSERT_TRUE(backend.create_surface(&window));
  backend.defaultFontIndex = 3;
  TestControl control;
  control.AttachEditor(&editor, &control);
  EXPECT_EQ(control.backend, &backend);
  // The control's `owner` is the editor's graphics object, not the second argument of
  // AttachEditor.
  EXPECT_EQ(control.owner, editor.GetGraphics());
  control.PrepareContext();
  EXPECT_EQ(control.context, backend.windowContext);
  EXPECT_EQ(control.surface, backend.windowSurface);
  EXPECT_EQ(control.font_index, 3);
  // The right edge of the clip holds the kNoClip value when no clip is set, so it tells the two
  // states apart.
  EXPECT_EQ(control.context->top().clipX2, qg_state::kNoClip); // no own clip asked for

  control.clipToOwnRect = true;
  // Preparing again is what applies the changed flag. The clip then takes the edges from
  // GetDrawRect.
  control.PrepareContext();
  const qg_state& s = control.context->top();
  EXPECT_EQ(s.clipX1, 10);
  EXPECT_EQ(s.clipY1, 10);
  EXPECT_EQ(s.clipX2, 30);
  EXPECT_EQ(s.clipY2, 20);
  control.context->set_source_rgba(1, 1, 1, 1);
  // Larger than the clip on purpose: x = 15 is inside the control and gets painted, while x = 35
  // is past its right edge of 30 and stays black.
  control.context->rectangle(0, 0, 100, 100);
  control.context->fill();
  EXPECT_EQ(PixelAt(window.frame, 15, 15, 1).r, 255);
  EXPECT_EQ(PixelAt(window.frame, 35, 15, 1).r, 0);

  // Preparing a control that was never attached must do nothing and leave its context null.
  TestControl detached;
  detached.PrepareContext();
  EXPECT_EQ(detached.context, nullptr);
}
