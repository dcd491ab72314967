#pragma once
// Shortening of labels to the width of their box: cut at the end, or an ellipsis inside the text
// (file names), and the caches that recompute a shortened text only when its inputs change.
// All of them cut between whole UTF-8 characters, so non-ASCII names stay readable.

#include "qgraphics/TextStyle.h"

#include <string>

class IGraphicsDrawing;

// The longest prefix of whole characters whose measured width is at most `width`; the whole
// text when no prefix fits (and an empty text unchanged).
std::string TruncateTextToWidth(IGraphicsDrawing& graphics, const TextStyle& style, const std::string& text,
                                float width);

// The text with characters around the position ratio x (length - 1) replaced by "...", removing
// ratio / (1 - ratio) characters before the ellipsis for every one after it, until it fits.
// Unchanged when it is empty, fits already, has fewer than 2 characters, or cannot be shortened.
std::string ShortenMiddle(IGraphicsDrawing& graphics, const TextStyle& style, const std::string& text,
                          float width, float ratio);

// One shortened line, remade only when text, style size, width or ratio change.
struct CachedText
{
  float size = 0.f;
  std::string result;
  std::string source;
  float width = 0.f;
  float ratio = 0.f;

  // Returns true when it measured and recomputed the result.
  bool Update(IGraphicsDrawing& graphics, const TextStyle& style, const std::string& text, float width,
              float ratio);

private:
  bool made = false;
};

// The same for text of several lines: each line is shortened on its own.
struct CachedMultilineText
{
  float size = 0.f;
  std::string result;
  std::string source;
  float width = 0.f;
  float ratio = 0.f;

  bool Update(IGraphicsDrawing& graphics, const TextStyle& style, const std::string& text, float width,
              float ratio);

private:
  bool made = false;
};
