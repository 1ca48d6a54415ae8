// Page printing: the print layer over the device and the page layout of a
// job; the built-ins at the end. See print_page.h.
#include "services/print_page.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/os.h"
#include "display/display_state.h"
#include "forms/forms_state.h"
#include "forms/modal.h"
#include "forms/timers.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/interp.h"
#include "macro/names.h"
#include "macro/stack.h"
#include "macro/varheap.h"
#include "services/print_bi.h"
#include "services/print_ps.h"
#include "services/services_state.h"
#include "text/buffer.h"
#include "text/buffer_rec.h"
#include "text/curline.h"
#include "text/cursor.h"
#include "text/tab_columns.h"
#include "text/tabs.h"
#include "text/ui_port.h"

#include "macro/interpreter.h"
#include "text/text_state.h"
#include "winsys/fonts.h"
#include "winsys/winapi.h"

// The job state: one job at a time. The device is a test's or, while none
// is set, the layer's own printer.
struct PrintJob {
  PrintDevice* device = nullptr;
  bool cancelled = false;
  bool abort = false;
  bool busy = false;
  int32_t char_width = 1, line_height = 1;
  bool fixed = true;
  std::array<int32_t, 256> widths{};
  // The permissions of the printed buffer's file (0600 for a buffer without
  // one): a print file holds its text, so it is never more open.
  mode_t text_mode = 0600;
};

void PrintJobFree::operator()(PrintJob* j) const { delete j; }
PrintJobPtr print_job_new() { return PrintJobPtr(new PrintJob); }

namespace {

PrintJob& ps(ServicesState& ss) {
  PrintJob& j = *ss.print;
  if (!j.device) j.device = &print_ps_device(ss);
  return j;
}

constexpr int32_t kNumberIndentChars = 7;
// The window system's font translation table of the printer.
constexpr int32_t kPrinterFontTable = 1;

}  // namespace

mode_t print_text_mode(ServicesState& ss) { return ps(ss).text_mode; }

// Without a device of a test's, the layer prints through its own.
void print_set_device(ServicesState& ss, PrintDevice* d) { ps(ss).device = d ? d : &print_ps_device(ss); }

// ------------------------------------------------------------------ the layer

bool print_poll(ServicesState& ss, bool check) {
  // Paints and the like go on; keys and clicks typed ahead wait in the
  // queue for the job's end, in their order, since a command they run would
  // change the text the job is walking.
  app_dispatch_pending(forms_of(interp_of(ss)), nullptr, 1);
  if (!check) return false;
  if (ui_break_pressed() || ps(ss).abort) {
    ps(ss).cancelled = true;
    return true;
  }
  return false;
}

namespace {

int32_t print_check_device(ServicesState& ss) {
  PrintDevice* d = ps(ss).device;
  const int32_t q = d ? d->query() : 0;
  if (q == 0) return ERR_START_PRINTER;
  return q == 1 ? 0 : ERR_PRINTING_FAILED;
}

}  // namespace

int32_t print_begin(ServicesState& ss, std::string_view document) {
  ps(ss).cancelled = false;
  ps(ss).abort = false;
  print_poll(ss, false);
  PrintDevice* d = ps(ss).device;
  if (!d || d->query() == 0) return ERR_START_PRINTER;
  if (const int32_t r = print_check_device(ss)) return r;
  return d->begin_doc(document);
}

int32_t print_end(ServicesState& ss) {
  if (ps(ss).cancelled) return 0;
  if (const int32_t r = print_check_device(ss)) return r;
  return ps(ss).device->end_doc();
}

void print_abort(ServicesState& ss) { ps(ss).abort = true; }
bool print_busy(ServicesState& ss) { return ps(ss).busy; }

