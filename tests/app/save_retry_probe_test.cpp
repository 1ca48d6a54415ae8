// A save in place that fails part-way, then Ctrl+S again, in the shipped
// editor. A preloaded library fills the disk at the second write into the
// file (the first megabyte of the new text is already in it), once. The
// failed save must put the old text back, keep the text modified and say
// why; the retry must save, without asking about a change on disk: the
// editor's own putting back once changed the file's time, so every later
// save was refused as a change by another program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::slurp;
using probe::start;

// The probe notes what the message line shows, each time it changes.
const std::string kRetryWatcher = probe::message_watcher_probe();

struct RetryCase {
  const char* what;
  std::vector<std::string> args;  // before the file's name
  bool linked;                    // a second name makes the save go in place
  bool times_refused;             // the editor may not set the file's times
};

ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Every file under a directory, by its name relative to it.
std::vector<std::string> listing(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (!e.is_directory()) out.push_back(std::filesystem::relative(e.path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ProbeSaveRetry, AFailedSaveInPlaceKeepsTheFileAndCtrlSAgainSavesIt) {
  const RetryCase cases[] = {
      {"second name", {}, true, false},
      {"second name, times refused", {}, true, true},
      {"save-direct option", {"+sb"}, false, false},
  };
  std::string original;
  for (int i = 0; original.size() < (3u << 20); ++i)
    original += "line " + std::to_string(i) + " of a file the disk fills up under\n";
  const std::string edited = "new " + original;
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    args.push_back("f.txt");
    // A sanitized editor would refuse a preloaded library ahead of its runtime.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> env = {std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0",
                                    std::string("LD_PRELOAD=") + ZVX_FAULT_SHIM, "ZVX_FAULT_FILE=f.txt"};
    if (c.times_refused) env.push_back("ZVX_FAULT_NO_TIMES=1");
    auto p = probe::start_ready({.source = kRetryWatcher,
                                 .files = {{"f.txt", original}},
                                 .prepare =
                                     [&](const std::string& dir) {
                                       if (c.linked) {
                                         ASSERT_EQ(0, ::link((dir + "/f.txt").c_str(), (dir + "/other.txt").c_str()));
                                       }
                                     },
                                 .args = args,
                                 .env = env});
    ASSERT_TRUE(p);
    const Window frame = p->frame();
    ASSERT_NE(frame, 0u);
    const std::string file = p->path("f.txt");
    const ino_t ino = inode_of(file);
    const auto title = [&] { return p->property(frame, "WM_NAME").value_or(""); };
    const auto modified = [&] { return title().find("f.txt *") != std::string::npos; };
    const auto message = [&] { return p->note("message").value_or(""); };
    ASSERT_TRUE(p->keys(frame, {"n", "e", "w", "space"}));
    ASSERT_TRUE(xtest::eventually(modified)) << title();
    const std::vector<std::string> before = listing(p->dir());

    // The disk fills up at the second write: the first megabyte of the new
    // text is in the file by then.
    std::ofstream(file + ".fail") << "2";
    ASSERT_TRUE(p->keys(frame, {"ctrl+s"}));
    ASSERT_TRUE(xtest::eventually([&] { return ::access((file + ".fail").c_str(), F_OK) != 0; }))
        << "the save never wrote into the file: " << p->notes();
    ASSERT_TRUE(xtest::eventually([&] { return message().find("Insufficient disk space") != std::string::npos; }))
        << "no message says the save failed: " << p->notes();
    EXPECT_EQ(message(), file + ": Insufficient disk space");
    EXPECT_TRUE(slurp(file) == original) << "the file holds " << slurp(file).size() << " bytes";
    if (c.linked) {
      EXPECT_TRUE(slurp(p->path("other.txt")) == original) << "the second name";
    }
    EXPECT_EQ(inode_of(file), ino) << "written in place";
    EXPECT_TRUE(modified()) << "the text is still modified: " << title();
    EXPECT_EQ(listing(p->dir()), before) << "nothing left behind, no backup made";

    // Again, on a sound disk: saved, without a question about the file.
    ASSERT_TRUE(p->keys(frame, {"ctrl+s"}));
    ASSERT_TRUE(xtest::eventually([&] { return !modified(); }))
        << "the retry did not save: " << title() << "; message \"" << message()
        << "\"; shown:" << ::testing::PrintToString(p->shown_titles());
    EXPECT_TRUE(slurp(file) == edited) << "the file holds " << slurp(file).size() << " bytes";
    if (c.linked) {
      EXPECT_TRUE(slurp(p->path("other.txt")) == edited) << "the second name";
    }
    EXPECT_EQ(inode_of(file), ino) << "written in place";
    EXPECT_TRUE(xtest::eventually([&] { return message().empty(); })) << "the failure's message stays: " << message();
    // Only now is the old text kept as the backup.
    std::vector<std::string> made;
    for (const std::string& f : listing(p->dir()))
      if (std::find(before.begin(), before.end(), f) == before.end()) made.push_back(f);
    ASSERT_EQ(made.size(), 1u) << "one backup, nothing else left behind: " << ::testing::PrintToString(made);
    EXPECT_EQ(made[0].rfind(".zorvex/backup/", 0), 0u) << made[0];
    EXPECT_TRUE(slurp(p->path(made[0])) == original) << "the backup holds the old text";

    ASSERT_TRUE(p->keys(frame, {"F3"}));
    const probe::ProbeResult r = p->finish();
    EXPECT_TRUE(r.ended) << r.describe();
    EXPECT_EQ(r.status, 0) << r.describe();
  }
}

