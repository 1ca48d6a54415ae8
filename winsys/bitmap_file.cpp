/*
 * Loads picture files, checks BMP and XPM headers, turns uncompressed BMP files into XPM text,
 * builds X images from XPM through libXpm, and draws them into a presentation space. Bytes come
 * from xfReadImageFile, which leaves head room in front and a NUL after. xfImageFileKind
 * classifies them, and xfBitmapToXpm re-checks its input the same way before writing text.
 * xfXpmToPicture checks the announced sizes before libXpm runs and returns an XfPicture that owns
 * both images until xfFreePicture. Unmasked draws share one lazily made GC in the XfImages state,
 * whose raster function is reset on every call.
 */
#include "winsys/bitmap_file.h"
#include "winsys/bitmap_file_x.h"
#include "winsys/present_x.h"

#include <fcntl.h>
#include <unistd.h>
#include "winsys/xlib.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>

#include "base/fd.h"
#include "base/os.h"
#include "base/regular_file.h"
#include "winsys/gfx.h"
#include "winsys/images.h"
#include "winsys/xfsys.h"

namespace {

// ----- little-endian fields, each read only inside the buffer -----

uint32_t u16(const unsigned char* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
// Bytes are taken low first, so 36 00 00 00 gives 54.
uint32_t u32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
// The same bits read as signed: FF FF FF FF gives -1, so a top-down height shows as negative.
int32_t i32(const unsigned char* p) { return static_cast<int32_t>(u32(p)); }

// The fixed file header in front of the info header; the pixel offset at byte 10 counts from the
// file's start, and the info header begins at byte 14.
constexpr size_t kFileHeader = 14;

// Filled by read_info; for a 12-byte header only offset and header_size are set.
struct BmpInfo {
  uint32_t header_size;
  int64_t width, height;
  uint32_t planes, bpp, compression, image_size, colours_used;
  uint32_t offset;
  int64_t table_entries;  // full table
  int64_t row_bytes;      // stored row length, uncompressed
  int64_t data_size;      // expected pixel bytes
};

// The header fields and the sizes they imply; 0, -2550 or -2551.
int read_info(const unsigned char* d, size_t size, BmpInfo* b) {
  // 54 is 14 + 40, the smallest file holding a 40-byte header; a file with a 12-byte header must
  // also reach this size.
  if (size < 54) return kErrInvalidBitmap;
  *b = BmpInfo{};
  b->offset = u32(d + 10);
  b->header_size = u32(d + 14);
  // A 12-byte header is accepted with no size checks; xfBitmapToXpm refuses that kind later.
  if (b->header_size == 12) return 0;
  if (b->header_size != 40 && b->header_size != 64) return kErrUnsupportedGraphics;
  // Only a 64-byte header can fail here: it needs 78 bytes.
  if (kFileHeader + b->header_size > size) return kErrInvalidBitmap;
  b->width = i32(d + 18);
  b->height = i32(d + 22);
  b->planes = u16(d + 26);
  b->bpp = u16(d + 28);
  b->compression = u32(d + 30);
  b->image_size = u32(d + 34);
  b->colours_used = u32(d + 46);
  if (b->planes != 1) return kErrUnsupportedGraphics;
  // Top-down (negative) heights, empty and absurd pictures: refused before
  // any size is computed from them.
  if (b->width <= 0 || b->height <= 0) return kErrInvalidBitmap;
  // Both sides come from 32-bit fields, so their product fits in int64 before it is compared.
  if (b->width > kMaxPictureSide || b->height > kMaxPictureSide || b->width * b->height > kMaxPicturePixels)
    return kErrUnsupportedGraphics;
  int64_t w = b->width, words = 0;
  switch (b->compression) {
    case 0:
      switch (b->bpp) {
        case 1:
          // words counts the 32-bit words a stored row needs, rounded up: a width of 10 needs 1
          // word at 1 bit, 2 at 4 bits, 3 at 8 bits and 8 (30 bytes padded to 32) at 24 bits.
          b->table_entries = 2, words = (w - 1) / 32 + 1;
          break;
        case 4:
          b->table_entries = 16, words = (w - 1) / 8 + 1;
          break;
        case 8:
          b->table_entries = 256, words = (w - 1) / 4 + 1;
          break;
        case 24:
          b->table_entries = 0, words = (3 * w - 1) / 4 + 1;
          break;
        default:
          return kErrUnsupportedGraphics;
      }
      b->row_bytes = 4 * words;
      b->data_size = b->height * b->row_bytes;
      break;
    // For compression 1 and 2 the stored size is taken from image_size, because such rows have no
    // fixed length; row_bytes stays 0.
    case 1:
    case 2:
      if (b->image_size == 0) return kErrInvalidBitmap;
      if (b->bpp == 4) {
        b->table_entries = 16;
      } else if (b->bpp == 8) {
        b->table_entries = 256;
      } else {
        return kErrUnsupportedGraphics;
      }
      b->data_size = b->image_size;
      break;
    // For 16 bits a width of 10 gives (19 / 4) + 1 = 5 words, 20 bytes a row.
    case 3:
      if (b->bpp == 16) {
        words = (2 * w - 1) / 4 + 1;
      } else if (b->bpp == 32) {
        words = (4 * w - 1) / 4 + 1;
      } else {
        return kErrUnsupportedGraphics;
      }
      // Counting the masks as table entries puts their 12 bytes into the header length checked
      // below.
      b->table_entries = 3;  // three 4-byte masks
      b->row_bytes = 4 * words;
      b->data_size = b->height * b->row_bytes;
      break;
    default:
      return kErrUnsupportedGraphics;
  }
  // The layout must be exact: with a 40-byte header at 8 bits the pixels must start at 14 + 40 +
  // 1024 = 1078, so a table shortened to colours_used is refused.
  int64_t head = static_cast<int64_t>(b->header_size) + 4 * b->table_entries;
  if (head != static_cast<int64_t>(b->offset) - static_cast<int64_t>(kFileHeader)) return kErrInvalidBitmap;
  // The file must end exactly where the pixel data ends; a single extra or missing byte is
  // refused.
  if (static_cast<int64_t>(size) - static_cast<int64_t>(b->offset) != b->data_size) return kErrInvalidBitmap;
  return 0;
}

// It is compared without its terminating NUL, nine bytes.
const char kXpmMagic[] = "/* XPM */";

// The 24-bit colours seen: a bit for every colour in a large picture, a
// hash set in a small one (a button's picture would otherwise clear 2 MiB
// to find its few colours).
constexpr int64_t kFewPixels = int64_t{1} << 16;
// make picks the mode from the pixel count, and add is true the first time a colour is seen; the
// bitmap has one bit for each of the 2^24 colours.
struct ColourSet {
  std::unique_ptr<uint64_t[]> bits;
  std::unordered_set<uint32_t> few;
  bool make(int64_t pixels) {
    if (pixels <= kFewPixels) {
      few.reserve(static_cast<size_t>(pixels));
      return true;
    }
    // 2^24 / 64 = 262144 words, zeroed by the trailing ().
    bits.reset(new (std::nothrow) uint64_t[(1u << 24) / 64]());
    return bits != nullptr;
  }
  bool add(uint32_t c) {  // true when new
    if (!bits) return few.insert(c).second;
    // Colour 65 falls in word 1 (65 >> 6), bit 1 (65 & 63).
    uint64_t& w = bits[c >> 6];
    uint64_t m = uint64_t{1} << (c & 63);
    if (w & m) return false;
    w |= m;
    return true;
  }
};

// Only the value's low four bits are used.
char hex_digit(uint32_t v) { return "0123456789abcdef"[v & 15]; }

void append_colour_line(std::string* out, const std::string& code, uint32_t rgb) {
  *out += '"';
  *out += code;
  *out += " c #";
  // The colour is written as six hex digits, high first: 0x12ab34 becomes "12ab34".
  for (int shift = 20; shift >= 0; shift -= 4) *out += hex_digit(rgb >> shift);
  *out += "\",\n";
}

}  // namespace

// On success *out holds head_room zero bytes, the file's bytes and a NUL, and *size counts only
// the file's bytes; on failure *size is 0 and *out is left as it was.
int xfReadImageFile(const char* path, std::vector<char>* out, size_t* size, size_t head_room) {
  *size = 0;
  RegularFile file = regular_file_open(path, kMaxPictureFileBytes);
  if (file.refused == RegularFileRefusal::TooLarge) return kErrInvalidBitmap;  // no picture shown is that large
  if (file.error) return file.error;
  std::vector<char> buf;
  try {
    buf.assign(head_room + static_cast<size_t>(file.size) + 1, 0);  // a NUL after: XPM text reaches libXpm terminated
  } catch (const std::bad_alloc&) {
    return kErrNoMemory;
  }
  const int64_t got = fd_pread_all(file.fd.get(), buf.data() + head_room, static_cast<size_t>(file.size), 0);
  if (got < 0) return os_errno_code(errno, -31);
  // The buffer shrinks to what was read, and the byte after the data is still the zero that assign
  // put there.
  buf.resize(head_room + static_cast<size_t>(got) + 1);
  *size = static_cast<size_t>(got);
  *out = std::move(buf);
  return 0;
}

// XPM needs at least nine bytes and the magic; a BMP needs "BM" and a header that read_info
// accepts, and its kind follows from the header's size.
int xfImageFileKind(int* kind, const unsigned char* data, size_t size) {
  *kind = 0;
  if (size > 8 && std::memcmp(data, kXpmMagic, sizeof kXpmMagic - 1) == 0) {
    *kind = kImageXpmText;
    return 0;
  }
  if (size < 2 || data[0] != 'B' || data[1] != 'M') return kErrInvalidBitmap;
  BmpInfo b{};
  int r = read_info(data, size, &b);
  if (r) return r;
  *kind = b.header_size == 12 ? kImageBmp12 : (b.header_size == 40 ? kImageBmp40 : kImageBmp64);
  return 0;
}

// Makes a C identifier for the XPM declaration: an empty or null name gives "_", and every
// character that is not a letter, "_" or "$" (or a digit after the first place) becomes "_", so "9
// ok.bmp" gives "__ok_bmp".
std::string xf_xpm_name(const char* name) {
  std::string out = name && *name ? name : "_";
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; };
  for (size_t i = 0; i < out.size(); ++i) {
    bool ok = letter(out[i]) || (i > 0 && out[i] >= '0' && out[i] <= '9');
    if (!ok) out[i] = '_';
  }
  return out;
}

