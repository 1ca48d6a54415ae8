/*
 * Reads string resources into a record through a table of field offsets, then interprets the
 * strings as numbers or keywords. xfLoadResources builds the database from the defaults file and,
 * when trusted, the user's file, and stores a heap copy or the shared kResourceNone pointer in
 * each field; xf_free_resources undoes that. Record pointers are always read and written with
 * memcpy at an offset rather than through typed fields.
 */
#include "winsys/resources.h"

#include <pwd.h>
#include <unistd.h>
#include "winsys/xlib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/mem.h"
#include "base/os.h"
#include "winsys/xfsys.h"

// Told apart by its address, not its text: only values pointing here are left unfreed.
const char kResourceNone[] = "none";

// offsetof ties each entry to its own field, so the table's order need not match the record's
// field order.
#define XF_RES(name) \
  { #name, "String", "String", sizeof(const char*), offsetof(XfResources, name), "String", kResourceNone }

// name, class, type, size, offset, default type, default value
const XfResourceEntry kXfResourceTable[16] = {
    XF_RES(mdiChildFrameActiveColor),
    XF_RES(mdiClientColor),
    XF_RES(mdiChildIconTextFont),
    XF_RES(mdiChildTitleTextFont),
    XF_RES(mdiChildBorderWidth),
    XF_RES(scrollBarWidth),
    XF_RES(menuColor),
    XF_RES(menuFont),
    XF_RES(buttonFont),
    XF_RES(labelFont),
    XF_RES(defaultDialogColor),
    XF_RES(textBoxColor),
    XF_RES(textBox2Color),
    XF_RES(caretColor),
    XF_RES(windowPositioningMode),
    XF_RES(selectionTransferSize),
};

#undef XF_RES

namespace {

// An empty value still turns reading on, since only a leading 'n' or 'N' turns it off.
bool reading_on() {
  const char* v = std::getenv("ZORVEXUSEXRESOURCE");
  return v && v[0] != 'n' && v[0] != 'N';
}

// Falls back to the password entry's directory, then to "/".
std::string home_dir() {
  if (const char* h = std::getenv("HOME")) return h;
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

const char* app_name(XfSystem& xs) { return xs.app_name ? xs.app_name : "Zorvex"; }
const char* app_class(XfSystem& xs) { return xs.app_class ? xs.app_class : "Halvorn"; }

char* copy_resource_text(const char* s) {
  size_t n = std::strlen(s) + 1;
  auto* p = static_cast<char*>(mem_alloc(n));
  if (!p) dynarray_out_of_memory();
  std::memcpy(p, s, n);
  return p;
}

void store(void* base, size_t offset, const char* value) {
  std::memcpy(static_cast<char*>(base) + offset, &value, sizeof value);
}

}  // namespace

// Home "/" and name "x" give "/x", not "//x".
std::string xfHomeFilePath(const char* name) {
  std::string path = home_dir();
  if (path != "/") path += '/';
  path += name;
  return path;
}

void xf_set_app_defaults_dir(XfSystem& xs, const char* dir) { xs.app_defaults_dir = dir; }

void xfLoadResources(XfSystem& xs, void* base, const XfResourceEntry* table, int count) {
  bool on = reading_on();
  XrmDatabase db = nullptr;
  if (on) {
    XrmInitialize();
    std::string defaults = xs.app_defaults_dir;
    defaults += '/';
    defaults += app_class(xs);
    db = XrmGetFileDatabase(defaults.c_str());
    // The user's file sets colours, fonts and sizes: read only when it is
    // trusted as the configuration directory is.
    const std::string home_file = xfHomeFilePath(app_class(xs));
    const char* home = std::getenv("HOME");
    // A non-empty reason means the user's file is skipped and only the defaults remain.
    if (const std::string why = os_config_file_distrust(home_file, home ? home : ""); !why.empty()) {
      std::fprintf(stderr, "zorvex: %s is not used (%s)\n", home_file.c_str(), why.c_str());
    } else if (XrmDatabase user = XrmGetFileDatabase(home_file.c_str())) {
      XrmCombineDatabase(user, &db, True);  // the user's file wins
    }
  }
  std::string class_name = std::string(app_class(xs));
  for (int i = 0; i < count; ++i) {
    const XfResourceEntry& e = table[i];
    const char* value = e.default_value;
    char* type = nullptr;
    XrmValue v{};
    std::string name = app_name(xs);
    name += '.';
    name += e.name;
    std::string cls = class_name;
    cls += '.';
    cls += e.res_class;
    // The query is appname.resource with class appclass.String, because every entry's class is
    // "String".
    if (db && XrmGetResource(db, name.c_str(), cls.c_str(), &type, &v) && v.addr) {
      // Xrm's value lives in the database; keep a copy of our own.
      std::string text(v.addr, v.size && v.addr[v.size - 1] == '\0' ? v.size - 1 : v.size);
      value = copy_resource_text(text.c_str());
    }
    store(base, e.offset, value);
  }
  if (db) XrmDestroyDatabase(db);
}

void xf_free_resources(XfResources* r) {
  for (const XfResourceEntry& e : kXfResourceTable) {
    const char* v = nullptr;
    std::memcpy(&v, reinterpret_cast<char*>(r) + e.offset, sizeof v);
    // A file value that reads "none" is still a heap copy and is freed here; resetting afterwards
    // makes a second call free nothing.
    if (v && v != kResourceNone) mem_free(const_cast<char*>(v));
    store(r, e.offset, kResourceNone);
  }
}

uint32_t xf_resource_number(const char* text, uint32_t default_value, uint32_t max) {
  if (!text || !*text) return default_value;
  uint64_t v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return default_value;
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    // Checking after each digit keeps v at most max before the next multiply, so it cannot
    // overflow: with max 255, "300" goes 3, 30, 300 and returns the default.
    if (v > max) return default_value;
  }
  return v == 0 ? default_value : static_cast<uint32_t>(v);
}

int xf_positioning_keyword(const char* text) {
  static constexpr const char* kModes[] = {"CreateOuterMoveOuter", "CreateOuterMoveInner", "CreateInnerMoveInner",
                                           "CreateInnerMoveOuter"};
  for (int i = 0; i < 4; ++i) {
    // Null text matches no keyword and gives 4.
    if (text && std::strcmp(text, kModes[i]) == 0) return i;
  }
  return 4;
}
