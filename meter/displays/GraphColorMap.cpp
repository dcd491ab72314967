/*
 * Turns numbers into colours by interpolating between sorted stops, and paints the results into
 * cached images. The stops live in two parallel vectors; RebuildLookup bakes them into a table of
 * packed pixels, and has to run after the stops change or LookupColor keeps answering from the old
 * table. ColumnImage and GradientImage write table colours into mPixels, the buffer behind the one
 * cached image they share. PaintColumnsSurface and PaintRowsSurface bypass the table, interpolate
 * from the stops directly and fill rectangles on surfaces of their own.
 */
#include "meter/displays/GraphColorMap.h"

#include "common/Formatting.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_surface.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Keeps a component within one byte, so that packing cannot spill it into its neighbour.
int Channel(int c)
{
  return std::clamp(c, 0, 255);
}

double SurfaceScale(const qg_context& ctx)
{
  return ctx.target != nullptr && ctx.target->scale > 0.0 ? ctx.target->scale : 1.0;
}

// Takes the pointer by reference and nulls it, so the next use builds a new surface instead of
// reaching the destroyed one.
void DestroySurface(qg_surface*& surface)
{
  qg_surface::destroy(surface);
  surface = nullptr;
}
} // namespace

void GraphColorMap::AddStop(double value, const ColorARGB& color)
{
  // Appending covers stops added in rising order. A value equal to the last stop also lands here
  // and goes after it, whereas one equal to an earlier stop is inserted before that stop.
  if (mValues.empty() || value >= mValues.back())
  {
    mValues.push_back(value);
    mColors.push_back(color);
    return;
  }
  const auto at = std::lower_bound(mValues.begin(), mValues.end(), value);
  // Taken before the insertion, which invalidates the iterator; the colour must go in at the same
  // index to keep both vectors parallel.
  const auto index = at - mValues.begin();
  mValues.insert(at, value);
  mColors.insert(mColors.begin() + index, color);
}

// The built copies stay as well, so clearing and adding the same stops again costs no rebuild.
void GraphColorMap::ClearStops()
{
  mValues.clear();
  mColors.clear();
}

std::size_t GraphColorMap::BoundingStop(double value, bool atOrAbove) const
{
  if (mValues.empty())
    return kNoStop;
  std::size_t i = 0;
  // The two modes differ at a stop's own value. With stops 0, 10, 10, 20 and value 10, at-or-above
  // gives index 1 and the first duplicate's colour, strictly above gives index 3 and the second's.
  // NaN fails each comparison and runs to the end, which yields the last colour.
  while (i < mValues.size() && !(atOrAbove ? value <= mValues[i] : value < mValues[i]))
    ++i;
  return i;
}

ColorARGB GraphColorMap::ColorAt(double value, ColorARGB preset) const
{
  const std::size_t i = BoundingStop(value, normalising);
  if (i == kNoStop)
    return preset;
  if (i == mValues.size())
    return mColors.back();
  if (i == 0)
    return mColors.front();
  const double d = mValues[i] - mValues[i - 1];
  double t = d == 0.0 ? 0.0 : (value - mValues[i - 1]) / d;
  if (normalising)
    t = std::clamp(t, 0.0, 1.0);
  const ColorARGB& lo = mColors[i - 1];
  const ColorARGB& hi = mColors[i];
  // Truncates the difference before adding it, so falling channels round up: halfway from 200 to
  // 199 stays 200. OpaqueColorAt truncates the sum and gets 199 there.
  auto mix = [t](int from, int to) { return static_cast<int>((to - from) * t) + from; };
  return {mix(lo.a, hi.a), mix(lo.r, hi.r), mix(lo.g, hi.g), mix(lo.b, hi.b)};
}

ColorARGB GraphColorMap::OpaqueColorAt(double value, ColorARGB preset) const
{
  const std::size_t i = BoundingStop(value, false);
  if (i == kNoStop)
    return preset;
  if (i == mValues.size())
    return mColors.back();
  if (i == 0)
    return mColors.front();
  const double d = mValues[i] - mValues[i - 1];
  const double t = d == 0.0 ? 0.0 : (value - mValues[i - 1]) / d;
  const ColorARGB& lo = mColors[i - 1];
  const ColorARGB& hi = mColors[i];
  auto mix = [t](int from, int to) { return static_cast<int>((to - from) * t + from); };
  preset.r = mix(lo.r, hi.r);
  preset.g = mix(lo.g, hi.g);
  preset.b = mix(lo.b, hi.b);
  return preset;
}