// Writes value in base 57 with '#' as digit 0, padded on the left with '#': value 60 at width 2
// gives "$&" (1 then 3).
std::string xpm_code(uint32_t value, int width) {
  std::string s(static_cast<size_t>(width), '#');
  for (int i = width - 1; i >= 0 && value; --i) {
    s[static_cast<size_t>(i)] = static_cast<char>('#' + value % 57);
    value /= 57;
  }
  return s;
}

// The result holds head_room zero bytes, the XPM text and a NUL, and *length is the text's length;
// only uncompressed BMP files with 40- or 64-byte headers are converted.
int xfBitmapToXpm(std::vector<char>* out, size_t* length, const unsigned char* data, size_t size, int kind,
                  const char* name, size_t head_room) {
  *length = 0;
  if (kind != kImageBmpInfo && kind != kImageBmp40 && kind != kImageBmp64) return kErrUnsupportedGraphics;
  // Whatever the caller says the data is, it is checked as a file here.
  int real = 0;
  int r = xfImageFileKind(&real, data, size);
  if (r) return r;
  if (real != kImageBmp40 && real != kImageBmp64)
    return real == kImageXpmText ? kErrInvalidBitmap : kErrUnsupportedGraphics;
  BmpInfo b{};
  // Its result is not needed: xfImageFileKind has just accepted the same bytes.
  read_info(data, size, &b);
  // Compression 0 leaves 1, 4, 8 or 24 bits per pixel, the only depths `at` reads.
  if (b.compression != 0) return kErrUnsupportedGraphics;
  const int64_t w = b.width, h = b.height;
  const unsigned char* table = data + kFileHeader + b.header_size;
  const unsigned char* pixels = data + b.offset;
  auto palette = [&](uint32_t i) {
    const unsigned char* e = table + 4 * i;
    return static_cast<uint32_t>(e[2]) << 16 | static_cast<uint32_t>(e[1]) << 8 | e[0];
  };
  // The pixel at (x, y), y from the top: a palette index, or the colour.
  auto at = [&](int64_t x, int64_t y) -> uint32_t {
    // Rows are stored bottom-up, so y = 0 reads the last stored row.
    const unsigned char* row = pixels + (h - 1 - y) * b.row_bytes;
    switch (b.bpp) {
      case 1:
        // The leftmost pixel is in the high bits: at 1 bit x = 0 is bit 7, and at 4 bits an even x
        // is the high nibble.
        return (row[x / 8] >> (7 - x % 8)) & 1;
      case 4:
        return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
      case 8:
        return row[x];
      default: {
        const unsigned char* p = row + 3 * x;
        // Pixels and palette entries are stored blue, green, red; both are returned as 0xRRGGBB.
        return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
      }
    }
  };
  try {
    // The colour count as estimated, never above what the bits can name.
    int64_t estimate = int64_t{1} << b.bpp;
    uint32_t largest = 0;
    if (b.bpp == 24) {
      estimate = 0;  // the colours are counted as the rows list them
    } else {
      // Both header sizes that reach this point exceed 35; a non-zero colours_used narrows the
      // estimate, so 8 bits with 20 colours used gives 20.
      if (b.header_size > 35 && b.colours_used) estimate = std::min<int64_t>(b.colours_used, estimate);
      for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) largest = std::max(largest, at(x, y));
    }
    // Characters per pixel from what the codes must name: the estimate
    // and every index that actually occurs.
    int cpp = 5;
    // One code character serves up to 55 colours or any depth under 8 bits, and two serve the
    // rest: an 8-bit index of 60 gives 2. At 24 bits 5 characters are needed, since 57^4 is less
    // than 2^24.
    if (b.bpp != 24) cpp = std::max<int64_t>(estimate, largest + 1) <= 55 || b.bpp < 8 ? 1 : 2;
    std::string colours, rows;
    int64_t listed = 0;
    // At 1 bit both palette entries (or more, if indices need them) are listed up front; at 4 and
    // 8 bits an index is listed when first met.
    if (b.bpp == 1) {
      int64_t n = std::max<int64_t>(estimate, largest + 1);
      for (uint32_t i = 0; i < n; ++i) append_colour_line(&colours, xpm_code(i, cpp), palette(i));
      listed = n;
    }
    ColourSet seen;
    if (b.bpp == 24 && !seen.make(w * h)) return kErrNoMemory;
    // Indices below 8 bits per pixel stay under 256.
    bool listed_index[256] = {};
    // Each row holds w * cpp code characters plus two quotes, a comma and a newline.
    rows.reserve(static_cast<size_t>(h * (w * cpp + 4)));
    for (int64_t y = 0; y < h; ++y) {
      rows += '"';
      for (int64_t x = 0; x < w; ++x) {
        uint32_t v = at(x, y);
        std::string code = xpm_code(v, cpp);
        if (b.bpp == 24) {
          if (seen.add(v)) {
            append_colour_line(&colours, code, v);
            ++listed;
          }
        } else if (b.bpp != 1 && !listed_index[v]) {
          listed_index[v] = true;
          append_colour_line(&colours, code, palette(v));
          ++listed;
        }
        rows += code;
      }
      rows += y + 1 < h ? "\",\n" : "\"};\n";
    }
    // first declares max(estimate, listed) colours and values the count actually listed: for 10 by
    // 10, estimate 256, 3 listed, cpp 2, first is 14 characters and values 12, so 2 blanks are
    // added.
    char first[96], values[96];
    std::snprintf(first, sizeof first, "\"%lld %lld %lld %d\",", static_cast<long long>(w), static_cast<long long>(h),
                  static_cast<long long>(std::max(estimate, listed)), cpp);
    int n = std::snprintf(values, sizeof values, "\"%lld %lld %lld %d\",", static_cast<long long>(w),
                          static_cast<long long>(h), static_cast<long long>(listed), cpp);
    std::string values_line = values;
    // Blanks keep the line as long as the first version (the text after
    // it does not move).
    if (static_cast<size_t>(n) < std::strlen(first))
      values_line.append(std::strlen(first) - static_cast<size_t>(n), ' ');
    // The text runs: magic, declaration, values line, one line per listed colour, then the pixel
    // rows, the last closing the array with "};".
    std::string text = "/* XPM */\nstatic char *" + xf_xpm_name(name) + "[]={\n" + values_line + "\n";
    text += colours;
    text += rows;
    out->assign(head_room, 0);
    out->insert(out->end(), text.begin(), text.end());
    out->push_back(0);
    *length = text.size();
  } catch (const std::bad_alloc&) {
    return kErrNoMemory;
  }
  return 0;
}

