// Start-up: the command line and configuration before any window exists,
// then the macro runtime brought to life from the state file.
//
// startup_command_line makes the environment copy, joins ZORVEX and the
// arguments (225 characters at most), takes an early "-sc dir", reads
// zorvex.ini's "environment" and font-translation sections and runs the
// start-option loop, which leaves the file names and passed-on options in
// `args`. startup_macros sizes the variable area, finds the state file and
// starts the interpreter; a missing or unusable state file ends the process
// with the message the user needs. Steps that need the screen (message
// boxes, fonts, colours, the first window) are the layers above's
// (startup_port.h).
//
// Start reading at startup_command_line in startup.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "macro/state_settings.h"

struct BaseState;
struct Interp;
struct TextState;

// Longest joined command line the editor accepts.
inline constexpr int32_t kStartupLineMax = 225;

// What the start options select; applied by the owners of each setting.
struct StartOptions {
  std::string state_file_name = "zorvex.stu";
  bool state_file_given = false;  // -x
  bool new_instance = false;      // +ne / -ne
  int save_direct = -1;           // +sb/-sb/-sub; -1 not given
  int no_lock = -1;               // +sul clears (0), -sul sets (1); -1 not given
  int32_t heap_kb = -1;           // -si size slots
  int32_t heap_slots = -1;
  int32_t max_file_mb = -1;           // -sm n
  int32_t cache_kb = -1;              // -st n
  bool raw_alt_keysyms = false;       // -sua
  bool show_diagnostics = false;      // -sui
  int32_t platform = -1;              // -suk n (above 10 taken as 0)
  int keypad_translation = -1;        // +sup / -sup
  std::string keymap_file;            // -supf file
  int32_t window_positioning = -1;    // -suw n (above 3 taken as 0)
  std::string args;                   // file names and passed-on words, each after a blank
  std::vector<std::string> fonts[3];  // font translations: "face,size=face,size" lines as read
};

// The texts the path built-in gives macros, kept by start-up as it finds
// them: E the program path (argv[0]), S the state file's path, R the
// restore file's absolute path (empty when it did not apply), P the
// installation directory with its final '/', V the instance's name. The
// installed interpreter's (Interp::paths).
struct StartupPaths {
  std::string program, state, restore, install;
  std::string instance = "Zorvex";
};

struct StartupConfig {
  StartOptions opt;
  std::string program_path;  // argv[0]
  std::string install_dir;   // with its final '/'
  std::string ini_text;      // zorvex.ini, a final Ctrl-Z removed
};

// The start-option loop over a joined line: fills opt (args included).
void startup_parse_options(std::string_view line, StartOptions* opt);

// The files -x and -supf name are used only when they pass the trust check
// of the configuration directory (os_config_file_distrust); one that does
// not is dropped, as if its option were not given, with one line on
// standard error.
void startup_trust_option_files(StartOptions* opt);

// The options the text store and the file layer own, set where they read
// them: save in place (+sb, -sb, -sub) and the region lock (+sul, -sul).
// Options not given leave the settings alone.
void startup_apply_file_options(TextState& ts, const StartOptions& opt);

// One line of a font translation section, "face,size=face,size": faces
// blank-trimmed (99 characters at most), sizes in tenths of a point (a size
// that is no number counts 0). False for a line without both ',' and '='.
struct FontTranslation {
  std::string face, new_face;
  int32_t size = 0, new_size = 0;
};
bool startup_font_translation(std::string_view line, FontTranslation* out);

// The whole command-line step. -1 when start-up goes on, else the exit code
// (1 after "Command line too long..." on standard output or an environment
// copy that failed). The messages and paths are those of `in`.
int startup_command_line(Interp& in, int argc, const char* const* argv, StartupConfig* cfg);

// The configuration directory, ending with '/', or empty: also when it is
// not to be trusted (os_config_dir_distrust), which one line on standard
// error says, once.
std::string config_dir(BaseState& bs, const std::string& install_dir);

// %NAME% expansion: "%%" gives '%', a name between two '%' signs (at most
// 1023 characters) becomes `expansion_dir`; the output is cut at size.
std::string config_expand_vars(std::string_view in, size_t size, std::string_view expansion_dir);

