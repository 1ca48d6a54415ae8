// Picture resources and their cached images (see picture.h).
#include "forms/picture.h"

#include <map>

#include "base/le.h"
#include "base/messages.h"
#include "display/display_state.h"
#include "forms/forms_state.h"
#include "macro/code_cache.h"
#include "macro/interpreter.h"
#include "macro/names.h"
#include "winsys/bitmap_file.h"
#include "winsys/winsys_state.h"

namespace {

// This is used only when no maker is installed. It returns null both when the window system is not
// connected and when xfXpmToPicture fails, so ctl_picture_get caches nothing and tries again on
// its next call.
XfPicture* make_with_display(Interp& in, const std::string& xpm) {
  XfSystem& xs = winsys_of(in);
  XfPicture* p = nullptr;
  if (!xf_connected(xs) || xfXpmToPicture(xs, &p, xpm.data(), xpm.size(), kImageXpmText) != 0) return nullptr;
  return p;
}

// Frees with the freer installed alongside the maker, so an image made by an installed maker goes
// back to that maker's freer, not to xfFreePicture.
void free_image(const PictureCache& cache, XfPicture* p) {
  if (PictureFreer f = cache.free)
    f(p);
  else
    xfFreePicture(p);
}

}  // namespace

int32_t ctl_picture_parse(std::span<const uint8_t> stored, PictureResource* out) {
  *out = PictureResource{};
  // A span shorter than the 4-byte head, for example 3 bytes, is refused before any read, and out
  // stays the default: kind 0 with an empty image.
  if (stored.size() < kPictureHeadSize) return ERR_INCORRECT_VERSION;
  // Bytes 2..3 are the reserved word; a nonzero value there also counts as a wrong version.
  if (le::get_u16(stored.data() + 2) != 0) return ERR_INCORRECT_VERSION;
  out->kind = le::get_u16(stored.data());
  // The image is a view into stored, not a copy, so it is valid only while the caller's bytes are.
  out->image = stored.subspan(kPictureHeadSize);
  return 0;
}

int32_t ctl_picture_to_xpm(const PictureResource& r, std::string* xpm) {
  xpm->clear();
  if (r.kind == kPictureKindXpm) {
    const char* text = reinterpret_cast<const char*>(r.image.data());
    size_t n = r.image.size();
    while (n > 0 && text[n - 1] == '\0') --n;  // a stored terminator is not part of the text
    // The check sees only the trimmed length, so the text is checked exactly as it will be stored.
    if (const int c = xf_xpm_check(text, n); c != 0) return c;
    xpm->assign(text, n);
    return 0;
  }
  // Only kinds 1 and 3 are known; any other kind, for example 2, ends here with -2550.
  if (r.kind != kPictureKindBitmap) return ERR_UNSUPPORTED_GRAPHICS_FORMAT;
  int file_kind = 0;
  // A damaged file says so (-2551); a sound one of another kind is refused.
  if (const int c = xfImageFileKind(&file_kind, r.image.data(), r.image.size()); c != 0) return c;
  if (file_kind != kImageBmp40 && file_kind != kImageBmp64) return ERR_UNSUPPORTED_GRAPHICS_FORMAT;
  std::vector<char> out;
  size_t length = 0;
  if (const int c = xfBitmapToXpm(&out, &length, r.image.data(), r.image.size(), kImageBmpInfo, "name"); c != 0)
    return c;
  // The length the converter reports is checked against the vector it filled before copying. A
  // length beyond the vector gives kErrInvalidBitmap instead of a read past it.
  if (length > out.size()) return kErrInvalidBitmap;
  xpm->assign(out.data(), length);
  return 0;
}