// Reads the four numbers after the first quote that follows the first "{"; each grows only while
// below 2^40, so the products below stay in range.
int xf_xpm_check(const char* text, size_t length) {
  if (std::memchr(text, 0, length)) return kErrInvalidBitmap;  // an embedded NUL
  const char* end = text + length;
  const char* brace = static_cast<const char*>(std::memchr(text, '{', length));
  if (!brace) return kErrInvalidBitmap;
  const char* quote = static_cast<const char*>(std::memchr(brace, '"', static_cast<size_t>(end - brace)));
  if (!quote) return kErrInvalidBitmap;
  long long v[4] = {};
  const char* p = quote + 1;
  for (long long& n : v) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p >= end || *p < '0' || *p > '9') return kErrInvalidBitmap;
    n = 0;
    while (p < end && *p >= '0' && *p <= '9' && n < (1LL << 40)) n = n * 10 + (*p++ - '0');
  }
  long long w = v[0], h = v[1], colours = v[2], cpp = v[3];
  if (w <= 0 || h <= 0 || colours <= 0 || cpp <= 0 || cpp > 8) return kErrInvalidBitmap;
  if (w > kMaxPictureSide || h > kMaxPictureSide || w * h > kMaxPicturePixels || colours > kMaxPicturePixels)
    return kErrUnsupportedGraphics;
  // The text must be able to hold what it announces.
  if (static_cast<long long>(length) < h * w * cpp || static_cast<long long>(length) < colours * (cpp + 4))
    return kErrInvalidBitmap;
  return 0;
}

