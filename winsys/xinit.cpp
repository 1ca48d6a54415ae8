// X initialisation: how the window layer starts, adapts to the server and
// ends. Start reading at xfInitX.
#include "winsys/xinit.h"
#include "winsys/xinit_x.h"
#include "winsys/xlib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "winsys/app_port.h"
#include "winsys/caret.h"
#include "winsys/gfx.h"
#include "winsys/input_method.h"
#include "winsys/keyboard.h"
#include "winsys/menu.h"
#include "winsys/paint.h"
#include "winsys/peer.h"
#include "winsys/pixels.h"
#include "winsys/resources.h"
#include "winsys/winquery.h"
#include "winsys/xevents.h"
#include "winsys/xfont.h"
#include "winsys/xfsys.h"
#include "winsys/xwindows.h"

namespace {

// xs.server holds the server facts kept below: family, platform, visual class, positioning mode,
// focus choice and default font size. Most of them are read and written through this accessor.
XfServer& server_info(XfSystem& xs) { return xs.server; }

// vendor string -> family, platform ("contains" for the first row, else
// "starts with").
struct VendorRow {
  // Matched as a prefix of the vendor string over its whole length, or anywhere in it when
  // anywhere is set.
  const char* text;
  bool anywhere;
  int family, platform;
};
// Rows are tried in order and the first match wins, so a vendor string that fits two rows takes
// the earlier row's numbers.
constexpr VendorRow kVendors[] = {
    {"XFree86", true, 1, 7},
    {"Hewlett", false, 4, 5},
    {"Sun", false, 2, 1},
    {"X Consortium", false, 2, 3},
    {"International", false, 5, 6},
    {"DECWINDOWS DigitalEquipmentCorp", false, 6, 8},
    {"DECWINDOWS Digital Equipment Corporation Digital UNIX", false, 7, 9},
    {"DECWINDOWS Digital Equipment Corporation DEC OSF/1", false, 6, 9},
};

// platform name -> family, platform
struct PlatformRow {
  const char* name;
  int family, platform;
};
// Looked up by exact, case-sensitive name; a name in no row changes nothing.
constexpr PlatformRow kPlatforms[] = {
    {"LINUX", 1, 7},  {"HP9000", 4, 5},     {"SPARCSOLARIS", 2, 1}, {"SPARCSUNOS", 2, 3}, {"INTELSOLARIS", 1, 2},
    {"RS6000", 5, 6}, {"DECSTATION", 6, 8}, {"DECPC", 7, 9},        {"DEFAULT", 8, 10},
};

// The start option's platform numbers 1..9, by name.
constexpr const char* kPlatformByNumber[] = {"LINUX",  "HP9000",     "SPARCSOLARIS", "SPARCSUNOS", "INTELSOLARIS",
                                             "RS6000", "DECSTATION", "DECPC",        "DEFAULT"};

// Indexed by the class 1 to 3 from xf_classify_visuals. Index 0 only marks "not computed yet" in
// xs.server.visual_class and is never returned.
constexpr const char* kVisualNames[] = {"", "COLOR", "GRAY", "MONO"};

// A ZXDEFFONTSIZE above this many points is not believed.
constexpr unsigned long kMaxDefaultPoints = 100;

}  // namespace

// ----- errors -----

void xfFatal(const char* message, int code) {
  // std::exit runs exit handlers, unlike the lost-connection path, which ends with _Exit.
  std::fprintf(stderr, "Zorvex: %s.\nExiting...\n", message);
  std::exit(code);
}

// Xlib calls its handlers with no context: the installed record is their one
// way in.
int xfXErrorHandler(Display* display, XErrorEvent* error) {
  XfSystem& xs = xf();
  char text[128] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "Zorvex: X error received: %s, request %u.%u, resource 0x%lx.\n", text,
               static_cast<unsigned>(error->request_code), static_cast<unsigned>(error->minor_code), error->resourceid);
  // Counted and survived: returning 0 lets Xlib carry on, and xf_x_error_count reports the total.
  ++xs.x_errors;
  return 0;
}

