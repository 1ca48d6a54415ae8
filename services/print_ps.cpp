// The PostScript printer of the print layer (see print_ps.h).
#include "services/print_ps.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/fd.h"
#include "base/messages.h"
#include "base/os.h"
#include "macro/interpreter.h"
#include "services/proc_run.h"
#include "services/services_state.h"
#include "text/text_state.h"

namespace {

// A font's measures in tenths of a point per point of its size: Courier's
// advance is 0.6 em, a line 1.2 em, the baseline 0.8 em below the top.
constexpr int32_t kAdvance = 6, kLine = 12, kAscent = 8;

struct Paper {
  int32_t width, height;  // tenths of a point
};

Paper system_paper() {
  std::string name;
  if (const char* e = os_env_get("PAPERSIZE"); e && *e) {
    name = e;
  } else {
    std::ifstream f("/etc/papersize");
    std::string line;
    while (std::getline(f, line))
      if (!line.empty() && line[0] != '#') {
        name = line.substr(0, line.find_first_of(" \t"));
        break;
      }
  }
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name == "a4") return {5950, 8420};
  return {6120, 7920};
}

// The spooler's path, empty when the system has none.
std::string lpr_path() {
  char out[PATH_MAX];
  return os_search_env_path(out, sizeof out, "lpr", "PATH", 1) == 0 ? std::string(out) : std::string();
}