namespace {

// Non-negative statuses pass; a negative one becomes kErrNoMemory for XpmNoMemory and
// kErrInvalidBitmap otherwise.
int map_xpm_status(int status) {
  if (status >= 0) return 0;  // XpmColorError is a warning
  return status == XpmNoMemory ? kErrNoMemory : kErrInvalidBitmap;
}

}  // namespace

// kImageXpmText takes a text buffer of `size` bytes; kImageXpmData takes an array of `size` line
// pointers. The picture returned owns both images.
int xfXpmToPicture(Display* display, XfPicture** out, const void* data, size_t size, int kind) {
  *out = nullptr;
  if (kind != kImageXpmText && kind != kImageXpmData) return kErrUnsupportedGraphics;
  if (!display) return kErrInvalidBitmap;
  XImage* image = nullptr;
  XImage* shape = nullptr;
  XpmAttributes a{};
  a.valuemask = 0;
  int status = 0;
  // The text is checked first, then copied so that libXpm reads a terminated string.
  if (kind == kImageXpmText) {
    auto* text = static_cast<const char*>(data);
    if (int r = xf_xpm_check(text, size)) return r;
    std::string copy(text, size);  // terminated for libXpm
    status = xfXpmImageFromBuffer(display, copy.data(), &image, &shape, &a);
  } else {
    auto** lines = static_cast<char**>(const_cast<void*>(data));
    if (size < 1 || !lines || !lines[0]) return kErrInvalidBitmap;
    int w = 0, h = 0, n = 0, cpp = 0;
    // The line count must cover the values line, n colour lines and h rows: 3 colours and 10 rows
    // need 14 lines.
    if (std::sscanf(lines[0], "%d %d %d %d", &w, &h, &n, &cpp) != 4 || w <= 0 || h <= 0 || n <= 0 || cpp <= 0 ||
        cpp > 8 || static_cast<size_t>(n) + static_cast<size_t>(h) + 1 > size)
      return kErrInvalidBitmap;
    if (w > kMaxPictureSide || h > kMaxPictureSide || static_cast<int64_t>(w) * h > kMaxPicturePixels)
      return kErrUnsupportedGraphics;
    status = xfXpmImageFromData(display, lines, &image, &shape, &a);
  }
  // The attributes are freed at once; with valuemask 0 nothing was asked of them.
  XpmFreeAttributes(&a);
  // Whatever libXpm made before failing is freed here.
  if (int r = map_xpm_status(status)) {
    if (image) XDestroyImage(image);
    if (shape) XDestroyImage(shape);
    return r;
  }
  auto* p = new (std::nothrow) XfPicture{image, shape};
  if (!p) {
    if (image) XDestroyImage(image);
    if (shape) XDestroyImage(shape);
    return kErrNoMemory;
  }
  *out = p;
  return 0;
}

