// The help viewer's macro built-ins and the viewers of help-control objects.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "display/text_display.h"
#include "forms/bi_objects.h"
#include "forms/ctl_classes.h"
#include "forms/objects.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/interpreter.h"
#include "macro/stack.h"
#include "services/help_ini.h"
#include "services/help_view_host.h"
#include "services/services_state.h"
#include "text/curline.h"

// Looks for the first double quote, skipping anything before it, and reads the first two integers
// after it as width and height. A values line "16 12 2 1" gives w = 16 and h = 12. It fails with
// no quote, fewer than two numbers, or a size of zero, below zero or above 32767, and then leaves
// *w and *h as they were.
bool help_xpm_size(const char* xpm, size_t length, int32_t* w, int32_t* h) {
  // The first quoted string is the values line: width height colours chars.
  const char* end = xpm + length;
  const char* q = static_cast<const char*>(std::memchr(xpm, '"', length));
  if (!q) return false;
  // At most 64 bytes are copied, and never past the end of the buffer, so sscanf reads its own
  // NUL-ended string. A quote in the last byte copies nothing and the parse fails.
  std::string values(q + 1, static_cast<size_t>(std::min<ptrdiff_t>(end - q - 1, 64)));
  int a = 0, b = 0;
  if (std::sscanf(values.c_str(), "%d %d", &a, &b) != 2 || a <= 0 || b <= 0 || a > 32767 || b > 32767) return false;
  *w = a;
  *h = b;
  return true;
}

// Makes no real picture: the handle is a two-int array holding the parsed size. free_picture
// releases it with the matching delete[].
void* HelpFixedCanvas::make_picture(const char* xpm, size_t length, int32_t* w, int32_t* h) {
  if (!help_xpm_size(xpm, length, w, h)) return nullptr;
  return new int32_t[2]{*w, *h};
}
void HelpFixedCanvas::free_picture(void* p) { delete[] static_cast<int32_t*>(p); }

void help_set_window_lookup(ServicesState& ss, HelpWindowLookup lookup) { ss.help_views.lookup = lookup; }

// Returns null for anything that is not a help object. When a lookup hook is set, it first tries
// the viewer of the object's client window. Otherwise it uses a headless viewer kept per object
// handle, with a fixed canvas sized from the layout rect (400 x 300 when that is zero or less).
HelpView* help_view_of_object(ServicesState& ss, WindowObject* obj) {
  if (!obj || obj->type != kObjHelp) return nullptr;
  HelpViews& views = ss.help_views;
  if (form_object(obj).client_window && views.lookup)
    if (HelpView* v = views.lookup(form_object(obj).client_window)) return v;
  // operator[] makes an empty entry on a handle's first use, so the test below sees a null view
  // and builds one.
  HelpViews::Headless& h = views.headless[obj->handle];
  // A serial that differs means the handle now belongs to another object, so the old viewer is not
  // reused.
  if (!h.view || h.serial != obj->serial) {
    // The old view goes before its canvas is replaced, because the view holds a raw pointer to
    // that canvas.
    h.view.reset();
    const int32_t w = form_object(obj).layout_rect[2] > 0 ? form_object(obj).layout_rect[2] : 400;
    const int32_t ht = form_object(obj).layout_rect[3] > 0 ? form_object(obj).layout_rect[3] : 300;
    h.canvas = std::make_unique<HelpFixedCanvas>(w, ht);
    h.view = std::make_unique<HelpView>(h.canvas.get());
    h.serial = obj->serial;
  }
  return h.view.get();
}

