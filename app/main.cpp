// Entry point of the editor: the layers are connected, the command line is
// read, and the application takes over with the window system.
//
// Start-up connects the layers: a lower layer declares what it needs of the
// ones above it as hooks of its own, and each owner installs its functions
// here, lowest layer first.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/dll_api_wiring.h"
#include "app/forms_tables.h"
#include "app/wiring.h"

#include "app/app_main.h"
#include "app/app_state.h"
#include "base/base_state.h"
#include "base/mem.h"
#include "base/words.h"
#include "display/colours.h"
#include "display/display_state.h"
#include "display/msgline.h"
#include "forms/bi_objects.h"
#include "forms/forms_state.h"
#include "forms/objects.h"
#include "macro/key_input.h"
#include "macro/opcodes.h"
#include "macro/startup.h"
#include "services/dde.h"
#include "services/help_ext.h"
#include "services/help_view_win.h"
#include "services/opcode_bind.h"
#include "services/proc.h"
#include "services/services_state.h"
#include "text/edit_cmd.h"
#include "text/edit_window_port.h"
#include "text/engine.h"
#include "text/recovery.h"
#include "text/text_state.h"

#include "app/app_editor.h"
#include "app/app_frame.h"
#include "macro/interpreter.h"
#include "winsys/fonts.h"
#include "winsys/winquery.h"
#include "winsys/winsys_state.h"