// The last rename of a save, the new text over the file, fails (as over a
// busy file): the file is as it was, with one name, and no backup is left
// as a second name of it (the next save would then go in place, not by a
// rename). Ctrl+S again saves by a rename and keeps the old text as the
// backup.
TEST(ProbeSaveRetry, AFailedRenameLeavesNoSecondNameAndCtrlSAgainSavesByRename) {
  std::string original;
  for (int i = 0; i < 2000; ++i) original += "row " + std::to_string(i) + "\n";
  const char* asan = std::getenv("ASAN_OPTIONS");
  auto p = probe::start_ready({.source = kRetryWatcher,
                               .files = {{"r.txt", original}},
                               .args = {"r.txt"},
                               .env = {std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0",
                                       std::string("LD_PRELOAD=") + ZVX_FAULT_SHIM, "ZVX_FAULT_FILE=r.txt"}});
  ASSERT_TRUE(p);
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  const std::string file = p->path("r.txt");
  struct stat st {};
  ASSERT_EQ(0, ::stat(file.c_str(), &st));
  const auto title = [&] { return p->property(frame, "WM_NAME").value_or(""); };
  const auto modified = [&] { return title().find("r.txt *") != std::string::npos; };
  const auto message = [&] { return p->note("message").value_or(""); };
  ASSERT_TRUE(p->keys(frame, {"n", "e", "w", "space"}));
  ASSERT_TRUE(xtest::eventually(modified)) << title();
  const std::vector<std::string> before = listing(p->dir());

  std::ofstream(file + ".fail") << "rename";
  ASSERT_TRUE(p->keys(frame, {"ctrl+s"}));
  ASSERT_TRUE(xtest::eventually([&] { return !message().empty(); })) << "no message: " << p->notes();
  EXPECT_EQ(::access((file + ".fail").c_str(), F_OK), -1) << "the save never renamed over the file";
  EXPECT_EQ(message().rfind(file + ": ", 0), 0u) << message();
  struct stat now {};
  ASSERT_EQ(0, ::stat(file.c_str(), &now));
  EXPECT_TRUE(slurp(file) == original);
  EXPECT_EQ(now.st_ino, st.st_ino);
  EXPECT_EQ(now.st_nlink, 1u) << "the backup is left as a second name of the file";
  EXPECT_EQ(listing(p->dir()), before) << "nothing left behind";
  EXPECT_TRUE(modified()) << title();

  ASSERT_TRUE(p->keys(frame, {"ctrl+s"}));
  ASSERT_TRUE(xtest::eventually([&] { return !modified(); })) << "the retry did not save: " << message();
  ASSERT_EQ(0, ::stat(file.c_str(), &now));
  EXPECT_TRUE(slurp(file) == "new " + original);
  EXPECT_NE(now.st_ino, st.st_ino) << "saved by a rename, not in place";
  EXPECT_EQ(now.st_nlink, 1u);
  std::vector<std::string> made;
  for (const std::string& f : listing(p->dir()))
    if (std::find(before.begin(), before.end(), f) == before.end()) made.push_back(f);
  ASSERT_EQ(made.size(), 1u) << ::testing::PrintToString(made);
  EXPECT_TRUE(slurp(p->path(made[0])) == original) << "the backup holds the old text";
  ASSERT_TRUE(p->keys(frame, {"F3"}));
  const probe::ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.status, 0) << r.describe();
}

