#pragma once
// A colour map: sorted colour stops that turn a value (or a normalised position) into a colour
// by linear interpolation, a 2048-entry lookup table of packed pixels, and the images the
// graphs paint with: a one-row image whose columns take the colour of a series' values
// ("VERTICAL" colouring), a one-column gradient image, and two painted offscreen surfaces.
// Each renderer owns four maps. GUI thread only; the images and surfaces belong to the drawing
// back end of the window and are released by the renderer (ReleaseSurfaces) before the map goes.
//
// Pixels are cairo ARGB32, which is premultiplied: colours are premultiplied when packed, and
// an image updated in place is flushed and marked dirty.

#include "qgraphics/qg_types.h"

#include <cstdint>
#include <span>
#include <vector>

struct qg_context;
struct qg_surface;

class GraphColorMap
{
public:
  static constexpr int kTableSize = 2048;
  static constexpr int kImageWidthLimit = 32000;

  GraphColorMap() = default;
  ~GraphColorMap() { ReleaseSurfaces(); }
  GraphColorMap(const GraphColorMap&) = delete;
  GraphColorMap& operator=(const GraphColorMap&) = delete;

  // Inserts a stop keeping the values sorted; among equal values the new stop goes first.
  void AddStop(double value, const ColorARGB& color);
  // Empties both stop lists; the lookup table and the surfaces stay.
  void ClearStops();
  std::size_t StopCount() const { return mValues.size(); }

  // Interpolated colour (alpha too). With normalising on the first stop at or above the value
  // bounds it, else the first stop above it. No stops: the preset.
  ColorARGB ColorAt(double value, ColorARGB preset = {255, 0, 0, 0}) const;
  // Red, green and blue interpolated (the first stop above the value); alpha stays the
  // preset's unless an end stop is copied whole.
  ColorARGB OpaqueColorAt(double value, ColorARGB preset = {255, 0, 0, 0}) const;

  // Rebuilds the lookup table when the stops changed since the last rebuild; true when it did
  // any work.
  bool RebuildLookup(const qg_context& ctx);
  // The packed pixel of a value, from the table when it is current.
  std::uint32_t LookupColor(const qg_context& ctx, double value) const;

  // One-row image, one pixel per column, coloured by the series values.
  qg_surface* ColumnImage(qg_context& ctx, std::span<const float> series, int sampleCount, double rectWidth,
                          double targetWidth);
  // One-column image, one pixel per row from value 0 (top) to `maximum`.
  qg_surface* GradientImage(qg_context& ctx, double maximum, double rectHeight);
  // Offscreen surfaces painted in runs of equal colour (cairo contexts only).
  qg_surface* PaintColumnsSurface(qg_context& ctx, std::span<const float> series, int sampleCount, double rectWidth,
                                  double rectHeight, double targetWidth);
  qg_surface* PaintRowsSurface(qg_context& ctx, double maximum, double rectWidth, double rectHeight);

  // Destroys the lookup image and both painted surfaces (safe to call twice).
  void ReleaseSurfaces();

  // Packed pixel of a colour for the context's back end (0 for a context that draws nothing).
  static std::uint32_t Pack(const qg_context& ctx, const ColorARGB& color);

  bool normalising = false;
  double top = 0.0;
  double span = 1.0;
  bool surfaceFlag = false; // paint through the painted surfaces instead of the lookup images

  const std::vector<std::uint32_t>& Table() const { return mTable; }
  const qg_surface* LookupImage() const { return mImage; }

private:
  static constexpr std::size_t kNoStop = static_cast<std::size_t>(-1);
  // The first stop at or above (or strictly above) the value; the stop count when none is,
  // kNoStop without stops.
  std::size_t BoundingStop(double value, bool atOrAbove) const;
  double Normalise(double value) const { return normalising ? (value - (top - span)) / span : value; }
  // A context on the painted surface, made again when its size or the back end's scale changed.
  qg_context* BeginPainting(qg_context& ctx, qg_surface*& surface, double key[3], double width, double height);
  static void EndPainting(qg_context* sc, qg_surface* surface);
  qg_surface* UpdateImage(qg_context& ctx, int pixelWidth, int pixelHeight, int stride, double scale);

  std::vector<double> mValues;
  std::vector<ColorARGB> mColors;
  std::vector<double> mBuiltValues;
  std::vector<ColorARGB> mBuiltColors;
  std::vector<std::uint32_t> mTable;
  std::vector<std::uint8_t> mPixels;
  qg_surface* mImage = nullptr;
  int mImageWidth = 0, mImageHeight = 0;
  double mImageScale = 1.0;
  qg_surface* mColumnSurface = nullptr;
  qg_surface* mRowSurface = nullptr;
  double mColumnKey[3] = {0, 0, 1.0};
  double mRowKey[3] = {0, 0, 1.0};
};