std::uint32_t GraphColorMap::Pack(const qg_context& ctx, const ColorARGB& color)
{
  const std::uint32_t a = static_cast<std::uint32_t>(Channel(color.a));
  const std::uint32_t r = static_cast<std::uint32_t>(Channel(color.r));
  const std::uint32_t g = static_cast<std::uint32_t>(Channel(color.g));
  const std::uint32_t b = static_cast<std::uint32_t>(Channel(color.b));
  if (ctx.kind == qg_context::kCairo)
  {
    // Cairo expects premultiplied channels; adding 127 rounds to the nearest value: 101 at alpha
    // 128 becomes 51, where plain division would give 50.
    auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | pre(r) << 16 | pre(g) << 8 | pre(b);
  }
  // Alpha is not multiplied in here, and red and blue trade places compared with the cairo layout.
  if (ctx.kind == qg_context::kNanoVG)
    return a << 24 | b << 16 | g << 8 | r;
  return 0;
}

bool GraphColorMap::RebuildLookup(const qg_context& ctx)
{
  // Compares with the stops of the last build, which makes calling this before each draw cheap.
  if (mValues == mBuiltValues && mColors == mBuiltColors)
    return false;
  mBuiltValues = mValues;
  mBuiltColors = mColors;
  if (mValues.empty())
    return true;
  mTable.assign(kTableSize, 0);
  const double first = mValues.front();
  const double range = mValues.back() - first;
  // Dividing by kTableSize - 1 puts the last entry exactly on the last stop.
  if (range > 0.0)
    for (int i = 0; i < kTableSize; ++i)
      mTable[static_cast<std::size_t>(i)] = Pack(ctx, ColorAt(first + range * i / (kTableSize - 1)));
  return true;
}

std::uint32_t GraphColorMap::LookupColor(const qg_context& ctx, double value) const
{
  if (mTable.size() != static_cast<std::size_t>(kTableSize) || mBuiltValues.empty())
    return Pack(ctx, ColorAt(value));
  // Uses the stops the table was built from, not the current ones, so index and contents agree.
  const double first = mBuiltValues.front();
  const double range = mBuiltValues.back() - first;
  // NaN has to be caught before the cast to an index below, which would be undefined for it.
  if (std::isnan(value) || value <= first || range <= 0.0)
    return mTable.front();
  if (value >= mBuiltValues.back())
    return mTable.back();
  // With stops from 0 to 10, the value 5 gives 1023.5 and reads entry 1023.
  return mTable[static_cast<std::size_t>((value - first) / range * (kTableSize - 1))];
}

qg_surface* GraphColorMap::UpdateImage(qg_context& ctx, int pixelWidth, int pixelHeight, int stride, double scale)
{
  // The existing cairo image already looks at mPixels, so it only has to be told that the bytes
  // changed. An image without a cairo surface is destroyed and created again from the new pixels.
  if (mImage != nullptr && mImage->cairoSurface != nullptr)
  {
    cairo_surface_mark_dirty(mImage->cairoSurface);
    return mImage;
  }
  DestroySurface(mImage);
  mImage = qg_surface::create_for_data(&ctx, mPixels.data(), pixelWidth, pixelHeight, stride, scale);
  return mImage;
}