int xfXIOErrorHandler(Display* display) {
  XfSystem& xs = xf();
  // Xlib ends the process when this returns; what the user typed must not
  // go with it. Once is enough: anything drawn meanwhile goes nowhere.
  if (!xs.connection_lost) {
    xs.connection_lost = true;
    std::fprintf(stderr, "Zorvex: X connection killed.  Exiting...\n");
    std::fflush(stderr);
    app_connection_lost();
    // The display name is passed so the spare keycodes can be restored on the same server; it is
    // null when Xlib gave no display.
    xfRestoreSpareKeycodesAfterLoss(xs, display ? DisplayString(display) : nullptr);
  }
  // No exit handlers: they would speak to the server that is gone, and the
  // work is already safe. Status -1, as Xlib's own end gives.
  std::fflush(nullptr);
  std::_Exit(255);
}

uint32_t xf_x_error_count(XfSystem& xs) { return xs.x_errors; }

// ----- server and visual -----

void xfSetServerVendor(XfSystem& xs, const char* vendor) {
  // Only the first identification sticks. Once xfSetPlatform, xfSetPlatformByName or an earlier
  // vendor match has set a nonzero family, vendor strings are ignored, and a null vendor changes
  // nothing.
  if (server_info(xs).family != 0 || !vendor) return;
  for (const auto& row : kVendors) {
    // The prefix test covers the row text's full length, so a vendor string shorter than the row
    // text never matches.
    bool match = row.anywhere ? std::strstr(vendor, row.text) != nullptr
                              : std::strncmp(vendor, row.text, std::strlen(row.text)) == 0;
    if (match) {
      server_info(xs).family = row.family;
      server_info(xs).platform = row.platform;
      return;
    }
  }
}

void xfDetectServer(XfSystem& xs) {
  // Without a connection nothing is detected and the family stays as it was.
  if (Display* d = xs.conn.display) xfSetServerVendor(xs, ServerVendor(d));
}

void xfSetPlatformByName(XfSystem& xs, const char* name) {
  // Unlike the vendor match, this overwrites family and platform whatever was set before.
  for (const auto& row : kPlatforms) {
    if (std::strcmp(name, row.name) == 0) {
      server_info(xs).family = row.family;
      server_info(xs).platform = row.platform;
      return;
    }
  }
}

void xfSetPlatform(XfSystem& xs, int n) {
  // Numbers outside 1 to 9 are ignored. 1 maps to the first name and 9 to "DEFAULT", whose row
  // gives family 8 and platform 10.
  if (n >= 1 && n <= 9) xfSetPlatformByName(xs, kPlatformByNumber[n - 1]);
}

bool xfIsServerFamily(XfSystem& xs, int id) { return server_info(xs).family == id; }
bool xfIsPlatform(XfSystem& xs, int id) { return server_info(xs).platform == id; }
int xf_server_family(XfSystem& xs) { return server_info(xs).family; }
int xf_server_platform(XfSystem& xs) { return server_info(xs).platform; }

int xf_classify_visuals(int root_depth, const int* classes, int count) {
  // A one-bit root or an empty list is mono, whatever the visuals are.
  if (root_depth == 1 || count <= 0) return 3;
  bool gray = false;
  for (int i = 0; i < count; ++i) {
    int c = classes[i];
    // Any colour class decides at once, and grey wins only when no colour class appears. For
    // example, {StaticGray, TrueColor} gives 1 and {GrayScale} gives 2.
    if (c == StaticColor || c == PseudoColor || c == TrueColor || c == DirectColor) return 1;
    if (c == StaticGray || c == GrayScale) gray = true;
  }
  return gray ? 2 : 3;
}

namespace {

int compute_visual_class(XfSystem& xs) {
  Display* d = xs.conn.display;
  // With no display the layer counts as colour.
  if (!d) return 1;
  XVisualInfo templ{};
  templ.screen = xs.conn.screen;
  int n = 0;
  XVisualInfo* list = XGetVisualInfo(d, VisualScreenMask, &templ, &n);
  int classes[256];
  int count = 0;
  // At most 256 classes are kept, and later visuals play no part.
  for (int i = 0; i < n && count < 256; ++i) classes[count++] = list[i].c_class;
  if (list) XFree(list);
  return xf_classify_visuals(xs.conn.depth, classes, count);
}

}  // namespace

const char* xfQueryVisualClass(XfSystem& xs) {
  // Computed once and cached, so later calls return the stored class even after another display is
  // attached.
  if (!server_info(xs).visual_class) server_info(xs).visual_class = compute_visual_class(xs);
  return kVisualNames[server_info(xs).visual_class];
}