namespace {

// The current object's viewer; else the n arguments go and -2073 is raised
// as fatal.
HelpView* need_view(Interp& in, int32_t n) {
  HelpView* v = help_view_of_object(services_of(in), object_current(in.text));
  if (!v) bi_fail(in, n, ERR_NOT_ALLOWED_ON_OBJECT, true);
  return v;
}

void push_text(Interp& in, const std::string& s) { vm_push_bytes(in, s.data(), static_cast<int32_t>(s.size())); }

void bi_helpview_load(Interp& in) {
  HelpView* v = need_view(in, 1);
  if (!v) return;
  // The file name is capped at 255 bytes and copied before core_drop takes the argument off the
  // stack.
  const std::string file(bi_arg(in, 1, 0).substr(0, 255));
  core_drop(in, 1);
  vm_push_int(in, help_view_load(in.text, *v, file));
}

void bi_helpview_close(Interp& in) {
  HelpView* v = need_view(in, 0);
  if (!v) return;
  help_view_close(*v);
}

void bi_helpview_keyword(Interp& in) {
  int32_t n = 0;
  // One or two arguments; n is the count, and each later read and drop uses it.
  if (!bi_count(in, 1, 2, &n)) return;
  HelpView* v = need_view(in, n);
  if (!v) return;
  const std::string keyword(bi_arg(in, n, 0).substr(0, 1023));
  const std::string topic = n == 2 ? std::string(bi_arg(in, n, 1).substr(0, 1023)) : std::string();
  core_drop(in, n);
  const std::string_view t(topic);
  // The topic is passed only when a second argument was given; otherwise the pointer is null.
  vm_push_int(in, help_goto_keyword(*v, keyword, n == 2 ? &t : nullptr));
}

void bi_helpview_property(Interp& in) {
  HelpView* v = need_view(in, 1);
  if (!v) return;
  const std::string name(bi_arg(in, 1, 0).substr(0, 255));
  core_drop(in, 1);
  // Both the property name (255) and the answer (1023) are capped in bytes.
  push_text(in, help_query(*v, name).substr(0, 1023));
}

void bi_helpview_mouse(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 2, 3, &n)) return;
  HelpView* v = need_view(in, n);
  if (!v) return;
  int32_t x = 0, y = 0;
  if (!bi_arg_int(in, n, 0, &x) || !bi_arg_int(in, n, 1, &y)) return;
  // The option stays blank unless a third argument starts with E or e, which makes the press
  // extend the selection.
  char option = ' ';
  if (n == 3) {
    const std::string_view o = bi_strip_blanks(bi_arg(in, n, 2));
    if (!o.empty()) {
      if (o[0] != 'E' && o[0] != 'e') {
        core_drop(in, n);
        return;  // another letter: no effect
      }
      option = 'E';
    }
  }
  core_drop(in, n);
  help_mouse_press(*v, x, y, option == 'E');
}

void bi_helpview_command(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  HelpView* v = need_view(in, n);
  if (!v) return;
  const std::string command(bi_arg(in, n, 0).substr(0, 1023));
  const std::string argument = n == 2 ? std::string(bi_arg(in, n, 1).substr(0, 1023)) : std::string();
  core_drop(in, n);
  // The command's result becomes the return code rather than a value pushed on the stack.
  vm_set_rc(in, help_command(*v, command, argument));
}