// Accepts null; frees both images, then the structure.
void xfFreePicture(XfPicture* picture) {
  if (!picture) return;
  if (picture->image) XDestroyImage(picture->image);
  if (picture->mask) XDestroyImage(picture->mask);
  delete picture;
}

// A null picture or one without an image measures 0.
int32_t xfPictureWidth(const XfPicture* p) { return p && p->image ? p->image->width : 0; }
int32_t xfPictureHeight(const XfPicture* p) { return p && p->image ? p->image->height : 0; }
bool xfPictureHasMask(const XfPicture* p) { return p && p->mask; }

// Without a display nothing is built and *out stays null.
int xfXpmToPicture(XfSystem& xs, XfPicture** out, const void* data, size_t size, int kind) {
  if (!xs.conn.display) {
    *out = nullptr;
    return kErrUnsupportedGraphics;
  }
  return xfXpmToPicture(xs.conn.display, out, data, size, kind);
}

// Nearest-neighbour scaling: target x maps to x * source width / width, so widening 4 to 8 takes x
// = 5 from 20 / 8 = 2. The caller owns the image returned.
XImage* xfScaleImage(Display* display, const XImage* image, int32_t width, int32_t height) {
  if (!display || !image || width <= 0 || height <= 0) return nullptr;
  XImage* src = const_cast<XImage*>(image);
  // Each row is padded to 8 bits at depth 1, to 32 above 16 bits per pixel and to 16 above 8.
  int bitmap_pad = image->depth == 1 ? 8 : (image->bits_per_pixel > 16 ? 32 : (image->bits_per_pixel > 8 ? 16 : 8));
  XImage* out = XCreateImage(display, DefaultVisual(display, DefaultScreen(display)),
                             static_cast<unsigned>(image->depth), image->format, 0, nullptr,
                             static_cast<unsigned>(width), static_cast<unsigned>(height), bitmap_pad, 0);
  if (!out) return nullptr;
  // The pixel buffer is zeroed, bytes_per_line times height.
  out->data = static_cast<char*>(std::calloc(static_cast<size_t>(out->bytes_per_line), static_cast<size_t>(height)));
  if (!out->data) {
    XDestroyImage(out);
    return nullptr;
  }
  for (int32_t y = 0; y < height; ++y) {
    int sy = static_cast<int>(static_cast<int64_t>(y) * image->height / height);
    for (int32_t x = 0; x < width; ++x) {
      int sx = static_cast<int>(static_cast<int64_t>(x) * image->width / width);
      XPutPixel(out, x, y, XGetPixel(src, sx, sy));
    }
  }
  return out;
}