bool xfIsVisualClass(XfSystem& xs, int id) {
  // Called only to compute the class if it is still unknown.
  xfQueryVisualClass(xs);
  return server_info(xs).visual_class == id;
}

int xfDetectPositioningMode(XfSystem& xs) {
  // Family 2 also depends on the platform: platform 3 gives 1 and any other gives 0. Families
  // without a case give 0.
  switch (server_info(xs).family) {
    case 5:
    case 4:
      return 1;
    case 2:
      return server_info(xs).platform == 3 ? 1 : 0;
    case 1:
      return 1;
    case 7:
      return 2;
    case 6:
      return 1;
    default:
      return 0;
  }
}

// Values out of range fall back to 0, so the undecided value 4 cannot be set here.
void xfSetWindowPositioningMode(XfSystem& xs, int n) { server_info(xs).positioning_mode = n >= 0 && n <= 3 ? n : 0; }
int xf_positioning_mode(XfSystem& xs) {
  // 4 reads as 0 until xfReadResources has decided the mode.
  return server_info(xs).positioning_mode == 4 ? 0 : server_info(xs).positioning_mode;
}
void xfSetRawAltKeysyms(XfSystem& xs) { server_info(xs).raw_alt_keysyms = true; }

bool xf_take_focus_decision(const char* env, bool openlook) {
  // Any set value decides, and only a leading y or Y means yes, so "no", "1" and an empty value
  // all mean no. When unset, the choice follows whether an OpenLook manager was seen.
  if (env) return env[0] == 'y' || env[0] == 'Y';
  return openlook;
}

bool xf_use_take_focus(XfSystem& xs) { return server_info(xs).use_take_focus; }

// ----- default fonts -----

XfDefaultFonts xf_default_fonts(const char* zxdeffontsize, int family) {
  XfDefaultFonts f;
  f.size = 120;
  if (zxdeffontsize && *zxdeffontsize) {
    // A result of 0 keeps the 12-point default. So "14" gives 140, while 0, garbage or a value
    // over kMaxDefaultPoints leaves 120.
    uint32_t points = xf_resource_number(zxdeffontsize, 0, kMaxDefaultPoints);
    if (points) f.size = points * 10;
  }
  f.prop_name = "adobe-helvetica";
  f.prop_style = 1;
  f.fixed_name = family == 1 ? "alias-7x13" : "adobe-courier";
  f.fixed_style = 0;
  // Tried from most to least specific, all at the chosen size: bold upright first, then any
  // weight, any slant, any width and finally any resolution.
  static constexpr const char* kFormats[] = {
      "-%s-%s-bold-r-normal-*-*-%d-75-75-*-*-*-*", "-%s-%s-*-r-normal-*-*-%d-75-75-*-*-*-*",
      "-%s-%s-*-*-normal-*-*-%d-75-75-*-*-*-*",    "-%s-%s-*-*-*-*-*-%d-75-75-*-*-*-*",
      "-%s-%s-*-*-*-*-*-%d-*-*-*-*-*-*",
  };
  char buf[160];
  for (const char* fmt : kFormats) {
    std::snprintf(buf, sizeof buf, fmt, "adobe", "helvetica", static_cast<int>(f.size));
    f.fallback.emplace_back(buf);
  }
  // The loose patterns name the charset: any charset at all could land on
  // a two-byte font whose first row is not where ASCII lives.
  std::snprintf(buf, sizeof buf, "-*-%s-*-*-*-*-*-%d-*-*-*-*-iso8859-1", "helvetica", static_cast<int>(f.size));
  f.fallback.emplace_back(buf);
  std::snprintf(buf, sizeof buf, "-*-*-*-*-*-*-*-%d-*-*-*-*-iso8859-1", static_cast<int>(f.size));
  f.fallback.emplace_back(buf);
  // The bare name "fixed" ends the eight patterns, the same name open_font_or_fixed falls back to.
  f.fallback.emplace_back("fixed");
  return f;
}

void xfInitDefaultFonts(XfSystem& xs) {
  XfDefaultFonts& fonts = xs.default_fonts;
  // The family must already be known, so this runs after xf_attach_display has detected the
  // server.
  fonts = xf_default_fonts(std::getenv("ZXDEFFONTSIZE"), server_info(xs).family);
  server_info(xs).default_font_size = fonts.size;
}

