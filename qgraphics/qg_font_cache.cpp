/*
 * Loads fonts for text drawing: both add functions open a FreeType face, then hand it to add_face,
 * which wraps it for cairo and appends it to the entries. Indices returned to callers are
 * positions in that list, valid until clear. The FreeType library and its lock are shared by the
 * whole process, while each cache lives in its context's fontCache and is made there on demand.
 */
#include "qgraphics/qg_font_cache.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

namespace
{

// One FreeType library for the whole process, made on first use and released at exit.
class FreeTypeLibrary
{
public:
  FreeTypeLibrary()
  {
    if (FT_Init_FreeType(&library_) != 0)
      library_ = nullptr;
  }
  ~FreeTypeLibrary()
  {
    if (library_ != nullptr)
      FT_Done_FreeType(library_);
  }
  FT_Library get() const { return library_; }

  // FT_New_Face / FT_Done_Face must not run concurrently on one library.
  std::mutex& lock() { return lock_; }

private:
  FT_Library library_ = nullptr;
  std::mutex lock_;
};

FreeTypeLibrary& Library()
{
  static FreeTypeLibrary library;
  return library;
}

// cairo finds user data by the address of this key, so its contents do not matter.
const cairo_user_data_key_t kFaceKey{};

// cairo calls this when the last reference to the font face goes. It takes the library lock
// itself, so it must not be entered with the lock held: the mutex is not recursive.
void CloseFace(void* face)
{
  std::lock_guard<std::mutex> guard(Library().lock());
  FT_Done_Face(static_cast<FT_Face>(face));
}

} // namespace

bool qg_freetype_available()
{
  return Library().get() != nullptr;
}

qg_font_cache* qg_font_cache::of(qg_context& ctx, bool create)
{
  if (!ctx.fontCache && create)
    ctx.fontCache = std::make_unique<qg_font_cache>();
  return static_cast<qg_font_cache*>(ctx.fontCache.get());
}

const qg_font_cache* qg_font_cache::of(const qg_context& ctx)
{
  return static_cast<const qg_font_cache*>(ctx.fontCache.get());
}

int qg_context::find_font(const std::string& name) const
{
  const qg_font_cache* cache = qg_font_cache::of(*this);
  return cache != nullptr ? cache->find(name) : -1;
}

bool qg_context::add_font_from_memory(const std::string& name, const unsigned char* data, std::size_t size)
{
  if (kind != kCairo)
    return false;
  return qg_font_cache::of(*this, true)->add_from_memory(name, data, size) >= 0;
}

qg_font_cache::qg_font_cache()
{
  entries_.reserve(64);
}

qg_font_cache::~qg_font_cache()
{
  clear();
}

int qg_font_cache::find(const std::string& name) const
{
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].name == name)
      return static_cast<int>(i);
  return -1;
}

int qg_font_cache::add_from_memory(const std::string& name, const std::uint8_t* data, std::uint64_t size,
                                   int face_index)
{
  if (!qg_freetype_available())
    return -1;
  // A known name wins before the arguments are checked, so even null data returns the existing
  // index.
  if (const int existing = find(name); existing >= 0)
    return existing;
  // FreeType takes the size as a signed FT_Long, and reads a negative face index as a request to
  // count the faces, not to load one.
  if (data == nullptr || size == 0 || size > static_cast<std::uint64_t>(FT_LONG_MAX) || face_index < 0)
    return -1;
  qg_font_entry entry;
  entry.name = name;
  entry.data = data;
  entry.size = size;
  entry.face_index = face_index;
  {
    // The guard's block ends before add_face, whose failure path calls CloseFace and would
    // deadlock on a lock still held.
    std::lock_guard<std::mutex> guard(Library().lock());
    if (FT_New_Memory_Face(Library().get(), data, static_cast<FT_Long>(size), face_index, &entry.ft_face) !=
        0)
      return -1;
  }
  return add_face(std::move(entry));
}

int qg_font_cache::add_from_file(const std::string& name, const std::string& path, int face_index)
{
  if (!qg_freetype_available())
    return -1;
  if (const int existing = find(name); existing >= 0)
    return existing;
  if (path.empty() || face_index < 0)
    return -1;
  qg_font_entry entry;
  entry.name = name;
  entry.path = path;
  entry.face_index = face_index;
  {
    std::lock_guard<std::mutex> guard(Library().lock());
    if (FT_New_Face(Library().get(), path.c_str(), face_index, &entry.ft_face) != 0)
      return -1;
  }
  return add_face(std::move(entry));
}

// Takes over the FreeType face: on failure it is closed here, so the callers have nothing to
// release.
int qg_font_cache::add_face(qg_font_entry entry)
{
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(entry.ft_face, 0);
  // The FreeType face is closed when cairo releases the font face, not when the cache does:
  // cairo may keep scaled fonts of it alive a little longer.
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(face, &kFaceKey, entry.ft_face, CloseFace) != CAIRO_STATUS_SUCCESS)
  {
    // The callback is not attached on this path, so the FreeType face is closed by hand, after the
    // cairo face that refers to it.
    cairo_font_face_destroy(face);
    CloseFace(entry.ft_face);
    return -1;
  }
  entry.font_face = face;
  entries_.push_back(std::move(entry));
  return static_cast<int>(entries_.size()) - 1;
}

void qg_font_cache::link_fallback(int index, const std::string& fallback_name)
{
  if (index < 0 || index >= count())
    return;
  std::vector<std::string>& names = entries_[static_cast<std::size_t>(index)].fallback_names;
  for (const std::string& n : names)
    if (n == fallback_name)
      return;
  names.push_back(fallback_name);
}

void qg_font_cache::clear()
{
  for (qg_font_entry& entry : entries_)
    cairo_font_face_destroy(entry.font_face);
  entries_.clear();
}