// Another program appends a line while Ctrl+S saves a big file the editor
// has not read to its end (a preloaded library appends at the save's first
// read). The message line says in words what happened and what the user
// can do; the file stays theirs, the text modified. Ctrl+S again fails for
// the same reason, which is still true, and says so again. Save As writes
// what the editor holds, in whole lines, and a box says that the rest is
// missing.
TEST(ProbeSaveRetry, AFileChangedDuringTheSaveIsToldInWordsAndNeverSavedOver) {
  std::string original;
  for (int i = 0; original.size() < (6u << 20); ++i)
    original += "line " + std::to_string(i) + " of a file that another program appends to\n";
  const std::string theirs = original + "a line appended by another program\n";
  const char* asan = std::getenv("ASAN_OPTIONS");
  auto p = probe::start_ready({.source = kRetryWatcher,
                               .files = {{"big.txt", original}},
                               .args = {"big.txt"},
                               .env = {std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0",
                                       std::string("LD_PRELOAD=") + ZVX_RACE_SHIM, "ZVX_RACE_FILE=big.txt"}});
  ASSERT_TRUE(p);
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  const std::string file = p->path("big.txt");
  const auto title = [&] { return p->property(frame, "WM_NAME").value_or(""); };
  const auto modified = [&] { return title().find("big.txt *") != std::string::npos; };
  const auto message = [&] { return p->note("message").value_or(""); };
  ASSERT_TRUE(p->keys(frame, {"n", "e", "w", "space"}));
  ASSERT_TRUE(xtest::eventually(modified)) << title();

  std::ofstream(file + ".arm") << "";
  Window refused = 0;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE("Ctrl+S " + std::to_string(attempt));
    ASSERT_TRUE(p->keys(frame, {"x", "BackSpace"}));  // a key between clears the message
    ASSERT_TRUE(xtest::eventually([&] { return message().empty(); })) << message();
    ASSERT_TRUE(p->keys(frame, {"ctrl+s"}));
    // Too long for the message line alone: a box shows all of it first.
    refused = p->wait_box("Zorvex", refused, 20s);
    ASSERT_NE(refused, 0u) << "no box: " << p->notes();
    ASSERT_TRUE(p->keys(refused, {"Return"}));
    ASSERT_TRUE(xtest::eventually([&] { return !message().empty(); }, 20s)) << "no message: " << p->notes();
    EXPECT_EQ(::access((file + ".arm").c_str(), F_OK), -1) << "the save never read the file";
    EXPECT_EQ(message(), file +
                             " was changed by another program, and the part of its text still to be read went with "
                             "it: the file was not saved. Save under another name (without that part), or open the "
                             "file again for its new text");
    EXPECT_TRUE(slurp(file) == theirs) << "the file holds " << slurp(file).size() << " bytes";
    EXPECT_TRUE(modified()) << "the text is still modified: " << title();
  }
  // Saved under another name, the text the buffer holds goes out whole
  // lines only, and a box says that the rest is missing; the buffer keeps
  // its name and stays modified.
  ASSERT_TRUE(p->keys(frame, {"shift+F2"}));
  ASSERT_TRUE(p->keys(frame, {"c", "o", "p", "y", "Return"}));
  const Window box = p->wait_box("Zorvex", refused, 20s);
  ASSERT_NE(box, 0u) << "no word of the missing text: " << p->notes();
  const std::string copy = slurp(p->path("copy"));
  ASSERT_GT(copy.size(), 4u);
  EXPECT_LT(copy.size(), original.size() / 2) << "only what the editor had read";
  EXPECT_EQ(copy.substr(0, 4), "new ");
  // What the editor read (the file's first and last pages): whole lines as
  // they were, in their order, never two joined where text is missing.
  ASSERT_EQ(copy.back(), '\n');
  std::vector<std::string> lines;
  for (size_t from = 0; from < original.size();) {
    const size_t end = original.find('\n', from);
    lines.push_back(original.substr(from, end - from));
    from = end + 1;
  }
  size_t at = 0;
  for (size_t from = 4; from < copy.size() && at < lines.size();) {
    const size_t end = copy.find('\n', from);
    const std::string line = copy.substr(from, end - from);
    while (at < lines.size() && lines[at] != line) ++at;
    ASSERT_LT(at, lines.size()) << "not a line of the file, or out of order: " << line;
    ++at;
    from = end + 1;
  }
  ASSERT_TRUE(p->keys(box, {"Return"}));
  EXPECT_TRUE(slurp(file) == theirs);
  EXPECT_TRUE(modified()) << title();
  // Leaving asks about the modified text; the test ends the editor.
  p->finish(1s);
  EXPECT_TRUE(slurp(file) == theirs);
}