qg_surface* GraphColorMap::ColumnImage(qg_context& ctx, std::span<const float> series, int sampleCount,
                                       double rectWidth, double targetWidth)
{
  // Unusable input returns the previous image, which is null if none has been made.
  if (!(rectWidth > 0.0) || sampleCount <= 0 || series.size() < static_cast<std::size_t>(sampleCount))
    return mImage;
  const double w = std::min<double>(kImageWidthLimit, rectWidth);
  const double b = std::max(targetWidth, rectWidth);
  const int width = static_cast<int>(std::ceil(std::min<double>(kImageWidthLimit, b)));
  // Beyond the width limit the image keeps 32000 columns and gets a larger scale: 64000 wanted
  // gives scale 2.
  const double scale = std::max(b / kImageWidthLimit, 1.0);
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  // A new shape or scale needs a new image over a buffer of the new size.
  if (mPixels.size() != static_cast<std::size_t>(stride) || mImageWidth != width || mImageHeight != 1 ||
      mImageScale != scale)
  {
    // The image goes before the buffer is reassigned, because it was created over that memory.
    DestroySurface(mImage);
    mPixels.assign(static_cast<std::size_t>(stride), 0);
    mImageWidth = width;
    mImageHeight = 1;
    mImageScale = scale;
  }
  // Cairo requires pending drawing to be flushed before the pixels are written directly.
  if (mImage != nullptr && mImage->cairoSurface != nullptr)
    cairo_surface_flush(mImage->cairoSurface);

  // Source entries per column: 101 samples over 400 columns give 0.25.
  const double l = (sampleCount - 1) / w;
  const int columns = std::min(static_cast<int>(std::ceil(w)), width);
  auto colorOf = [&](int index) {
    // Rounds before normalising; rounding a 0 to 1 position instead would leave only about ten
    // colour steps.
    return LookupColor(ctx, Normalise(RoundToOneDecimal(series[static_cast<std::size_t>(index)])));
  };
  for (int i = 0; i < columns; ++i)
  {
    const std::uint32_t ca = colorOf(std::min(static_cast<int>(i * l), sampleCount - 1));
    const std::uint32_t cb = colorOf(std::min(static_cast<int>((i + 1) * l), sampleCount - 1));
    const double f = i * l - std::floor(i * l);
    // Squaring the fraction holds the earlier colour longer. At a step of 0.25, column 3 stands at
    // 0.75 between samples 0 and 1 and takes 0.5625 of the second.
    const double k = f * f;
    std::uint32_t pixel = 0;
    // Blending byte by byte needs no knowledge of the channel order, so it serves both pixel
    // layouts.
    for (int shift = 0; shift < 32; shift += 8)
    {
      const double byteA = (ca >> shift) & 0xFF;
      const double byteB = (cb >> shift) & 0xFF;
      pixel |= static_cast<std::uint32_t>(byteB * k + byteA * (1.0 - k)) << shift;
    }
    std::memcpy(mPixels.data() + static_cast<std::size_t>(i) * 4, &pixel, 4);
  }
  return UpdateImage(ctx, width, 1, stride, scale);
}

qg_surface* GraphColorMap::GradientImage(qg_context& ctx, double maximum, double rectHeight)
{
  const int n = static_cast<int>(std::ceil(rectHeight));
  if (!(rectHeight > 0.0) || n <= 0)
    return mImage;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, 1);
  // Shares mPixels and mImage with ColumnImage, so a map that switches between the two shapes
  // rebuilds the image each time.
  if (mPixels.size() != static_cast<std::size_t>(stride) * n || mImageWidth != 1 || mImageHeight != n ||
      mImageScale != 1.0)
  {
    DestroySurface(mImage);
    mPixels.assign(static_cast<std::size_t>(stride) * n, 0);
    mImageWidth = 1;
    mImageHeight = n;
    mImageScale = 1.0;
  }
  if (mImage != nullptr && mImage->cairoSurface != nullptr)
    cairo_surface_flush(mImage->cairoSurface);
  for (int i = 0; i < n; ++i)
  {
    // A single row is set to 0 because the division would be 0 / 0. Five rows up to 20 give 0, 5,
    // 10, 15 and 20.
    const double v = n == 1 ? 0.0 : static_cast<double>(i) / (n - 1) * maximum;
    const std::uint32_t pixel = LookupColor(ctx, Normalise(RoundToOneDecimal(v)));
    std::memcpy(mPixels.data() + static_cast<std::size_t>(i) * stride, &pixel, 4);
  }
  return UpdateImage(ctx, 1, n, stride, 1.0);
}