// Runs a listing into the list control named by argument 0.
template <class List>
void list_into(Interp& in, int32_t n, HelpView* v, List list) {
  int32_t id = 0;
  if (!bi_arg_int(in, n, 0, &id)) return;
  WindowObject* target = obj_get(in.text, id);
  if (!target) {
    bi_fail(in, n, ERR_INVALID_ARGUMENT);
    return;
  }
  const std::string extra = n == 2 ? std::string(bi_arg(in, n, 1).substr(0, 1023)) : std::string();
  core_drop(in, n);
  WindowObject* before = object_current(in.text);
  // The list is made current because line_insert_after_cursor works on the current object's text.
  // Every path below puts the previous object back.
  window_set_current(in.text, target, 0);
  if (target->type != kObjList) {
    window_set_current(in.text, before, 0);
    vm_raise_fatal(in, ERR_INVALID_ARGUMENT);
    return;
  }
  int32_t widest_first = 0;  // the widest text before a tab, in pixels
  bool tabbed = false;
  const int32_t rc = list(*v, extra, [&](std::string_view text) {
    // Each line gets a leading blank plus at most 1022 bytes of the listed text.
    std::string line(1, ' ');  // built by append: GCC 12 at -O3 warns falsely on " " + string
    line.append(text.substr(0, 1022));
    if (const size_t tab = text.find('\t'); tab != std::string_view::npos) {
      tabbed = true;
      widest_first = std::max(widest_first, obj_text_width(target, text.substr(0, tab)));
    }
    const int32_t r = line_insert_after_cursor(in.text, line.data(), static_cast<int32_t>(line.size()));
    // A negative insert result is passed back to the listing. Anything else counts as success.
    return r < 0 ? r : 0;
  });
  // Columns, as in a list with tab stops: a list the macros gave no stops
  // gets one past its widest first column (a tab has no glyph of its own).
  if (TextDisplay* d = tabbed ? ctl_list_text_display(in, target) : nullptr; d && !d->tab_stops) {
    // This runs only when some line had a tab and the list has no tab stops yet. For example, a
    // widest first column of 120 px and two blanks 10 px wide put the stop at 130.
    disp_set_tab_stop(d, -1, 1);  // no grid lines
    disp_set_tab_stop(d, 0, widest_first + obj_text_width(target, "  "));
    if (target->view && target->view->buffer) target->view->buffer->redraw = 1;
    obj_repaint_client(target);
  }
  window_set_current(in.text, before, 0);
  vm_set_rc(in, rc);
}

void bi_helpview_list_keywords(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  HelpView* v = need_view(in, n);
  if (!v) return;
  // The extra argument is ignored; every keyword is listed.
  list_into(in, n, v, [](HelpView& view, const std::string&, const HelpListCallback& cb) {
    return help_list_keywords(view, cb);
  });
}

void bi_helpview_list_topics(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  HelpView* v = need_view(in, n);
  if (!v) return;
  const bool has_keyword = n == 2;
  // With only the list id given, no keyword is passed to the topic listing.
  list_into(in, n, v, [has_keyword](HelpView& view, const std::string& keyword, const HelpListCallback& cb) {
    const std::string_view k(keyword);
    return help_list_keyword_topics(view, cb, has_keyword ? &k : nullptr);
  });
}

void bi_helpview_topic(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  HelpView* v = need_view(in, n);
  if (!v) return;
  int32_t position = 0;
  // The optional second argument is the position and defaults to 0. A failed read returns without
  // dropping the arguments.
  if (n == 2 && !bi_arg_int(in, n, 1, &position)) return;
  const std::string name(bi_arg(in, n, 0).substr(0, 1023));
  core_drop(in, n);
  vm_push_int(in, help_goto_topic_name(*v, name, position));
}

// clang-format off
constexpr OpcodeBinding kHelpViewOpcodes[] = {
    {opcode_slot("helpview_load"), bi_helpview_load},
    {opcode_slot("helpview_close"), bi_helpview_close},
    {opcode_slot("helpview_keyword"), bi_helpview_keyword},
    {opcode_slot("helpview_property"), bi_helpview_property},
    {opcode_slot("helpview_mouse"), bi_helpview_mouse},
    {opcode_slot("helpview_command"), bi_helpview_command},
    {opcode_slot("helpview_list_keywords"), bi_helpview_list_keywords},
    {opcode_slot("helpview_list_topics"), bi_helpview_list_topics},
    {opcode_slot("helpview_topic"), bi_helpview_topic},
};
// clang-format on

}  // namespace

// Binds every helpview_ built-in in the table to its opcode in the services layer.
BindResult help_view_register_opcodes(OpcodeDispatch& d) {
  return opcodes_register(d, Layer::Services, kHelpViewOpcodes);
}