namespace {

int32_t text_width(ServicesState& ss, std::string_view t) {
  const PrintJob& s = ps(ss);
  if (s.fixed) return s.char_width * static_cast<int32_t>(t.size());
  int32_t w = 0;
  for (unsigned char c : t) w += s.widths[c];
  return w;
}

// How many characters of t fit the width; at least one.
size_t fit_chars(ServicesState& ss, std::string_view t, int32_t width) {
  const PrintJob& s = ps(ss);
  size_t n = 0;
  if (s.fixed) {
    n = static_cast<size_t>(std::max(0, width / std::max(1, s.char_width)));
  } else {
    for (int32_t w = 0; n < t.size() && (w += s.widths[static_cast<unsigned char>(t[n])]) <= width;) ++n;
  }
  return std::clamp<size_t>(n, 1, std::max<size_t>(t.size(), 1));
}

void draw_text(ServicesState& ss, int32_t x, int32_t y, std::string_view t) {
  print_poll(ss, false);
  ps(ss).device->text_out(x, y, t);
}

// One header (y 0) or footer line; `align` is the 2-bit alignment for a
// left text alone.
void print_frame_line(ServicesState& ss, const std::array<std::string, 3>& f, const PrintPageJob& job, int32_t page,
                      int32_t align, int32_t y, int32_t width) {
  auto expand = [&](const std::string& fmt) { return print_format_expand(fmt, job.name, job.date, page); };
  if (f[1].empty() && f[2].empty()) {
    if (f[0].empty()) return;
    const std::string t = expand(f[0]);
    const int32_t w = text_width(ss, t);
    const int32_t x = align == 0 ? 0 : align == 1 ? width - w : (width - w) / 2;
    draw_text(ss, std::max(0, x), y, t);
    return;
  }
  if (!f[0].empty()) draw_text(ss, 0, y, expand(f[0]));
  if (!f[1].empty()) {
    const std::string t = expand(f[1]);
    draw_text(ss, std::max(0, (width - text_width(ss, t)) / 2), y, t);
  }
  if (!f[2].empty()) {
    const std::string t = expand(f[2]);
    draw_text(ss, std::max(0, width - text_width(ss, t)), y, t);
  }
}

void select_font(ServicesState& ss, const PrintPageJob& job) {
  PrintJob& s = ps(ss);
  s.device->set_font(job.face, job.size, job.third, &s.char_width, &s.line_height, &s.fixed, s.widths);
  s.char_width = std::max(1, s.char_width);
  s.line_height = std::max(1, s.line_height);
}

// The page layout of one job on a device that print_begin accepted.
class PageLayout {
 public:
  PageLayout(ServicesState& ss, const PrintPageJob& job) : ss_(ss), job_(job) {}

  int32_t run() {
    const PrintPageLayout& L = job_.layout;
    select_font(ss_, job_);
    auto& d = *ps(ss_).device;
    int32_t l = L.left, t = L.top, r = L.right, b = L.bottom, gap = L.gap, unused = 0;
    d.twips_to_units(&l, &t);
    d.twips_to_units(&r, &b);
    d.twips_to_units(&gap, &unused);
    left_ = std::max(0, l);
    top_ = std::max(0, t);
    right_ = std::max(0, r);
    gap_ = std::max(0, gap);
    d.page_size(L.width, L.height, &W_, &H_);
    const int32_t lh = ps(ss_).line_height;
    bottom_ = H_ - std::max(0, b) - (job_.frames.has_footer() ? lh : 0);
    if (bottom_ < 1) bottom_ = 10;
    two_ = (L.flags & kPrintTwoColumns) != 0;
    indent_ = L.number_every > 0 ? kNumberIndentChars * ps(ss_).char_width : 0;
    start_page();

    std::string line;
    int32_t k = 0;
    for (;;) {
      bool forced = false;
      const int32_t rr = print_next_line(job_.source, job_.source_user, k, line, &forced);
      if (rr == 1) break;
      if (rr < 0) return rr;
      std::string_view rest = line;
      bool first = true;
      do {
        if (ps(ss_).abort) return ERR_COMMAND_CANCELLED;
        if (y_ + lh > bottom_ || forced) {
          if (const int32_t e = break_column()) return e;
          forced = false;
        }
        const size_t n = fit_chars(ss_, rest, colw_ - indent_);
        draw_piece(k, first, rest.substr(0, n));
        rest.remove_prefix(std::min(n, rest.size()));
        first = false;
      } while (!rest.empty());
    }
    if (drawn_) {
      footer();
      d.new_page();
    }
    return 0;
  }