// Raster 0 copies, 1 ORs, 2 ANDs and any other value clears; an iw or ih of 0 or less means the
// rest of the image from sx or sy.
void xfDrawPicture(DrawContext* context, const XfPicture* picture, int32_t x, int32_t y, int32_t width, int32_t height,
                   int32_t sx, int32_t sy, int32_t iw, int32_t ih, int32_t raster) {
  XfSystem& xs = *context->state->ps->sys;
  Display* d = xs.conn.display;
  if (!picture || !picture->image || !d) return;
  PresentSpace* ps = context->state->ps;
  XImage* image = picture->image;
  XImage* mask = picture->mask;
  // The source rectangle first: a scaled draw scales only that part.
  sx = std::clamp(sx, 0, image->width);
  sy = std::clamp(sy, 0, image->height);
  // For a width of 100 and sx 30, an iw of 0 or 90 becomes 70.
  if (iw <= 0 || iw > image->width - sx) iw = image->width - sx;
  if (ih <= 0 || ih > image->height - sy) ih = image->height - sy;
  XImage* scaled = nullptr;
  XImage* scaled_mask = nullptr;
  // Scaling happens only when both target sides are positive and differ from the source part;
  // otherwise the part is drawn at its own size.
  if (iw > 0 && ih > 0 && width > 0 && height > 0 && (width != iw || height != ih)) {
    auto scale_part = [&](XImage* from) -> XImage* {
      // The whole image is scaled directly; a part is copied out first and freed once scaled.
      const bool whole = sx == 0 && sy == 0 && iw == from->width && ih == from->height;
      XImage* part = whole ? from : XSubImage(from, sx, sy, static_cast<unsigned>(iw), static_cast<unsigned>(ih));
      if (!part) return nullptr;
      XImage* out = xfScaleImage(d, part, width, height);
      if (part != from) XDestroyImage(part);
      return out;
    };
    scaled = scale_part(image);
    if (mask) scaled_mask = scale_part(mask);
    // If either scale fails, nothing is drawn.
    if (!scaled || (mask && !scaled_mask)) {
      if (scaled) XDestroyImage(scaled);
      if (scaled_mask) XDestroyImage(scaled_mask);
      return;
    }
    image = scaled;
    mask = scaled_mask;
    // The scaled image is exactly the part to draw, so the source rectangle becomes the whole of
    // it.
    sx = sy = 0;
    iw = width;
    ih = height;
  }
  int function = raster == 0 ? GXcopy : (raster == 1 ? GXor : (raster == 2 ? GXand : GXclear));
  if (iw > 0 && ih > 0) {
    // The mask becomes a 1-bit pixmap used as the clip; its origin x - sx lines mask pixel (sx,
    // sy) up with (x, y).
    if (mask) {
      Pixmap clip =
          XCreatePixmap(d, xs.conn.root, static_cast<unsigned>(mask->width), static_cast<unsigned>(mask->height), 1);
      GC bit_gc = XCreateGC(d, clip, 0, nullptr);
      XPutImage(d, clip, bit_gc, mask, 0, 0, 0, 0, static_cast<unsigned>(mask->width),
                static_cast<unsigned>(mask->height));
      XFreeGC(d, bit_gc);
      XGCValues saved{};
      XGetGCValues(d, ps->gc, GCFunction | GCClipXOrigin | GCClipYOrigin, &saved);
      XSetFunction(d, ps->gc, function);
      XSetClipOrigin(d, ps->gc, x - sx, y - sy);
      XSetClipMask(d, ps->gc, clip);
      XPutImage(d, ps->drawable, ps->gc, image, sx, sy, x, y, static_cast<unsigned>(iw), static_cast<unsigned>(ih));
      XFreePixmap(d, clip);
      // Xlib cannot read back a GC's clip mask, so the presentation space's clip region is set
      // again after the mask is removed.
      XSetClipMask(d, ps->gc, kXNone);
      if (ps->clip) XSetRegion(d, ps->gc, ps->clip);
      XSetClipOrigin(d, ps->gc, saved.clip_x_origin, saved.clip_y_origin);
      XSetFunction(d, ps->gc, saved.function);
    } else {
      // The shared GC is made once, with graphics exposures off, and reused for every unmasked
      // picture.
      XfImages& im = xg(xs).images;
      if (!im.picture_gc) {
        XGCValues v{};
        v.graphics_exposures = False;
        im.picture_gc = XCreateGC(d, xs.conn.root, GCGraphicsExposures, &v);
      }
      // The raster code of this call, not the first call's.
      XSetFunction(d, im.picture_gc, function);
      XPutImage(d, ps->drawable, im.picture_gc, image, sx, sy, x, y, static_cast<unsigned>(iw),
                static_cast<unsigned>(ih));
    }
  }
  // Only the scaled copies are freed; the picture's own images stay.
  if (scaled) XDestroyImage(scaled);
  if (scaled_mask) XDestroyImage(scaled_mask);
}