int32_t ctl_picture_read_file(const char* path, std::vector<uint8_t>* data) {
  data->clear();
  std::vector<char> buf;
  size_t size = 0;
  // The file's bytes start kPictureHeadSize into buf, and size is their count, as the next lines
  // use them.
  if (const int c = xfReadImageFile(path, &buf, &size, kPictureHeadSize); c != 0) return c;
  // For example, a 100-byte file needs buf to hold at least 104 bytes; a shorter buffer is refused
  // rather than read past.
  if (buf.size() < kPictureHeadSize + size) return kErrInvalidBitmap;
  const auto* bytes = reinterpret_cast<const unsigned char*>(buf.data()) + kPictureHeadSize;
  int kind = 0;
  // The classifier tells a damaged bitmap (-2551) from another format (-2550).
  if (const int c = xfImageFileKind(&kind, bytes, size); c != 0) return c;
  const char* text = nullptr;
  size_t length = 0;
  std::vector<char> converted;
  if (kind == kImageXpmText) {
    text = buf.data() + kPictureHeadSize;
    length = size;
  } else if (kind == kImageBmp40 || kind == kImageBmp64) {
    if (const int c = xfBitmapToXpm(&converted, &length, bytes, size, kind, "name"); c != 0) return c;
    if (length > converted.size()) return kErrInvalidBitmap;
    text = converted.data();
  } else {
    return ERR_UNSUPPORTED_GRAPHICS_FORMAT;
  }
  // The head written is kind 3 and a reserved 0. ctl_picture_parse therefore accepts the result,
  // and ctl_picture_to_xpm takes its XPM branch.
  data->resize(kPictureHeadSize + length);
  le::put_u16(data->data(), kPictureKindXpm);
  le::put_u16(data->data() + 2, 0);
  std::copy(text, text + length, data->begin() + kPictureHeadSize);
  return 0;
}

void ctl_picture_set_maker(FormsState& fs, PictureMaker make, PictureFreer free) {
  PictureCache& cache = fs.pictures;
  // Images already made must go to the old freer, so they are released before the maker and freer
  // pair is replaced.
  ctl_picture_release_all(fs);
  cache.make = make;
  cache.free = free;
}

XfPicture* ctl_picture_get(FormsState& fs, uint32_t index) {
  Interp& in = interp_of(fs);
  PictureCache& cache = fs.pictures;
  // The entry must be valid and carry the picture flag; any other index yields null without
  // touching the cache.
  if (!(name_is_valid(in, index) & NF_PICTURE)) return nullptr;
  if (auto it = cache.slots.find(index); it != cache.slots.end()) {
    // A cached image is reused only while the name stored with it still matches the entry's name.
    // A different name means the index now holds another picture.
    if (it->second.name == name_text(in, index)) return it->second.image;
    ctl_picture_release(fs, index);  // another picture took the index
  }
  // The entry's data is loaded only on a cache miss.
  if (name_load_data(in, index) != 0) return nullptr;
  const NameEntry* e = name_entry(in, index);
  const uint8_t* block = name_block(in, index);
  if (!e || !block) return nullptr;
  PictureResource r;
  if (ctl_picture_parse({block, e->size}, &r) != 0) return nullptr;
  std::string xpm;
  if (ctl_picture_to_xpm(r, &xpm) != 0) return nullptr;
  PictureMaker make = cache.make;
  XfPicture* p = make ? make(xpm) : make_with_display(in, xpm);
  if (!p) return nullptr;
  // made counts only successful makes; a cache hit or a failed make leaves it unchanged.
  ++cache.made;
  // The name is copied into the slot so a later call can tell when the index has been reused.
  cache.slots[index] = PictureCache::Slot{p, std::string(name_text(in, index))};
  return p;
}

void ctl_picture_release(FormsState& fs, uint32_t index) {
  PictureCache& cache = fs.pictures;
  auto it = cache.slots.find(index);
  if (it == cache.slots.end()) return;
  // Releasing an index without a slot does nothing, and the names entry itself is never touched.
  if (it->second.image) free_image(cache, it->second.image);
  cache.slots.erase(it);
}

void ctl_picture_release_all(FormsState& fs) {
  PictureCache& cache = fs.pictures;
  for (auto& [index, slot] : cache.slots)
    if (slot.image) free_image(cache, slot.image);
  cache.slots.clear();
}

uint64_t ctl_picture_made_count(const FormsState& fs) { return fs.pictures.made; }
