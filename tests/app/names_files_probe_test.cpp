// The names-table and file built-ins as a macro sees them in the shipped
// editor: lookups and walks of the names table, its stored words and
// variables, what may be deleted, the variables made at start; paths,
// directories, dates and times.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

namespace {

using probe::noted;
using probe::ProbeResult;
using probe::push;
using probe::slurp;
using probe::start;

// Runs `code` inside a catch block (a refusal that stops the macro ends
// only the block) and notes `key` = rc afterwards.
std::string caught(const std::string& key, const std::string& code) {
  static int label = 0;
  const std::string l = "caught" + std::to_string(label++);
  return "  catch_begin\n  case_jump_ne @" + l + ", \"0\", $rc\n" + code + "  catch_end\n" + l + ":\n" +
         "  push_const \"" + key + "\"\n  push_var $rc\n  call_link 2, note\n";
}

TEST(ProbeNames, TheNamesTableBuiltInsInTheShippedEditor) {
  std::string body;
  // Lookups: a missing name is 0 with "String not found".
  body += noted("missing", push("probe-no-such-name") + "  find_index 1\n");
  body += noted("found", push("probe-alpha") + "  find_index 1\n  name_name\n");
  // One walk position for every caller: another walk's restart moves it
  // back for the first walk too.
  const std::string alp = push("probe-alp");
  body += noted("walk-1", push("probe-alp") + push("1") + "  name_match 2\n  name_name\n");
  body += noted("walk-2", alp + push("0") + "  name_match 2\n  name_name\n");
  body += noted("walk-end", alp + push("0") + "  name_match 2\n");
  body += noted("other-walk", push("probe-b") + push("1") + "  name_match 2\n  name_name\n");
  body += noted("walk-again", alp + push("0") + "  name_match 2\n  name_name\n");
  // Stored words: index 0 reads "0"; a value is read as a decimal number.
  body += noted("data-0", push("0") + "  name_data\n");
  for (const char* v : {"42", "2.5e1", "7.9"}) {
    body += push("probe-alpha") + "  find_index 1\n" + push(v) + "  set_name_data\n";
    body += noted(std::string("data-") + v, push("probe-alpha") + "  find_index 1\n  name_data\n");
  }
  body += caught("data-table", push("default-keys") + "  find_index 1\n" + push("1") + "  set_name_data\n");
  // Variables by index.
  body += noted("var-get", push("nv") + "  find_index 1\n  get_global_var\n");
  body += push("nv") + "  find_index 1\n" + push("new value") + "  set_global_var\n";
  body += noted("var-set", "  push_var $nv\n");
  body += caught("var-of-command", push("probe-alpha") + "  find_index 1\n  get_global_var\n  pop\n");
  // Deleting: the default key table and a variable are refused and stay;
  // a command goes.
  body += caught("delete-keys", push("default-keys") + "  find_index 1\n  delete_name\n");
  body += noted("keys-after", push("default-keys") + "  find_index 1\n  name_name\n");
  body += caught("delete-var", push("nv") + "  find_index 1\n  delete_name\n");
  body += noted("var-after", "  push_var $nv\n");
  body += caught("delete-command", push("probe-gone") + "  find_index 1\n  delete_name\n");
  body += noted("command-after", push("probe-gone") + "  find_index 1\n");
  // A new entry's name takes the dash form.
  body += noted("inserted", push("probe_new_table") + push("8") + "  insert_name 2\n  name_name\n");
  // The registers: "K" takes only an event table; "W" sets both words.
  body += caught("k-not-table", push("K") + push("probe-alpha") + "  find_index 1\n  index_registers 2\n  pop\n");
  body += noted("w-set", push("W") + push("5") + "  index_registers 2\n");
  body += noted("w-previous", push("W") + "  index_registers2 1\n");

  const ProbeResult r = probe::run_to_end({.source = R"(
global nv = "nv text"

command probe-beta()
  return
end

command probe-alpha()
  return
end

command probe-alpine()
  return
end

command probe-gone()
  return
end

private probe()
)" + body + "  exit 0\n  return\nend\n"});
  ASSERT_TRUE(r.ended) << r.describe();
  struct Case {
    std::string key, want;
  };
  const Case cases[] = {
      {"missing", "0|-3022"},
      {"found", "probe-alpha|0"},
      {"walk-1", "probe-alpha|0"},
      {"walk-2", "probe-alpine|0"},
      {"walk-end", "0|-3022"},
      {"other-walk", "probe-beta|0"},
      {"walk-again", "probe-alpha|0"},
      {"data-0", "0|0"},
      {"data-42", "42|0"},
      {"data-2.5e1", "25|0"},
      {"data-7.9", "7|0"},
      {"data-table", "-3029"},
      {"var-get", "nv text|0"},
      {"var-set", "new value|0"},
      {"var-of-command", "-3029"},
      {"delete-keys", "-3029"},
      {"keys-after", "default-keys|0"},
      {"delete-var", "-3029"},
      {"var-after", "new value|0"},
      {"delete-command", "0"},
      {"command-after", "0|-3022"},
      {"inserted", "probe-new-table|0"},
      {"k-not-table", "-3029"},
      {"w-set", "5|0"},
      {"w-previous", "5|0"},
  };
  for (const Case& c : cases) EXPECT_EQ(r.note(c.key), c.want) << c.key << "\n" << r.describe();
}

// The global variables the editor sets up at start: those a zorvex.ini
// names in its section of macro variables, and the spell checker's file
// names. A line naming a command leaves the command as it was.
TEST(ProbeNames, StartUpVariablesFromZorvexIniAndTheSpellCheckersFileNames) {
  struct Case {
    std::string name, want;  // want: the variable's value, or "-" for no variable
  };
  const Case cases[] = {
      {"replace_pattern", "from ini"},  // a global of the state file
      {"probe-new-from-ini", "made here  "},
      {"probe-trimmed", " v"},
      {"spell-common-list", "scommon.lst"},
      {"spell-main-dictionary", "smain.dct"},
      {"spell-user-dictionary-1", "mine.lst"},  // the ini's own choice stays
      {"spell-user-dictionary-2", "userdct2.lst"},
      {"key-not-defined", "-"},
  };
  std::string body;
  for (const Case& c : cases) {
    body += noted(c.name + "-index", push(c.name) + push("4") + "  find_index 2\n  push_const \"0\"\n  str_eq\n");
    if (c.want != "-") body += noted(c.name, push(c.name) + push("4") + "  find_index 2\n  get_global_var\n");
  }
  body +=
      noted("command-kept", push("key-not-defined") + push("16") + "  find_index 2\n  push_const \"0\"\n  str_eq\n");
  auto p =
      start({.source = "private probe()\n" + body + "  exit 0\n  return\nend\n",
             .files = {{".zorvex/zorvex.ini",
                        "[macro variables]\nreplace_pattern=from ini\nprobe-new-from-ini=made here  \n"
                        "  probe-trimmed  = v\nspell-user-dictionary-1=mine.lst\nkey-not-defined=not a variable\n"}}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  for (const Case& c : cases) {
    EXPECT_EQ(r.note(c.name + "-index"), c.want == "-" ? "1|-3022" : "0|0") << c.name << "\n" << r.describe();
    if (c.want != "-") {
      EXPECT_EQ(r.note(c.name), c.want + "|0") << r.describe();
    }
  }
  EXPECT_EQ(r.note("command-kept"), "0|0") << r.describe();
}

// The operating-system built-ins: the machine, the directory, searches
// along a variable's directories, absolute and relative names, and the
// lists a macro inserts into its buffer.
TEST(ProbeFiles, DirectoriesSearchesAndListsInTheShippedEditor) {
  std::string body;
  body += noted("machine", "  machine 0\n");
  body += noted("cwd", "  getcwd 0\n");
  body += noted("second-dir", push("tool") + push("PROBEPATH") + "  path_search 2\n");
  body += noted("with-slash", push("da/tool") + push("PROBEPATH") + "  path_search 2\n");
  body += noted("slash-missing", push("dc/tool") + push("PROBEPATH") + "  path_search 2\n");
  body += noted("macro", push("macro") + push("PROBEPATH") + push("M") + "  path_search 3\n");
  body += noted("absolute", push("db/tool") + "  absolute\n");
  body += noted("relative", push("db/tool") + "  absolute\n  relative\n");
  body += noted("files", push("-v lists/*.c") + "  insert_file_list\n  push_const \"\"\n");
  body += noted("commands", push("16") + push("probe-") + "  insert_name_list 2\n  push_const \"\"\n");
  body += noted("procedures", push("1") + push("probe-") + "  insert_name_list 2\n  push_const \"\"\n");
  body += "  save 0\n";
  // A quoted name with a blank: plain off strips the quotes, plain on
  // takes the name as it is.
  body += noted("chdir-plain", push("\\\"with blank\\\"") + push("1") + "  chdir 2\n  push_const \"\"\n");
  body += noted("chdir", push(" \\\"with blank\\\" ") + "  chdir 1\n  push_const \"\"\n");
  body += noted("cwd-after", "  getcwd 0\n");
  auto p = start({.source = R"(
command probe-cmd-one()
  return
end

proc probe-proc-one()
  return
end

private probe()
)" + body + "  exit 0\n  return\nend\n",
                  .files = {{"a.txt", "top\n"},
                            {"db/tool", "x\n"},
                            {"da/tool", "x\n"},
                            {"db/macro.e", "x\n"},
                            {"lists/one.c", ""},
                            {"lists/two.c", ""},
                            {"lists/three.h", ""},
                            {"with blank/.here", ""}},
                  .args = {"a.txt"},
                  .env = {"PROBEPATH=db:{dir}/dc:{dir}/db"}});  // a relative entry counts for nothing
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  const std::string dir = p->dir();
  struct Case {
    std::string key, want;
  };
  const Case cases[] = {
      {"machine", "LINUX|0"},
      {"cwd", dir + "|0"},
      {"second-dir", dir + "/db/tool|0"},
      {"with-slash", "da/tool|0"},
      {"macro", dir + "/db/macro.e|0"},
      {"absolute", dir + "/db/tool|0"},
      {"relative", "db/tool|0"},
      {"files", "|0"},
      {"commands", "|0"},
      {"procedures", "|0"},
      {"chdir", "|0"},
      {"cwd-after", dir + "/with blank|0"},
  };
  for (const Case& c : cases) EXPECT_EQ(r.note(c.key), c.want) << c.key << "\n" << r.describe();
  const std::string missing = r.note("slash-missing").value_or("");
  EXPECT_EQ(missing.rfind("|-", 0), 0u) << "a name with a '/' is tried only as it is: " << missing;
  const std::string plain = r.note("chdir-plain").value_or("");
  EXPECT_EQ(plain.rfind("|-", 0), 0u) << "the quotes are part of a plain name: " << plain;
  // The lists follow the first line: short file lines begin with a blank;
  // commands keep their dashes, procedures are written with underscores.
  const std::string text = slurp(p->path("a.txt"));
  for (const char* line : {"\n one.c\n", "\n two.c\n", "\n probe-cmd-one\n", "\n probe_proc_one\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  EXPECT_EQ(text.find("three.h"), std::string::npos) << text;
  EXPECT_EQ(text.find("probe_cmd_one"), std::string::npos) << text;
  EXPECT_EQ(text.rfind("top\n", 0), 0u) << text;
}

// Today's date as the date built-in writes it: month/day/years since 1900.
std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return std::to_string(t.tm_mon + 1) + "/" + std::to_string(t.tm_mday) + "/" + std::to_string(t.tm_year);
}

TEST(ProbeFiles, PathsDirectoriesDatesAndTimesInTheShippedEditor) {
  std::string body;
  for (const char* path : {"/a/bc/d.txt", "plain.txt", "/top"})
    body += noted(std::string("length ") + path, push(path) + "  path_length\n");
  // Blanks around a path are no part of it.
  body += noted("mkdir-top", push(" made ") + "  file_mkdir\n  push_const \"\"\n");
  body += noted("mkdir", push("  made/deeper  ") + "  file_mkdir\n  push_const \"\"\n");
  body += noted("mkdir-again", push("made/deeper") + "  file_mkdir\n  push_const \"\"\n");
  body += noted("mkdir-kept", push("kept") + "  file_mkdir\n  push_const \"\"\n");
  body += noted("rmdir", push(" made/deeper ") + "  file_rmdir\n  push_const \"\"\n");
  body += noted("delete", push(" gone.txt ") + "  file_delete\n  push_const \"\"\n");
  body += noted("delete-missing", push("never.txt") + "  file_delete\n  push_const \"\"\n");
  body += noted("date-before", "  date 0\n");
  body += noted("time-T", "  time 0\n");
  body += noted("time-M", push("M") + "  time 1\n");
  body += noted("time-B", push("B") + "  time 1\n");
  body += caught("time-X", push("X") + "  time 1\n  pop\n");
  body += noted("date-after", "  date 0\n");
  body += noted("file-date-missing", push("never.txt") + push("B") + "  file_date 2\n");
  body += noted("file-date", push("kept.txt") + push("B") + "  file_date 2\n");
  body += caught("file-date-no-option", push("kept.txt") + "  file_date 1\n  pop\n");
  body += noted("host", "  hostname\n");

  auto p = start({.source = "private probe()\n" + body + "  exit 0\n  return\nend\n",
                  .files = {{"gone.txt", "to delete\n"}, {"kept.txt", "kept\n"}}});
  ASSERT_TRUE(p);
  const std::string day = today();
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  struct Case {
    std::string key, want;
  };
  const Case cases[] = {
      {"length /a/bc/d.txt", "6|0"},
      {"length plain.txt", "0|0"},
      {"length /top", "1|0"},
      {"mkdir-top", "|0"},
      {"mkdir", "|0"},
      {"rmdir", "|0"},
      {"mkdir-kept", "|0"},
      {"delete", "|0"},
      {"time-X", "-3015"},
      {"file-date-no-option", "-3015"},
  };
  for (const Case& c : cases) EXPECT_EQ(r.note(c.key), c.want) << c.key << "\n" << r.describe();
  // Refusals answer an error, not success.
  for (const char* key : {"mkdir-again", "delete-missing", "file-date-missing"}) {
    const std::string v = r.note(key).value_or("");
    ASSERT_NE(v.find('|'), std::string::npos) << key << "\n" << r.describe();
    EXPECT_EQ(v.substr(0, v.find('|')), "") << key;
    EXPECT_EQ(v.substr(v.find('|') + 1, 1), "-") << key << ": " << v;
  }
  namespace fs = std::filesystem;
  EXPECT_TRUE(fs::is_directory(p->path("kept")));
  EXPECT_FALSE(fs::exists(p->path("made/deeper")));
  EXPECT_TRUE(fs::is_directory(p->path("made")));
  EXPECT_FALSE(fs::exists(p->path("gone.txt")));
  EXPECT_EQ(slurp(p->path("kept.txt")), "kept\n");

  // The date of the day the probe ran, before or after a midnight.
  const std::string after = today();
  for (const char* key : {"date-before", "date-after"}) {
    const std::string v = r.note(key).value_or("");
    EXPECT_TRUE(v == day + "|0" || v == after + "|0") << key << ": " << v << " (today " << day << ")";
  }
  EXPECT_TRUE(std::regex_match(r.note("time-T").value_or(""), std::regex(R"((1[0-2]|[1-9]):[0-5][0-9](am|pm)\|0)")))
      << r.describe();
  EXPECT_TRUE(
      std::regex_match(r.note("time-M").value_or(""), std::regex(R"(([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]\|0)")))
      << r.describe();
  const std::string b = r.note("time-B").value_or("");
  ASSERT_TRUE(std::regex_match(b, std::regex(R"([0-9]+\|0)"))) << r.describe();
  EXPECT_LT(std::stoll(b.substr(0, b.find('|'))), 86400000LL);
  // The file's time as a sortable key: year, month, day, hour and minute,
  // then five digits of milliseconds.
  EXPECT_TRUE(std::regex_match(r.note("file-date").value_or(""), std::regex(R"(20[0-9]{2}[0-9]{8}[0-9]{5}\|0)")))
      << r.describe();
  char host[1025] = {};
  ASSERT_EQ(gethostname(host, 1024), 0);
  EXPECT_EQ(r.note("host"), std::string(host) + "|0") << r.describe();
}

// The memory and spill settings and the load-state byte in the shipped
// editor: a page-cache size is taken in whole pages and a code-cache limit
// below 150 KB is raised to it; a page cache too small is refused with
// "Not enough memory" and changes nothing; the spill directory ends in '/'.
TEST(ProbeFiles, CacheSpillAndLoadStateSettings) {
  std::string body;
  body += noted("cache-before", "  cache_size 0\n");
  body += noted("cache-set", push("2000 40") + "  cache_size 1\n");
  body += caught("cache-too-small", push("1 400") + "  cache_size 1\n  pop\n");
  body += noted("cache-after", "  cache_size 0\n");
  body += noted("spill", push("/var/tmp") + "  spill_dir 1\n");
  body += noted("spill-read", "  spill_dir 0\n");
  body += noted("loaded-set", push("1") + "  buf_page_loaded_flag 1\n");
  body += noted("loaded-read", "  buf_page_loaded_flag 0\n");
  body += noted("domain", "  domainname\n");
  const ProbeResult r = probe::run_to_end({.source = "private probe()\n" + body + "  exit 0\n  return\nend\n",
                                           .files = {{"a.txt", "a\n"}},
                                           .args = {"a.txt"}});
  ASSERT_TRUE(r.ended) << r.describe();
  const std::string set = r.note("cache-set").value_or("");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(set, m, std::regex(R"(([0-9]+) 150\|0)"))) << r.describe();
  const int kb = std::stoi(m[1].str());
  EXPECT_GT(kb, 1900) << "near 2000 KB in whole pages: " << set;
  EXPECT_LT(kb, 2100) << set;
  EXPECT_EQ(r.note("cache-too-small"), "-2029") << r.describe();
  EXPECT_EQ(r.note("cache-after"), set) << "the refused size changed nothing: " << r.describe();
  probe::expect_notes(
      r, {{"spill", "/var/tmp/|0"}, {"spill-read", "/var/tmp/|0"}, {"loaded-set", "1|0"}, {"loaded-read", "1|0"}});
  EXPECT_TRUE(r.note("domain")) << r.describe();
}

// The start-up configuration in the shipped editor: zorvex.ini's
// environment section (a trailing Ctrl-Z is no part of the file), the
// ZORVEX variable's words before the command line, the configuration
// directory first in ZORVEXPATH, ZXDIR, and the paths a macro reads back;
// a restore file for this screen names itself, one for another screen does
// not count.
TEST(ProbeFiles, TheStartUpConfiguration) {
  for (const bool this_screen : {true, false}) {
    SCOPED_TRACE(this_screen ? "restore file for this screen" : "restore file for another screen");
    std::string body;
    for (const char* name : {"PROBE_ENV", "PROBE_BARE", "PROBE_LAST", "ZXDIR", "ZORVEXPATH"})
      body += noted(name, push(name) + "  get_env\n");
    for (const char* letter : {"E", "P", "R", "S"})
      body += noted(std::string("path-") + letter, push(letter) + "  path_by_letter 1\n");
    body += noted("b-loaded", push("b.txt") + "  absolute\n" + push("1") + push("X") + "  buf_match 3\n  relative\n");
    const std::string restore =
        std::string("SCREEN: ") + (this_screen ? "1024 768" : "800 600") + " 10 20 600 400 0 0 N";
    auto p = start(
        {.source = "private probe()\n" + body + "  exit 0\n  return\nend\n",
         .files = {{"a.txt", "a\n"},
                   {"b.txt", "b\n"},
                   {".zorvex/zrestore.zvx", restore},
                   {".zorvex/zorvex.ini", "[environment]\n PROBE_ENV = value here\nPROBE_BARE\nPROBE_LAST=z\x1a"}},
         .args = {"a.txt"},
         .env = {"ZORVEX=b.txt"}});
    ASSERT_TRUE(p);
    const ProbeResult r = p->finish();
    ASSERT_TRUE(r.ended) << r.describe();
    const std::string program = ZVX_BINARY_DIR "/app/zorvex";
    const std::string install = std::filesystem::path(program).parent_path().string() + "/";
    struct Case {
      std::string key, want;
    };
    const Case cases[] = {
        {"PROBE_ENV", " value here|0"},
        {"PROBE_BARE", "|0"},
        {"PROBE_LAST", "z|0"},
        {"ZXDIR", install + "|0"},
        {"ZORVEXPATH", p->dir() + "/.zorvex|0"},
        {"path-E", program + "|0"},
        {"path-P", install + "|0"},
        {"path-R", (this_screen ? p->dir() + "/.zorvex/zrestore.zvx" : std::string()) + "|0"},
        {"b-loaded", "b.txt|0"},
    };
    for (const Case& c : cases) EXPECT_EQ(r.note(c.key), c.want) << c.key << "\n" << r.describe();
    EXPECT_NE(r.note("path-S").value_or("").find("probe.stu"), std::string::npos) << r.describe();
  }
}

// ZORVEXDIALOGFONT names the dialog font (face, size, style); a value that
// does not parse leaves the dialog font as it was.
TEST(ProbeFiles, TheDialogFontFromTheEnvironment) {
  struct Case {
    const char* value;
    bool taken;
  };
  for (const Case& c : {Case{"Probe Dialog,14,1", true}, Case{"Probe Dialog,x", false}}) {
    SCOPED_TRACE(c.value);
    const ProbeResult r = probe::run_to_end({.source = R"(
private probe()
  push_const "dialog"
  push_const "251"
  default_font 1
  call_link 2, note
  exit 0
  return
end
)",
                                             .env = {std::string("ZORVEXDIALOGFONT=") + c.value}});
    ASSERT_TRUE(r.ended) << r.describe();
    const std::string font = r.note("dialog").value_or("");
    EXPECT_EQ(font.rfind("Probe Dialog,14", 0) == 0, c.taken) << r.describe();
  }
}

}  // namespace