// The state file's path as the macro start-up looks for it: -x's name as
// given; else in the configuration directory, along the search path, then
// beside the program (never in the current directory).
std::string startup_state_path(BaseState& bs, const StartupConfig& cfg);

// zorvex.ini's "macro variables" (in cfg.ini_text): each line, expanded, is
// a name, '=' and a value. An existing global variable of that name gets the
// value, a name that is no variable (a procedure) is left alone, and a new
// name becomes a global variable holding it. Needs a started interpreter.
void startup_macro_variables(Interp& in, const StartupConfig& cfg);

// The text store as the settings ask: its memory limit and spill directory,
// and the -sm maximum file size. A store that already holds text keeps its
// pages and takes the limit and the directory. 0 or -2029.
int32_t startup_text_store(Interp& in, const SettingsBlock& settings, int32_t max_file_mb);

// What the restore file zrestore.zvx gives the frame (its first line
// "SCREEN:" and nine words), and the dialog font of ZORVEXDIALOGFONT.
struct RestoreScreen {
  int32_t x = 0, y = 0, width = 0, height = 0, icon_x = 0, icon_y = 0;
  char state = 0;            // 'I' iconic, 'M' maximized, another letter normal; 0 nothing restored
  std::string path;          // the restore file's absolute path when it applied, else empty
  bool dialog_font = false;  // ZORVEXDIALOGFONT parsed: face, size in points, style
  std::string dialog_face;
  int32_t dialog_size = 10;
  int32_t dialog_style = 0;
};
// The restore file's text as read (only its first 1024 bytes count), for a
// screen of the given size: the geometry and the state letter, or state 0
// when the first word is not exactly "SCREEN:" or the screen size differs.
// A word that is not a number gives 0. For this screen the size is cut to
// the screen's and the place moved so that at least 64 pixels of the frame
// (or all of a smaller one), its top edge among them, are on the screen.
RestoreScreen startup_parse_restore(std::string_view text, int32_t screen_width, int32_t screen_height);
// The line the restore file holds for a frame: "SCREEN:", the screen's
// size, the frame's place and size, the icon's place and the state letter
// ('I', 'M', anything else written 'N'), as startup_parse_restore reads it.
std::string startup_format_restore(const RestoreScreen& r, int32_t screen_width, int32_t screen_height);
// Where the restore file lives: ZORVEXRESTORE, else the configuration
// directory, with a final '/' (empty: the current directory).
std::string config_restore_dir(BaseState& bs, const std::string& install_dir);
// The restore file's absolute path, the one start-up reads and the exit
// writes.
std::string startup_restore_file(BaseState& bs, const std::string& install_dir);
// Replaces the restore file with text, whole or not at all (a new file
// beside it renamed over it); a missing last directory is made. 0, or the
// errno of the step that failed; the old file is then as it was.
int startup_write_restore(const std::string& path, std::string_view text);
// "face[,size[,style[,n]]]": false when a number does not parse.
bool startup_parse_dialog_font(std::string_view text, RestoreScreen* out);
// ZORVEXPATH with the configuration directory first (unchanged when it
// already begins with it).
void config_path_prepend(BaseState& bs, const std::string& install_dir);
// The screen half of the command-line step, before the frame is made: the
// dialog font, the search path and the restore file of ZORVEXRESTORE or the
// configuration directory.
RestoreScreen startup_restore_screen(Interp& in, const StartupConfig& cfg, int32_t screen_width, int32_t screen_height);

// The macro start-up: variable area, state file, interpreter, the screen
// half of the settings (startup_apply_settings), "macro variables",
// insert mode, the text store, the screen start, "-firstinit"
// (called by name as the frame's first child, skipped when absent; a global
// "startup_args" of the state gets the start-up line first), pending entry
// procedures. 0 when the editor is ready, else the exit code (1) after the
// message box: "Macro file <name> not found", "If '<path>' is an old local
// state file, erase it and try again.", or the failing code's text. The
// interpreter is `in`.
int startup_macros(Interp& in, StartupConfig* cfg);