const XfDefaultFonts& xf_defaults(XfSystem& xs) { return xs.default_fonts; }

namespace {

// Opens a font through the font layer, else "fixed"; no font at all is fatal.
void* open_font_or_fixed(XfSystem& xs, const char* name) {
  if (void* f = xfOpenFont(xs, name)) return f;
  if (void* f = xfOpenFont(xs, "fixed")) return f;
  xfFatal("Can't load any font", -2);
}

// kResourceNone is compared by pointer, so only the sentinel itself, not an equal string, becomes
// the empty name.
const char* font_name(const char* resource) { return resource == kResourceNone ? "" : resource; }

}  // namespace

// ----- resources -----

void xfReadResources(XfSystem& xs) {
  XfResources& r = xs.res;
  XfResourceValues& v = xs.values;
  // The previous values are released first so the resources can be read again.
  xf_free_resources(&r);
  xfLoadResources(xs, &r, kXfResourceTable, 16);
  // Fonts need a connection; without one the font fields keep what they held.
  if (xs.conn.display) {
    v.menu_font = open_font_or_fixed(xs, font_name(r.menuFont));
    v.button_font = open_font_or_fixed(xs, font_name(r.buttonFont));
    v.label_font = open_font_or_fixed(xs, font_name(r.labelFont));
    v.mdi_title_font = open_font_or_fixed(xs, "-adobe-helvetica-medium-r-normal-*-*-120-75-75-*-*-*-*");
    v.mdi_icon_font = open_font_or_fixed(xs, "");
  }
  // Each colour takes the listed default when its resource cannot be parsed.
  xfParseColorResource(xs, r.mdiChildFrameActiveColor, &v.mdi_active, "#808080");
  xfParseColorResource(xs, r.mdiClientColor, &v.mdi_client, "#c0c0c0");
  xfParseColorResource(xs, r.menuColor, &v.menu, "#c0c0c0");
  xfParseColorResource(xs, r.defaultDialogColor, &v.dialog, "#c0c0c0");
  xfParseColorResource(xs, r.textBoxColor, &v.textbox, "#fafad2");
  xfParseColorResource(xs, r.textBox2Color, &v.textbox2, "#fafad2");
  v.frame_bg = v.dialog;
  unsigned long caret = 0;
  // -1 means no caret colour. That happens when the resource is the none sentinel or does not
  // parse, since no default is given.
  v.caret = std::strcmp(r.caretColor, kResourceNone) != 0 && xfParseColorResource(xs, r.caretColor, &caret, nullptr)
                ? static_cast<long>(caret)
                : -1;
  // 0, garbage and absurd sizes give the defaults: a zero border or bar
  // width would make negative part sizes further on.
  v.mdi_border = xf_resource_number(r.mdiChildBorderWidth, 5, 50);
  v.scrollbar_width = xf_resource_number(r.scrollBarWidth, 18, 200);
  // Only the undecided mode 4 is resolved here. A keyword in the resource wins; without one, the
  // mode comes from the server family and platform.
  if (server_info(xs).positioning_mode == 4) {
    server_info(xs).positioning_mode = std::strcmp(r.windowPositioningMode, kResourceNone) == 0
                                           ? xfDetectPositioningMode(xs)
                                           : xf_positioning_keyword(r.windowPositioningMode);
  }
  // The default is 262040 bytes, and the limit is 64u << 20, which is 67108864.
  v.transfer_size = xf_resource_number(r.selectionTransferSize, 262040, 64u << 20);
}

// ----- start-up and shutdown -----

void xf_attach_display(XfSystem& xs, Display* d) {
  // Menu X resources are released before the connection fields are replaced.
  xf_menu_release_x(xs, false);
  XfSystem& s = xs;
  XfConnection& c = s.conn;
  c.display = d;
  c.screen = DefaultScreen(d);
  c.root = RootWindow(d, c.screen);
  c.colormap = DefaultColormap(d, c.screen);
  c.visual = DefaultVisual(d, c.screen);
  c.depth = DefaultDepth(d, c.screen);
  c.width = DisplayWidth(d, c.screen);
  c.height = DisplayHeight(d, c.screen);
  c.width_mm = DisplayWidthMM(d, c.screen);
  c.height_mm = DisplayHeightMM(d, c.screen);
  Screen* screen = ScreenOfDisplay(d, c.screen);
  // Recorded here and printed by xfPrintDiagnostics.
  s.server.save_unders = DoesSaveUnders(screen);
  s.server.backing_store = DoesBackingStore(screen) != NotUseful;
  s.events = xf_display_event_source(d);
  s.clock = xf_monotonic_clock();
  // The class reads the screen and depth, so they are set first; an already cached class is kept.
  xfQueryVisualClass(xs);
  xfInternAtoms(xs);
  // Detection comes last and fills in the family only if nothing set one before.
  xfDetectServer(xs);
}