 private:
  void header() {
    print_frame_line(ss_, job_.frames.header, job_, page_, job_.layout.flags & 3, 0, W_);
    drawn_ = true;
  }
  void footer() {
    print_frame_line(ss_, job_.frames.footer, job_, page_, (job_.layout.flags >> 2) & 3, H_ - ps(ss_).line_height, W_);
  }

  void start_page() {
    column_ = 0;
    x_ = left_;
    colw_ = two_ ? W_ / 2 - left_ - gap_ / 2 : W_ - left_ - right_;
    if (colw_ < 1) colw_ = 10;
    y_ = top_ + (job_.frames.header[1].empty() ? 0 : ps(ss_).line_height);
    drawn_ = false;
  }

  void draw_piece(int32_t k, bool first, std::string_view piece) {
    if (!drawn_) header();
    const int32_t n = job_.layout.number_every;
    if (n > 0 && first && (k == 1 || k % n == 0)) draw_text(ss_, x_, y_, std::to_string(k));
    draw_text(ss_, x_ + indent_, y_, piece);
    y_ += ps(ss_).line_height;
  }

  // The column is full, or a form feed asked for a new page.
  int32_t break_column() {
    if (!drawn_) header();
    if (two_ && column_ == 0) {
      column_ = 1;
      x_ = W_ / 2 + gap_ / 2;
      y_ = top_ + ps(ss_).line_height;
      colw_ = W_ / 2 - right_ - gap_ / 2;
      if (colw_ < 1) colw_ = 10;
      print_poll(ss_, false);
      ps(ss_).device->line(W_ / 2, y_, W_ / 2, bottom_);
      return 0;
    }
    footer();
    if (print_poll(ss_, true)) return ERR_COMMAND_CANCELLED;
    if (const int32_t e = print_check_device(ss_)) return e;
    ps(ss_).device->new_page();
    select_font(ss_, job_);
    ++page_;
    start_page();
    return 0;
  }

  ServicesState& ss_;
  const PrintPageJob& job_;
  int32_t W_ = 0, H_ = 0, left_ = 0, top_ = 0, right_ = 0, gap_ = 0, bottom_ = 0;
  int32_t colw_ = 0, indent_ = 0, x_ = 0, y_ = 0, column_ = 0, page_ = 1;
  bool two_ = false, drawn_ = false;
};

}  // namespace

int32_t print_page_run(ServicesState& ss, const PrintPageJob& job) {
  if (const int32_t r = print_begin(ss, job.document)) return r;
  int32_t r = PageLayout(ss, job).run();
  if (r == ERR_COMMAND_CANCELLED) ps(ss).cancelled = true;
  const int32_t e = print_end(ss);
  return r ? r : e;
}

// ------------------------------------------------------------------ built-ins

namespace {

// Calls the job's callback with (code, buffer name), the busy flag set.
void callback(Interp& in, int32_t index, int32_t code, const std::string& buffer_name) {
  if (index <= 0) return;
  ServicesState& ss = services_of(in);
  const NameEntry* e = name_entry(in, static_cast<uint32_t>(index));
  if (!e || !(e->flags & NF_CALLABLE)) return;
  const std::string c = std::to_string(code);
  const std::string_view args[] = {c, buffer_name};
  ps(ss).busy = true;
  vm_call_index(in, index, args);
  ps(ss).busy = false;
}

}  // namespace