// Without a mask the image holds two halves side by side: the left half is drawn, wherever the
// right half is black, so a 32 by 16 image draws as 16 by 16.
void xfDrawPictureStencilled(DrawContext* context, const XfPicture* picture, int32_t x, int32_t y, int32_t width,
                             int32_t height) {
  XfSystem& xs = *context->state->ps->sys;
  if (!picture) return;
  if (picture->mask) {
    xfDrawPicture(context, picture, x, y, width, height, 0, 0, 0, 0, 0);
    return;
  }
  Display* d = xs.conn.display;
  XImage* image = picture->image;
  const int32_t half = image ? image->width / 2 : 0;
  // The image must be at least two pixels wide and one high.
  if (!d || half < 1 || image->height < 1) return;
  XImage* left = XSubImage(image, 0, 0, static_cast<unsigned>(half), static_cast<unsigned>(image->height));
  XImage* mask = XCreateImage(d, DefaultVisual(d, DefaultScreen(d)), 1, XYBitmap, 0, nullptr,
                              static_cast<unsigned>(half), static_cast<unsigned>(image->height), 8, 0);
  if (mask) {
    mask->data = static_cast<char*>(
        std::calloc(static_cast<size_t>(mask->bytes_per_line) * static_cast<size_t>(mask->height), 1));
    if (!mask->data) {
      XDestroyImage(mask);
      mask = nullptr;
    }
  }
  if (left && mask) {
    const unsigned long black = BlackPixel(d, DefaultScreen(d));
    for (int32_t row = 0; row < image->height; ++row)
      for (int32_t col = 0; col < half; ++col)
        XPutPixel(mask, col, row, XGetPixel(image, half + col, row) == black ? 1 : 0);
    // The temporary picture borrows left and mask, which are freed below rather than by
    // xfFreePicture.
    const XfPicture through{left, mask};
    xfDrawPicture(context, &through, x, y, width, height, 0, 0, 0, 0, 0);
  }
  if (left) XDestroyImage(left);
  if (mask) XDestroyImage(mask);
}