void xfInitX(XfSystem& xs) {
  // init_done is set before the display opens, so a nested or repeated call returns at once.
  if (server_info(xs).init_done) return;
  // The handlers go in before the first X request, so errors during start-up are caught.
  XSetErrorHandler(xfXErrorHandler);
  XSetIOErrorHandler(xfXIOErrorHandler);
  xfInitEventTranslators();
  server_info(xs).init_done = true;
  Display* d = xfOpenDisplay(xs, "Zorvex", "Halvorn");
  if (!d) {
    std::printf("Zorvex: Can't open connection to X.\n");
    std::fflush(stdout);
    std::exit(1);  // the same failure code as a missing DISPLAY
  }
  xf_attach_display(xs, d);
  // Default fonts need the family found by xf_attach_display. xfReadResources, run later, needs
  // the connection for its fonts.
  xfInitDefaultFonts(xs);
  xf_gfx_start(xs);
  xfInitKeyboard(xs);
  xf_im_open(xs);
  // ZORVEXUSETAKEFOCUS, when set, overrides the OpenLook detection.
  server_info(xs).use_take_focus = xf_take_focus_decision(std::getenv("ZORVEXUSETAKEFOCUS"), xfIsOpenWindowsServer(xs));
  xfReadResources(xs);
  xfInstallMenus(xs);
}

void xfShutdownX(XfSystem& xs) {
  XfSystem& s = xs;
  xf_caret_shutdown(xs);
  xf_im_close(xs);
  xf_menu_release_x(xs, true);  // before the fonts it may use go
  xf_gfx_shutdown(xs);
  // The GC is freed only while a display is open, and the pointer is cleared either way.
  if (s.scratch_gc && s.conn.display) XFreeGC(s.conn.display, s.scratch_gc);
  s.scratch_gc = nullptr;
  xfFreeAllPixmaps(xs);
  xfFreeAllCursors(xs);
}

void xfSync(XfSystem& xs) { xfFlush(xs); }

// ----- drawing helper -----

void xf_line_endpoints(int family, int* x1, int* y1, int* x2, int* y2) {
  if (family != 5) return;
  // Only family 5 changes anything, shortening the line by one pixel. A vertical line loses its
  // larger-y end, so (0,0)-(0,10) becomes (0,0)-(0,9). A horizontal line drawn leftwards loses one
  // from x1, so (10,0)-(0,0) becomes (9,0)-(0,0). Every other line loses one from x2.
  if (*x1 == *x2) {
    if (*y2 > *y1) {
      --*y2;
    } else {
      --*y1;
    }
  } else if (*y1 == *y2 && *x1 >= *x2) {
    --*x1;
  } else {
    --*x2;
  }
}

void xfDrawLine(XfSystem& xs, Display* display, Drawable drawable, GC gc, int x1, int y1, int x2, int y2) {
  xf_line_endpoints(server_info(xs).family, &x1, &y1, &x2, &y2);
  XDrawLine(display, drawable, gc, x1, y1, x2, y2);
}

void xfPrintDiagnostics(XfSystem& xs) {
  // Asking for diagnostics also turns on every debug bit.
  server_info(xs).debug_bits = 0xFFFF;
  Display* d = xs.conn.display;
  std::printf("X server vendor=%s\n", d ? ServerVendor(d) : "");
  std::printf("Visual=%s\n", xfQueryVisualClass(xs));
  if (server_info(xs).save_unders) std::printf("Screen supports save unders.\n");
  if (server_info(xs).backing_store) std::printf("Screen supports backing store.\n");
  if (xfIsOpenWindowsServer(xs)) std::printf("Detected OpenLook Window Manager (OLWM).\n");
}