namespace {

constexpr const char* kUsage =
    "usage: zorvex [option...] [file...] [-- file...]\n"
    "Opens each file in an editor window of its own; a name that does not exist\n"
    "opens as a new file. A name with * or ? in quotes opens the files it matches,\n"
    "in name order; the command line holds 225 characters. Options are read\n"
    "wherever they stand, between the file names too (so a file named -xFILE\n"
    "that a wildcard picks up is an option), except after --: every word after\n"
    "it is a file name (zorvex -- * opens files only). Options (letters in\n"
    "any case):\n"
    "  --             every later word is a file name\n"
    "  -x FILE        run the macros of the state file FILE instead of zorvex.stu;\n"
    "                 FILE, like -supf's, is used only when it and its directory\n"
    "                 are yours or root's and nobody else may write to them, as\n"
    "                 the configuration directory; else one line says why and\n"
    "                 the editor starts as without the option\n"
    "  -sc DIR        the configuration directory (zorvex.ini, the user's state file);\n"
    "                 read only among the leading options, so before -x FILE and\n"
    "                 the file names, and not when ZORVEX is set\n"
    "  +ne, -ne       accepted and ignored: each start is an editor of its own\n"
    "  +sb, -sb       save files in place (+) or through a new file and a rename (-)\n"
    "  -si KB SLOTS   string space and variable slots of the macro heap\n"
    "  -sm MB         the largest file the text store takes\n"
    "  -st KB         the macro code cache limit\n"
    "  -sua           Alt keys give their raw symbols\n"
    "  +sup, -sup     keypad translation on or off\n"
    "  -supf FILE     read a key map file\n"
    "  --recover [DIR...]  look for what editors that ended without finishing a\n"
    "                 save left (in each DIR and below it; without one where\n"
    "                 start-up looks), keep complete texts as FILE.recovered,\n"
    "                 remove the rest, list every recovery copy (FILE.recovered,\n"
    "                 FILE.recovered-N) with its file, say what was done, and end\n"
    "  --help         print this and end\n"
    "Environment variables:\n"
    "  ZORVEX             options read before the command line\n"
    "  ZORVEXCONFIG       the configuration directory (else ~/.zorvex/)\n"
    "  ZORVEXPATH         searched before PATH for macros, zorvex.ini, the state\n"
    "                     file and the programs run (zvxwait, zozu)\n"
    "  ZORVEXEXT          the macro source extension (.e); modules add an x\n"
    "  ZORVEXBACKUP       the backup directory (else ~/.zorvex/backup/)\n"
    "  ZORVEXRESTORE      the directory of the restore file zrestore.zvx\n"
    "  ZORVEXXTERM        the terminal a typed program runs in, with its options\n"
    "                     (else xterm)\n"
    "  ZORVEXDIALOGFONT   the dialog font: FACE[,POINTS[,STYLE[,N]]]\n"
    "  ZXDEFFONTSIZE      the default font size in points\n"
    "  ZORVEXUSETAKEFOCUS y or n: take the focus through the window manager's\n"
    "                     WM_TAKE_FOCUS\n"
    "  ZORVEXUSEXRESOURCE set (not n...): read the X resources Zorvex.NAME, class\n"
    "                     Halvorn.String, from ~/Halvorn over\n"
    "                     /usr/lib/X11/app-defaults/Halvorn (the frame's WM_CLASS\n"
    "                     is Zorvex, Halvorn)\n"
    "  ZORVEXLANG         the locale of a process buffer's programs (else the\n"
    "                     user's, with a character type the display draws)\n"
    "  SHELL              the shell of commands and process buffers (else /bin/sh)\n"
    "  TMP                the spill file's directory when absolute (else /tmp)\n"
    "  TMPDIR             where a print for lpr is written first (else /tmp)\n"
    "  HOME, DISPLAY, PATH  as usual; ZXDIR is set to the program's directory\n"
    "  ZVX_HEAP_STRESS    1: compact the macro heap on every allocation (a test aid)\n";

// Says what a sweep for leftovers of dead editors did.
void report_leftovers(const LeftoverSweep& s, FILE* to) {
  for (const auto& [from, kept] : s.recovered)
    std::fprintf(to, "zorvex: the text an interrupted save left in %s is kept as %s\n", from.c_str(), kept.c_str());
  for (const std::string& gone : s.removed)
    std::fprintf(to, "zorvex: removed %s, left by an editor that ended\n", gone.c_str());
}

// Whether two files hold the same bytes.
bool same_text(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

// Lists the recovery copies found, each with its file and how the two
// stand; none is removed.
void report_copies(const std::vector<std::pair<RecoveryCopy, std::string>>& copies, FILE* to) {
  for (const auto& [c, file] : copies) {
    struct stat st {};
    const char* how = ::stat(file.c_str(), &st) != 0 ? "the file is gone"
                      : same_text(c.path, file)      ? "the same text as the file: nothing to take"
                                                     : "the file holds other text";
    char when[64] = "";
    struct tm tm {};
    if (::localtime_r(&c.written, &tm)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
    std::fprintf(to, "zorvex: %s is a recovery copy of %s, written %s, %lld bytes; %s\n", c.path.c_str(), file.c_str(),
                 when, static_cast<long long>(c.size), how);
  }
  if (!copies.empty())
    std::fputs(
        "zorvex: to compare, open a copy beside its file; to take one, save it under its file's name; "
        "a copy stays until you delete it\n",
        to);
}

// The file names among the start-up words (a quoted name may hold blanks;
// a quoted word is a name even when it starts with '-' or '+').
std::vector<std::string> named_files(std::string_view args) {
  std::vector<bool> quoted;
  std::vector<std::string> words =
      split_words(args, {.separators = kWordBlank, .quotes = WordQuotes::AtWordStart}, &quoted);
  std::vector<std::string> out;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (!w.empty() && (quoted[i] || (w[0] != '-' && w[0] != '+'))) out.push_back(w);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // The allocation seam's hooks: the program's own, never armed.
  static MemTestHooks mem_hooks;
  mem_test_hooks_install(mem_hooks);
  // The base layer's own state: the file operations every read, save and
  // recovery sweep goes through (the system's, nothing armed), message
  // arguments, open attributes, the macro extensions, the current
  // directory's cache, directory searches.
  static BaseState base;
  // The text layer's own state, before the engine installs its parts in it;
  // its store, loading and saves use the base record's file operations, and
  // the layers above reach the base record through it.
  static TextState text(base);
  text_install(text);
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc >= 2 && std::string_view(argv[1]) == "--recover") {
    LeftoverSweep s;
    std::vector<std::pair<RecoveryCopy, std::string>> copies;
    if (argc == 2) {
      s = recovery_sweep(text, {});
      copies = recovery_copies_in(".", false);
    }
    for (int i = 2; i < argc; ++i) {
      // A link or a directory another user made (a name planted where a
      // wildcard picks it up) is not looked through.
      if (const std::string why = recovery_sweep_dir(text, argv[i], true, s); !why.empty()) {
        std::fprintf(stdout, "zorvex: %s is not looked through (%s)\n", argv[i], why.c_str());
        continue;
      }
      for (auto& c : recovery_copies_in(argv[i], true)) copies.push_back(std::move(c));
    }
    report_leftovers(s, stdout);
    report_copies(copies, stdout);
    if (s.recovered.empty() && s.removed.empty() && copies.empty()) std::fputs("zorvex: nothing left over\n", stdout);
    return 0;
  }
  text_engine_init(text);
  // The window system's own state.
  static XfSystemPtr winsys = xf_system_new();
  xf_install(*winsys);
  // The editor's one interpreter and one key input: the key path is handed
  // the key input, the built-ins reach it and the text record through the
  // interpreter.
  static Interp interp{text};
  interp_install(interp);
  winsys_install(interp, *winsys);
  static KeyInput keys;
  interp.keys = &keys;
  // The display's, the forms and the services layers' own state.
  static DisplayState display;
  display_install(interp, display);
  display.interp = &interp;
  static FormsState forms;
  forms_install(interp, forms);
  forms.interp = &interp;
  static ServicesState services;
  services_install(interp, services);
  services.interp = &interp;
  // The application's own: never destroyed, as the process ends from inside
  // the window system, which may still refer to its windows.
  AppState& app = *new AppState;
  app_install(interp, app);
  app.interp = &interp;
  // Each layer binds its built-ins into the interpreter's dispatch, lowest
  // layer first.
  for (BindResult (*bind)(OpcodeDispatch&) :
       {macro_register_opcodes, display_register_opcodes, forms_register_opcodes, services_register_opcodes}) {
    if (const BindResult r = bind(interp.dispatch); !r) {
      const std::string_view m = opcode_info(r.at.ext, r.at.slot).mnemonic;
      std::fprintf(stderr, "zorvex: opcode %.*s could not be bound\n", int(m.size()), m.data());
      return 1;
    }
  }
  // What every port and table resolves to, for the wiring check.
  if (argc == 2 && std::string_view(argv[1]) == "--check-wiring") {
    const std::vector<WiringSlot> opcodes = opcode_wiring_slots(interp.dispatch);
    std::vector<WiringTable> tables;
    FormsWiringSlots form_slots;
    for (const WiringTable& t : forms_wiring_tables(form_slots)) tables.push_back(t);
    tables.push_back(dll_api_wiring());
    tables.push_back({"opcodes", opcodes});
    return wiring_check(stdout, tables) == 0 ? 0 : 1;
  }
  // The fixed objects take ids 1..3 before any other window exists; an
  // editor window the text engine makes becomes a form under the frame.
  if (objects_init(forms, text, 1024, 768) != 0) {
    std::fputs("zorvex: Not enough memory\n", stderr);
    return 1;
  }
  dde_init_server_name(services);
  // The first edit window: the text built-ins and the start-up macros work
  // in it until the frame shows its own.
  if (TextWindow* first = nullptr;
      !object_current(interp.text) && edit_window_new(interp.text, EditPlacement{}, &first) != 0) {
    std::fputs("zorvex: Not enough memory\n", stderr);
    return 1;
  }
  // The command line and zorvex.ini; the macros from the state file start
  // with the frame's first paint. Either may end the process with its
  // message.
  static StartupConfig cfg;
  if (const int code = startup_command_line(interp, argc, argv, &cfg); code >= 0) return code;
  // What editors that ended without finishing left beside the files named,
  // in the backup tree and with the spill files.
  const LeftoverSweep leftovers = recovery_sweep(text, named_files(cfg.opt.args));
  report_leftovers(leftovers, stderr);
  if (!leftovers.recovered.empty())
    app_frame_note_recovered(app, static_cast<int32_t>(leftovers.recovered.size()), leftovers.recovered.front().second);
  // zorvex.ini's font, printer and screen translations, for the fonts the
  // window system makes from now on.
  for (int32_t table = 0; table < 3; ++table)
    for (const std::string& line : cfg.opt.fonts[table])
      if (FontTranslation t; startup_font_translation(line, &t))
        font_alias_add(*winsys, table, t.face.c_str(), t.size, t.new_face.c_str(), t.new_size);
  // Help: our help files beside the program.
  help_set_install_dir(services, cfg.install_dir);
  return app_main(app, forms, &cfg, keys);
}