void bi_print(Interp& in) {
  ServicesState& ss = services_of(in);
  int32_t n = 0;
  if (!bi_count(in, 0, 11, &n)) return;
  if (ps(ss).busy) {
    bi_fail(in, n, ERR_INVALID_OPTION, true);
    return;
  }
  std::vector<std::string> a(11);
  for (int32_t i = 0; i < n; ++i) a[static_cast<size_t>(i)] = bi_arg_str(in, n, i);
  core_drop(in, n);
  line_flush_current(in.text);
  PosRecord* view = bi_need_view(in);
  if (!view) return;
  PrintPageJob job;
  PrintPageLayout& L = job.layout;
  int32_t nums[9] = {L.left, L.top, L.right, L.bottom, L.gap, L.flags, L.number_every, L.width, L.height};
  if (!print_parse_layout(in, a[6], nums)) return;
  L = {nums[0], nums[1], nums[2], nums[3], nums[4], nums[5], nums[6], nums[7], nums[8]};
  int32_t callback_index = 0;
  if (!a[2].empty()) {
    LStrLine v(a[2]);
    if (val_to_int(in, v.ls(), &callback_index) != ERR_OK) return;
  }
  // The font: face, size in points, and two more numbers.
  int32_t font[3] = {10, 0, 0};
  const size_t comma = a[3].find(',');
  job.face = a[3].substr(0, comma);
  if (comma != std::string::npos && !print_parse_layout(in, a[3].substr(comma + 1), font)) return;
  job.size = font[0];
  job.third = font[2];
  // The printer translations of the start-up configuration, in tenths of
  // a point.
  {
    char face[256] = {};
    job.face.copy(face, sizeof face - 1);
    int32_t tenths = job.size * 10;
    font_alias_lookup(winsys_of(in), kPrinterFontTable, face, &tenths);
    job.face = face;
    job.size = tenths / 10;
  }
  job.frames.header = {a[4], a[7], a[9]};
  job.frames.footer = {a[5], a[8], a[10]};
  PrintBufferLines src(in.text, view->buffer);
  const std::string buffer_name(src.buf->name.view());
  {
    struct stat st {};
    const bool file = !buffer_name.empty() && ::stat(buffer_name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    ps(ss).text_mode = file ? (st.st_mode & 0777) : 0600;
  }
  job.document = a[0].empty() ? buffer_name : a[0];
  job.name = print_document_name(src.buf);
  SysTime now{};
  os_get_time(&now);
  job.date = print_date_text(now);
  job.source = print_buffer_line;
  job.source_user = &src;

  modal_hold_windows(forms_of(in), true);
  // A timer's procedure could change the text the job walks: it waits, and
  // runs once the job is over.
  FormsState& fs = forms_of(in);
  const bool timers_held = obj_timers_held(fs);
  obj_timers_hold(fs, true);
  int32_t rc = print_begin(ss, job.document);
  const bool started = rc == 0;
  if (started) {
    callback(in, callback_index, 0, buffer_name);
    rc = ps(ss).abort ? ERR_COMMAND_CANCELLED : PageLayout(ss, job).run();
    if (rc == ERR_COMMAND_CANCELLED) ps(ss).cancelled = true;
    const int32_t e = print_end(ss);
    if (rc == 0) rc = e;
  }
  modal_hold_windows(fs, false);
  obj_timers_hold(fs, timers_held);
  // A job that never started has no start call to answer.
  if (started) callback(in, callback_index, 1, buffer_name);
  obj_timers_run_missed(in);
  vm_set_rc(in, rc);
}

void bi_printer_setup(Interp& in) {
  ServicesState& ss = services_of(in);
  int32_t n = 0;
  if (!bi_count(in, 0, 2, &n)) return;
  uint32_t vars[1] = {};
  int32_t nv = 0;
  if (!bi_var_group(in, 0, 1, vars, &nv)) {
    core_drop(in, n);
    return;
  }
  char letter = 'S';
  if (n >= 2 && !bi_arg_letter(in, n, 1, "RIS", &letter)) return;
  // The printer named: a file for the PostScript, or a spooler queue.
  const std::string chosen =
      n >= 1 ? print_ps_choose(ss, in.text.base, bi_strip_blanks(bi_arg(in, n, 0))) : std::string();
  core_drop(in, n);
  print_poll(ss, false);
  if (nv == 1) var_assign_bytes(in, vars[0], chosen.data(), static_cast<int32_t>(chosen.size()));
  vm_push_bytes(in, "0", 1);
}

void bi_print_abort(Interp& in) { print_abort(services_of(in)); }
