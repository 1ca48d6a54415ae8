// The window API's clipboard: the selection the program owns, in the
// formats registered by name. Each call translates its arguments and hands
// over to the window layer.
#include "winsys/xlib.h"

#include "base/mem.h"
#include "winsys/selection.h"
#include "winsys/winapi.h"
#include "winsys/xfsys.h"

namespace {

// Format kClipText maps to the X STRING atom; any other format number is taken as the atom itself,
// as WinRegisterClipboardFormat hands it out.
Atom clip_atom(uint32_t format) { return format == kClipText ? XA_STRING : static_cast<Atom>(format); }

}  // namespace

// ----- clipboard -----

uint32_t WinRegisterClipboardFormat(XfSystem& xs, const char* name) {
  // The registered atom, narrowed to 32 bits, is the format number the other clipboard calls take
  // back.
  return static_cast<uint32_t>(xfRegisterClipFormat(xs, name));
}

// There is nothing to open or lock, so opening succeeds for any window, and closing does nothing.
int WinOpenClipboard(XfWindow*) { return 1; }

void WinCloseClipboard() {}

void WinEmptyClipboard(XfSystem& xs) { xfEmptyClipboard(xs); }

int WinAllocClipboardBuffer(void** buffer, intptr_t* second, size_t size) {
  *buffer = mem_alloc(size ? size : 1);
  if (second) *second = 0;
  return *buffer ? 1 : 0;
}

void WinFreeClipboardBuffer(void* buffer) { mem_free(buffer); }

int WinSetClipboardData(XfSystem& xs, uint32_t format, const void* data, intptr_t, size_t size) {
  // Null data is refused only with a non-zero size; null with size 0 is passed on as empty data.
  if (!data && size) return 0;
  return xfSetClipboardData(xs, clip_atom(format), data, size);
}

int WinIsClipboardFormatAvailable(XfSystem& xs, uint32_t format) {
  return xfIsClipFormatAvailable(xs, clip_atom(format)) ? 1 : 0;
}

int WinGetClipboardData(XfSystem& xs, uint32_t format, char** data, intptr_t, size_t* size) {
  *data = nullptr;
  *size = 0;
  std::vector<uint8_t> bytes;
  if (!xfGetClipboardData(xs, clip_atom(format), &bytes)) return 0;
  // One extra byte holds the terminator, so an empty selection yields a one-byte "" with size 0.
  auto* copy = static_cast<char*>(mem_alloc(bytes.size() + 1));
  if (!copy) return 0;
  // The copy is skipped for empty data, since data() of an empty vector may be null.
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  copy[bytes.size()] = '\0';
  *data = copy;
  *size = bytes.size();
  return 1;
}

void WinFreeClipboardData(char* data) { mem_free(data); }