// A save in place secures a copy of the old text beside the file and
// removes it once the new text is in; when that removal fails (a preloaded
// library refuses it once), the save still stands, and the message line
// names the copy left behind, which holds the old text.
TEST(ProbeSaveRetry, ASaveThatCannotRemoveItsCopySaysWhereItIs) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  auto p = probe::start_ready({.source = kRetryWatcher,
                               .files = {{"l.txt", "old\n"}},
                               .prepare =
                                   [&](const std::string& dir) {
                                     ASSERT_EQ(0, ::link((dir + "/l.txt").c_str(), (dir + "/other.txt").c_str()));
                                   },
                               .args = {"l.txt"},
                               .env = {std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0",
                                       std::string("LD_PRELOAD=") + ZVX_FAULT_SHIM, "ZVX_FAULT_FILE=l.txt"}});
  ASSERT_TRUE(p);
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  const std::string file = p->path("l.txt");
  const auto title = [&] { return p->property(frame, "WM_NAME").value_or(""); };
  const auto modified = [&] { return title().find("l.txt *") != std::string::npos; };
  const auto message = [&] { return p->note("message").value_or(""); };
  // The first save keeps the old text as the backup; the next takes a copy
  // beside the file.
  ASSERT_TRUE(p->keys(frame, {"a"}));
  ASSERT_TRUE(xtest::eventually(modified)) << title();
  ASSERT_TRUE(p->keys(frame, {"ctrl+s"}));
  ASSERT_TRUE(xtest::eventually([&] { return !modified(); }))
      << message() << "; " << title() << "; shown:" << ::testing::PrintToString(p->shown_titles()) << p->notes();
  ASSERT_EQ(slurp(file), "aold\n");
  const std::vector<std::string> before = listing(p->dir());

  ASSERT_TRUE(p->keys(frame, {"b"}));
  ASSERT_TRUE(xtest::eventually(modified)) << title();
  std::ofstream(file + ".fail") << "unlink";
  ASSERT_TRUE(p->keys(frame, {"ctrl+s"}));
  ASSERT_TRUE(xtest::eventually([&] { return !modified(); }))
      << "saved: " << message() << "; " << title() << "; shown:" << ::testing::PrintToString(p->shown_titles())
      << p->notes() << ::testing::PrintToString(listing(p->dir()));
  EXPECT_EQ(::access((file + ".fail").c_str(), F_OK), -1) << "the save never removed its copy";
  EXPECT_EQ(slurp(file), "abold\n");
  EXPECT_EQ(slurp(p->path("other.txt")), "abold\n") << "written in place";
  std::vector<std::string> made;
  for (const std::string& f : listing(p->dir()))
    if (std::find(before.begin(), before.end(), f) == before.end()) made.push_back(f);
  ASSERT_EQ(made.size(), 1u) << ::testing::PrintToString(made);
  EXPECT_EQ(made[0].rfind("l.txt.$s", 0), 0u) << made[0];
  EXPECT_EQ(slurp(p->path(made[0])), "aold\n") << "the copy holds the old text";
  ASSERT_TRUE(xtest::eventually([&] { return !message().empty(); })) << "no word of the copy: " << p->notes();
  EXPECT_EQ(message(), "Saved; the old text of " + file + " is still in " + p->path(made[0]) +
                           ", which could not be removed: delete it yourself once you are done");

  ASSERT_TRUE(p->keys(frame, {"F3"}));
  const probe::ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.status, 0) << r.describe();
}

}  // namespace
