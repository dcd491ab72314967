#pragma once
// Per-context cache of the fonts a cairo drawing context can draw with: FreeType faces wrapped in
// cairo font faces, found by registration name, each with the names of its fallback fonts.

#include "qgraphics/qg_context.h"

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

typedef struct FT_FaceRec_* FT_Face;

struct qg_font_entry
{
  std::string name;                   // registration name; the cache key, compared byte for byte
  std::string path;                   // file of a font loaded from a file; empty for memory fonts
  const std::uint8_t* data = nullptr; // bytes of a memory font; not copied, the caller keeps them alive
  std::uint64_t size = 0;
  int face_index = 0;                      // face within a collection file
  std::vector<std::string> fallback_names; // tried in order for characters this font lacks
  FT_Face ft_face = nullptr;               // lives exactly as long as font_face
  cairo_font_face_t* font_face = nullptr;  // the cache holds one reference
};

class qg_font_cache : public qg_font_cache_base
{
public:
  // The cache of a context: null when it has none yet, unless `create` makes an empty one.
  static qg_font_cache* of(qg_context& ctx, bool create);
  static const qg_font_cache* of(const qg_context& ctx);

  qg_font_cache();
  ~qg_font_cache() override;
  qg_font_cache(const qg_font_cache&) = delete;
  qg_font_cache& operator=(const qg_font_cache&) = delete;

  // Index of the font called `name`, or -1.
  int find(const std::string& name) const;

  // Adds a font from caller-owned bytes (kept alive by the caller for the cache's life) or from a
  // file, unless one of that name is cached already (its index is returned, nothing is loaded).
  // Returns the index, or -1 when FreeType or cairo cannot load the face.
  int add_from_memory(const std::string& name, const std::uint8_t* data, std::uint64_t size,
                      int face_index = 0);
  int add_from_file(const std::string& name, const std::string& path, int face_index = 0);

  // Appends `fallback_name` to the fallback names of font `index` unless it is there already.
  void link_fallback(int index, const std::string& fallback_name);

  // Destroys every cairo font face (their FreeType faces go with them) and empties the cache.
  void clear();

  int count() const { return static_cast<int>(entries_.size()); }
  const qg_font_entry& entry(int index) const { return entries_[static_cast<std::size_t>(index)]; }

private:
  int add_face(qg_font_entry entry);

  std::vector<qg_font_entry> entries_;
};

// True when the process-wide FreeType library exists (it is made on first use).
bool qg_freetype_available();