// Returns a context with its state saved; each call needs a matching EndPainting, which restores
// and destroys it.
qg_context* GraphColorMap::BeginPainting(qg_context& ctx, qg_surface*& surface, double key[3], double width,
                                         double height)
{
  const double scale = SurfaceScale(ctx);
  if (surface == nullptr || key[0] != width || key[1] != height || key[2] != scale)
  {
    DestroySurface(surface);
    surface = qg_surface::create(ctx.target, width, height, scale);
    key[0] = width;
    key[1] = height;
    key[2] = scale;
  }
  qg_context* sc = qg_context::create_for_surface(surface);
  sc->save();
  // Without antialiasing, adjoining rectangles meet in hard edges and do not mix colours.
  sc->set_antialias(false);
  sc->set_operator(qg_context::kSource); // a reused surface is painted over, not blended
  return sc;
}

void GraphColorMap::EndPainting(qg_context* sc, qg_surface* surface)
{
  sc->restore();
  qg_surface::finish_drawing(sc, surface);
  qg_context::destroy(sc);
}

qg_surface* GraphColorMap::PaintColumnsSurface(qg_context& ctx, std::span<const float> series, int sampleCount,
                                               double rectWidth, double rectHeight, double targetWidth)
{
  const int n = static_cast<int>(std::ceil(rectWidth));
  const int h = static_cast<int>(std::ceil(2.0 * rectHeight));
  if (n <= 0 || h <= 0 || !(targetWidth > 0.0) || sampleCount <= 0 ||
      series.size() < static_cast<std::size_t>(sampleCount) || ctx.kind != qg_context::kCairo)
    return mColumnSurface;
  qg_context* sc = BeginPainting(ctx, mColumnSurface, mColumnKey, std::ceil(targetWidth), h);
  const double g = static_cast<double>(sampleCount) / n;
  auto colorOf = [&](int i) {
    // Takes the sample at or before each column without blending: 100 samples on 400 columns give
    // columns 0 to 3 sample 0.
    return OpaqueColorAt(Normalise(series[static_cast<std::size_t>(std::min(static_cast<int>(i * g), sampleCount - 1))]));
  };
  auto fillRun = [&](int from, int to, const ColorARGB& c) {
    sc->set_source_rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, 1.0);
    sc->rectangle(from, 0, to - from, h);
    sc->fill();
  };
  int runStart = 0;
  ColorARGB runColor = colorOf(0);
  for (int i = 1; i < n; ++i)
  {
    const ColorARGB c = colorOf(i);
    if (c == runColor)
      continue;
    fillRun(runStart, i, runColor);
    runStart = i;
    runColor = c;
  }
  // The loop fills a run only when the colour changes, so the last run is still open here.
  fillRun(runStart, n, runColor);
  EndPainting(sc, mColumnSurface);
  return mColumnSurface;
}

qg_surface* GraphColorMap::PaintRowsSurface(qg_context& ctx, double maximum, double rectWidth, double rectHeight)
{
  const int n = static_cast<int>(std::ceil(rectHeight));
  const double width = std::ceil(rectWidth);
  if (n <= 0 || !(width > 0.0) || ctx.kind != qg_context::kCairo)
    return mRowSurface;
  qg_context* sc = BeginPainting(ctx, mRowSurface, mRowKey, width, n);
  const ColorARGB black{255, 0, 0, 0};
  // Counts upwards from the bottom, the reverse of GradientImage. The end is inclusive because row
  // i is drawn at rectHeight - i, so only i = n reaches the top with the full maximum.
  for (int i = 0; i <= n; ++i)
  {
    const ColorARGB c = OpaqueColorAt(Normalise(static_cast<double>(i) / n * maximum));
    if (c == black)
      continue;
    sc->set_source_rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, 1.0);
    sc->rectangle(0, rectHeight - i, rectWidth, 1);
    sc->fill();
  }
  EndPainting(sc, mRowSurface);
  return mRowSurface;
}

void GraphColorMap::ReleaseSurfaces()
{
  DestroySurface(mImage);
  DestroySurface(mColumnSurface);
  DestroySurface(mRowSurface);
  // Zero sizes match no request, so the next image call sets up its buffer and image again.
  mImageWidth = 0;
  mImageHeight = 0;
}
