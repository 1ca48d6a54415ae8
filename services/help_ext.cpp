// External help (see help_ext.h).
#include "services/help_ext.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/messages.h"
#include "base/os.h"
#include "base/regular_file.h"
#include "macro/bi_args.h"
#include "macro/core_ops.h"
#include "macro/interpreter.h"
#include "macro/stack.h"
#include "services/help_instance.h"
#include "services/services_state.h"

namespace {

// Longest index command kept; a longer one is cut to this many bytes.
constexpr size_t kCommandMax = 1023;
// Size of the path buffers handed to os_search_env_path.
constexpr size_t kPathMax = 4096;
// An index file is lines of "(pattern,command)"; a few megabytes is far more
// than any book shelf needs.
constexpr int64_t kIndexFileMax = 4 << 20;

// Forks twice so that the program runs on without becoming our zombie; a
// close-on-exec pipe carries the exec failure's errno back.
int32_t start_detached(const std::vector<std::string>& argv) {
  // An empty argument list, or a program os_find_program cannot locate, gives ERR_FILE_NOT_FOUND
  // before any process is made.
  if (argv.empty()) return ERR_FILE_NOT_FOUND;
  const std::string found = os_find_program(argv[0]);
  if (found.empty()) return ERR_FILE_NOT_FOUND;
  const char* path = found.c_str();
  std::vector<char*> args;
  // argv is not touched again, so these pointers stay valid up to execv, which wants a
  // null-terminated array of non-const pointers.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return os_errno_code(errno, -4);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return os_errno_code(errno, ERR_SYSTEM_CALL_FAILED);
  }
  // The child starts a new session and forks the program, then exits at once, so the program is
  // never left for this process to reap.
  if (child == 0) {
    ::close(fds[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::execv(path, args.data());
      // Only an exec failure reaches here: its errno goes down the pipe and the grandchild ends
      // with 127.
      const int err = errno;
      (void)!::write(fds[1], &err, sizeof err);
      ::_exit(127);
    }
    // A failed second fork also sends its errno through the pipe, so the caller sees it as the
    // start's error.
    if (grandchild < 0) {
      const int err = errno;
      (void)!::write(fds[1], &err, sizeof err);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  int status = 0;
  // Reaps the short-lived intermediate child, retrying when a signal interrupts the wait.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t got;
  // The read ends at end of file once every write end is closed: ours above, the child's at _exit,
  // and the grandchild's by O_CLOEXEC on a successful exec. So no bytes means started, and sizeof
  // err bytes carry a failure's errno.
  while ((got = ::read(fds[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(fds[0]);
  return got == static_cast<ssize_t>(sizeof err) ? os_errno_code(err, ERR_SYSTEM_CALL_FAILED) : 0;
}

// Unknown command numbers, including the -1 that bi_help passes when no command is given, become
// kHelpKeyword.
int32_t map_command(int32_t c) {
  switch (c) {
    case kHelpContents:
    case kHelpOnHelp:
    case kHelpNothing:
    case kHelpKeyword:
    case kHelpPartialKeyword:
    case kHelpIndex:
      return c;
    default:
      return kHelpKeyword;
  }
}

std::string_view strip(std::string_view s) { return bi_strip_blanks(s); }

}  // namespace

// Example: "a.ndx+b.ndx" reads a.ndx (plus at 5), drops 6 bytes, then reads b.ndx and returns 0
// once no '+' remains. Names are not trimmed, and the first failure returns at once, leaving
// earlier files' text in *text.
int32_t help_load_indexes(std::string_view list, std::string* text) {
  while (true) {
    const size_t plus = list.find('+');
    const std::string name(list.substr(0, plus));
    char path[kPathMax];
    if (const ErrorCode e = os_search_env_path(path, sizeof path, name.c_str(), "BOOKSHELF", 0)) return e;
    std::string data;
    if (const ErrorCode e = regular_file_read(path, kIndexFileMax, &data)) return e;
    if (!data.empty() && data.back() == '\x1a') data.pop_back();
    if (!data.empty()) *text += data + "\n";
    if (plus == std::string_view::npos) return 0;
    list.remove_prefix(plus + 1);
  }
}

int32_t help_index_lookup(std::string_view index, std::string_view keyword, std::string* command) {
  if (keyword.empty()) return ERR_STRING_NOT_FOUND;
  size_t at = 0;
  while (at < index.size()) {
    size_t end = index.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = index.size();
    const std::string_view line = index.substr(at, end - at);
    // Steps past the line end: "\r\n" counts as one break, and a lone '\r' or '\n' as one.
    at = end + (index.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (line.empty() || line[0] != '(') continue;
    size_t i = 0;  // position in the keyword and in the pattern (after "(")
    bool match = false;
    // Walks pattern and keyword together, ignoring case. With "(help*,cmd)", keyword "helpme"
    // mismatches at 'm' against '*' and matches, while "help" ends where the pattern has '*'
    // rather than ',' and does not; "help" against "(help,cmd)" matches.
    for (;; ++i) {
      if (1 + i >= line.size()) return ERR_STRING_NOT_FOUND;  // no "," in the entry
      const char pc = line[1 + i];
      if (i == keyword.size()) {
        match = pc == ',';
        break;
      }
      if (std::tolower(static_cast<unsigned char>(pc)) != std::tolower(static_cast<unsigned char>(keyword[i]))) {
        match = pc == '*';
        break;
      }
    }
    if (!match) continue;
    // The command runs from the first ',' after the matched part to the next ')', so a command
    // cannot hold ')'.
    const size_t comma = line.find(',', 1 + i);
    if (comma == std::string_view::npos) return ERR_STRING_NOT_FOUND;
    const size_t close = line.find(')', comma + 1);
    if (close == std::string_view::npos) return ERR_STRING_NOT_FOUND;
    *command = std::string(line.substr(comma + 1, std::min(close - comma - 1, kCommandMax)));
    return 0;
  }
  return ERR_STRING_NOT_FOUND;
}

int32_t help_show(ServicesState& ss, std::string_view file_in, std::string_view keyword, int32_t command) {
  command = map_command(command);
  const std::string file(strip(file_in));
  char ext[64];
  os_path_extension(file.c_str(), ext, sizeof ext);
  const bool show_keyword = command == kHelpKeyword || command == kHelpPartialKeyword;
  // .inf books go to the viewer; only keyword commands do anything there, and others give
  // ERR_STRING_NOT_FOUND.
  if (std::strcmp(ext, ".inf") == 0) {
    if (!show_keyword) return ERR_STRING_NOT_FOUND;
    // "--" first: a keyword (or book) beginning with '-' or '+' is a name
    // to the viewer, never one of its options.
    std::vector<std::string> argv = {"view", "--", file};
    if (!keyword.empty()) argv.emplace_back(keyword);
    return start_detached(argv);
  }
  if (std::strcmp(ext, ".ndx") == 0) {
    if (!show_keyword) return ERR_STRING_NOT_FOUND;
    if (file.empty()) return ERR_FILE_NOT_FOUND;
    std::string text;
    // The file name is the '+'-separated index list; the first matching entry across all of the
    // files wins.
    if (const int32_t e = help_load_indexes(file, &text)) return e;
    std::string cmd;
    if (const int32_t e = help_index_lookup(text, keyword, &cmd)) return e;
    // The keyword reaches the shell as "$1", never as text it would parse.
    if (const size_t tilde = cmd.find('~'); tilde != std::string::npos) cmd.replace(tilde, 1, "-- \"$1\"");
    // The shell gets the fixed name as $0 and the keyword as $1, which the replaced '~' refers to;
    // only the first '~' is replaced.
    return start_detached({"/bin/sh", "-c", cmd, "zorvex-help", std::string(keyword)});
  }
  char path[kPathMax];
  ErrorCode e = ERR_FILE_NOT_FOUND;
  // ZORVEXPATH, PATH and HELP are tried in that order, and the first search that succeeds gives
  // the path.
  for (const char* var : {"ZORVEXPATH", "PATH", "HELP"})
    if ((e = os_search_env_path(path, sizeof path, file.c_str(), var, 0)) == 0) break;
  std::string found = e == 0 ? std::string(path) : std::string();
  // Last, the help files that come with the editor, beside the program.
  const std::string& dir = ss.help_dir;
  // The install directory is tried only for a bare name with no '/', and only when the file there
  // is readable; help_dir already ends in '/'.
  if (found.empty() && !dir.empty() && !file.empty() && file.find('/') == std::string::npos &&
      ::access((dir + file).c_str(), R_OK) == 0)
    found = dir + file;
  if (found.empty()) return ERR_FILE_NOT_FOUND;
  // A file that does not load says why, so that the user learns what is
  // wrong with it; a wrong version is the file's, not a system call's.
  if (ErrorCode load = 0; help_create_instance(ss, found, kHelpInstanceTitle, &load) != 1)
    return load == 0 ? ERR_SYSTEM_CALL_FAILED : load > 0 ? ERR_INCORRECT_VERSION : load;
  switch (command) {
    case kHelpKeyword:
    case kHelpPartialKeyword: {
      const std::string k(keyword);
      char* end = nullptr;
      const long number = std::strtol(k.c_str(), &end, 10);
      // Numeric means digits were parsed, only blanks follow them, and the value is nonzero: "12 "
      // asks for topic 12, while "0" or "12a" is looked up as a keyword.
      const bool numeric = end != k.c_str() && bi_strip_blanks(std::string_view(end)).empty() && number != 0;
      const int32_t answer =
          numeric ? help_instance_topic_number(ss, static_cast<int32_t>(number)) : help_instance_keyword(ss, keyword);
      // Any nonzero answer from the instance is reported as the keyword not being found.
      return answer != 0 ? ERR_STRING_NOT_FOUND : 0;
    }
    case kHelpContents:
      return help_instance_contents(ss) != 0 ? ERR_SYSTEM_CALL_FAILED : 0;
    case kHelpIndex:
      return help_instance_index(ss) != 0 ? ERR_SYSTEM_CALL_FAILED : 0;
    case kHelpOnHelp:
      return help_instance_help(ss) != 0 ? ERR_SYSTEM_CALL_FAILED : 0;
    // kHelpNothing only loads the file and returns 0.
    default:
      return 0;
  }
}

void help_set_install_dir(ServicesState& ss, std::string_view dir) {
  std::string& d = ss.help_dir;
  d = std::string(dir);
  // The trailing '/' lets help_show join the directory and a file name by plain concatenation.
  if (!d.empty() && d.back() != '/') d += '/';
}

void bi_help(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 2, 3, &n)) return;
  int32_t command = -1;
  // A blank or missing third argument leaves command at -1, which map_command turns into a keyword
  // request; a third argument that is not an integer ends the call here.
  if (n == 3 && !bi_strip_blanks(bi_arg(in, n, 2)).empty() && !bi_arg_int(in, n, 2, &command)) return;
  const std::string file = bi_arg_str(in, n, 0), keyword = bi_arg_str(in, n, 1);
  // The arguments are already held in strings when core_drop removes them from the stack.
  core_drop(in, n);
  vm_set_rc(in, help_show(services_of(in), file, keyword, command));
}