// Text as a PostScript string: the delimiters and the backslash escaped,
// other bytes outside printable ASCII as octal.
std::string ps_string(std::string_view t) {
  std::string s = "(";
  for (unsigned char c : t) {
    if (c == '(' || c == ')' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c < 32 || c > 126) {
      char o[5];
      std::snprintf(o, sizeof o, "\\%03o", c);
      s += o;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s + ")";
}

std::string points(int32_t tenths) {
  // -0.5: the sign is lost in tenths / 10, so it is written first.
  char b[24];
  std::snprintf(b, sizeof b, "%s%d.%d", tenths < 0 && tenths > -10 ? "-" : "", tenths / 10, std::abs(tenths % 10));
  return b;
}

// Courier with the ISO Latin-1 encoding, the screen fonts' own: a plain
// Courier has the standard encoding, whose upper half puts other glyphs
// (or none) on the accented letters. The quote and the grave accent stay
// as the screen draws them, not the curly quotes of ISOLatin1Encoding.
constexpr const char* kProlog =
    "%%BeginProlog\n"
    "/Courier-Latin1 /Courier findfont dup length dict begin\n"
    "  { 1 index /FID ne { def } { pop pop } ifelse } forall\n"
    "  /Encoding ISOLatin1Encoding 256 array copy dup 39 /quotesingle put dup 96 /grave put def\n"
    "  currentdict end definefont pop\n"
    "%%EndProlog\n";

class PostScriptDevice : public PrintDevice {
 public:
  explicit PostScriptDevice(ServicesState& owner) : owner_(owner) {}
  std::string file;   // a chosen file, else empty
  std::string queue;  // a chosen spooler queue, else the default one

  int32_t query() override { return !file.empty() || !lpr_path().empty() ? 1 : 0; }

  int32_t begin_doc(std::string_view name) override {
    paper_ = system_paper();
    pages_ = 0;
    page_open_ = false;
    doc_ = "%!PS-Adobe-3.0\n%%Creator: Zorvex\n%%Title: " + std::string(name.substr(0, 200)) +
           "\n%%Pages: (atend)\n%%BoundingBox: 0 0 " + points(paper_.width) + " " + points(paper_.height) +
           "\n%%EndComments\n" + kProlog;
    return 0;
  }

  int32_t end_doc() override {
    close_page();
    doc_ += "%%Trailer\n%%Pages: " + std::to_string(pages_) + "\n%%EOF\n";
    const int32_t rc = deliver();
    doc_.clear();
    return rc;
  }

  void set_font(std::string_view, int32_t size, int32_t, int32_t* char_width, int32_t* line_height, bool* fixed,
                std::array<int32_t, 256>& widths) override {
    size_ = size > 0 ? std::min(size, 200) : 10;
    *char_width = kAdvance * size_;
    *line_height = kLine * size_;
    *fixed = true;
    widths.fill(*char_width);
    if (page_open_) doc_ += font_line();
  }

  void page_size(int32_t, int32_t, int32_t* width, int32_t* height) override {
    *width = paper_.width;
    *height = paper_.height;
  }

  void twips_to_units(int32_t* x, int32_t* y) override {
    *x /= 2;
    *y /= 2;
  }

  void text_out(int32_t x, int32_t y, std::string_view text) override {
    open_page();
    doc_ += points(x) + " " + points(paper_.height - y - kAscent * size_) + " moveto " + ps_string(text) + " show\n";
  }

  void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    open_page();
    doc_ += points(x1) + " " + points(paper_.height - y1) + " moveto " + points(x2) + " " + points(paper_.height - y2) +
            " lineto stroke\n";
  }

  int32_t new_page() override {
    close_page();
    return 0;
  }

 private:
  std::string font_line() const { return "/Courier-Latin1 findfont " + std::to_string(size_) + " scalefont setfont\n"; }

  void open_page() {
    if (page_open_) return;
    page_open_ = true;
    ++pages_;
    doc_ += "%%Page: " + std::to_string(pages_) + " " + std::to_string(pages_) + "\n0.5 setlinewidth\n" + font_line();
  }
  void close_page() {
    if (!page_open_) return;
    doc_ += "showpage\n";
    page_open_ = false;
  }

  // The document to its file, or through a file of its own to the spooler,
  // which must take it (exit status 0).
  int32_t deliver() {
    if (!file.empty()) {
      bool created = false;
      return fd_replace_file(file, doc_, 0666, &created, print_text_mode(owner_)) == 0 ? 0 : ERR_PRINTING_FAILED;
    }
    const std::string lpr = lpr_path();
    if (lpr.empty()) return ERR_START_PRINTER;
    const char* dir = os_env_get("TMPDIR");
    std::string tmp = std::string(dir && *dir ? dir : "/tmp") + "/zorvex-print-XXXXXX";
    UniqueFd fd(::mkostemp(tmp.data(), O_CLOEXEC));
    if (!fd) return ERR_PRINTING_FAILED;
    const bool written = fd_write_all(fd.get(), doc_.data(), doc_.size()) == 0 && fd.close() == 0;
    int32_t status = -1;
    if (written) {
      std::vector<std::string> argv{lpr};
      if (!queue.empty()) argv.insert(argv.end(), {"-P", queue});
      argv.push_back(tmp);
      status = proc_spawn_wait(argv, nullptr, false);
    }
    ::unlink(tmp.c_str());
    return status == 0 ? 0 : ERR_PRINTING_FAILED;
  }

  Paper paper_{6120, 7920};
  std::string doc_;
  int32_t pages_ = 0, size_ = 10;
  bool page_open_ = false;
  ServicesState& owner_;  // the record whose printer this is: its job's text mode
};

}  // namespace

void PrintDeviceFree::operator()(PrintDevice* d) const { delete d; }
PrintDevicePtr print_ps_device_new(ServicesState& owner) { return PrintDevicePtr(new PostScriptDevice(owner)); }

PrintDevice& print_ps_device(ServicesState& ss) { return *ss.printer; }

std::string print_ps_choose(ServicesState& ss, BaseState& base, std::string_view name) {
  auto& d = static_cast<PostScriptDevice&>(*ss.printer);
  d.file.clear();
  d.queue.clear();
  const std::string n(name.substr(0, PATH_MAX - 1));
  if (n.empty()) return n;
  const bool is_file = n.find('/') != std::string::npos || (n.size() > 3 && n.substr(n.size() - 3) == ".ps");
  if (!is_file) {
    d.queue = n;
    return n;
  }
  char abs[PATH_MAX];
  std::string copy = n;
  d.file = os_absolute(base, abs, sizeof abs, copy.data()) == 0 ? std::string(abs) : n;
  return d.file;
}
