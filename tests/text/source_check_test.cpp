// A lazily loaded file that another program changes: the buffer never takes
// in text from the new version and keeps every byte it holds; no save writes
// what it holds in place of the whole text, and a save over a file that
// changed while the buffer still has all its text asks the user first.

#include "text/source_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "save_fixture.h"
#include "text/text_state.h"

namespace {

using fstest::read_file;
using fstest::write_file;
using savetest::SaveTest;

bool g_check_answer = false;  // what the user answers when asked to save over a changed file
int g_asked = 0;
bool check_answer(const char*) {
  ++g_asked;
  return g_check_answer;
}

// The buffer's lines from the first up to the first that cannot be read;
// *rc gets the error that stopped the walk (0 at the end of the text).
std::vector<std::string> readable_lines(TextState& ts, BufferRec* b, int32_t* rc) {
  std::vector<std::string> out;
  PosRecord p{};
  p.buffer = b;
  pos_top(ts, &p, b);
  while ((*rc = pos_next_line(ts, &p, b)) == 0) out.push_back(line_get_string(ts, &p, b));
  if (*rc == ERR_BOTTOM_OF_FILE) *rc = 0;
  return out;
}

std::string joined_lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

enum class SourceChange { Insert, Append, Truncate, Rewrite, Replace };

// What another program does to the file; returns its new text.
std::string change_file(const std::string& path, SourceChange c, const std::string& text) {
  std::string now = text;
  switch (c) {
    case SourceChange::Insert:  // seven bytes at the start, written into the same file
      now = "INSERT\n" + text;
      break;
    case SourceChange::Append:
      now = text + "appended\n";
      break;
    case SourceChange::Truncate:
      now = text.substr(0, text.size() / 2);
      break;
    case SourceChange::Rewrite:  // same size, other bytes, a later time
      for (size_t i = text.size() / 2; i < text.size(); ++i)
        if (now[i] != '\n') now[i] = 'x';
      break;
    case SourceChange::Replace:  // a new file renamed over the old name
      write_file(path + ".new", "replaced\n");
      EXPECT_EQ(0, ::rename((path + ".new").c_str(), path.c_str()));
      return "replaced\n";
  }
  struct stat before;
  EXPECT_EQ(0, ::stat(path.c_str(), &before));
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(static_cast<ssize_t>(now.size()), ::write(fd, now.data(), now.size()));
  // Times as coarse as the file system's clock must still differ.
  struct timespec times[2] = {before.st_atim, before.st_mtim};
  times[1].tv_sec += 10;
  EXPECT_EQ(0, ::futimens(fd, times));
  ::close(fd);
  return now;
}

class SourceCheckTest : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    uitest::ui.changed_answer = check_answer;
    g_check_answer = false;
    g_asked = 0;
  }
  // Several pages of numbered lines.
  static std::string numbered(TextState& ts) {
    std::string s;
    for (int i = 0; s.size() < 4u * static_cast<size_t>(store_page_size(ts.store)); ++i)
      s += "line " + std::to_string(i) + "\n";
    return s;
  }
};

// After a change in the file itself, reading what the buffer has not read
// yet fails with -33 and takes nothing from the new version; everything the
// buffer holds stays. A save over the file then fails, whatever the user
// answers, and says why: what the buffer holds is only part of the text.
// Under another name what it holds is written with a warning that says how
// much is missing, each piece ending its own line. (Saves once wrote that
// part over the file, joining its last line to nothing.)
TEST_F(SourceCheckTest, ChangedFileIsNeverSplicedIn) {
  const std::string original = numbered(ts());
  std::vector<std::string> orig_lines;
  for (size_t at = 0, nl; (nl = original.find('\n', at)) != std::string::npos; at = nl + 1)
    orig_lines.push_back(original.substr(at, nl - at));
  struct Case {
    const char* what;
    SourceChange change;
  };
  const Case cases[] = {{"insertion of 7 bytes", SourceChange::Insert},
                        {"appended text", SourceChange::Append},
                        {"truncation", SourceChange::Truncate},
                        {"same size, later time", SourceChange::Rewrite}};
  for (const Case& c : cases) {
    for (bool in_place : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (in_place ? ", saved in place" : ""));
      const std::string path = dir_ / "f";
      const std::string copy = dir_ / "copy";
      write_file(path, original);
      BufferRec* b = load(path);
      ASSERT_NE(nullptr, b);
      replace_line(b, 1, "edited");
      const std::string theirs = change_file(path, c.change, original);

      int32_t rc = 0;
      std::vector<std::string> held = readable_lines(ts(), b, &rc);
      EXPECT_EQ(ERR_READING_FILE, rc);
      ASSERT_GE(held.size(), 2u);
      ASSERT_LT(held.size(), orig_lines.size());
      EXPECT_EQ("edited", held[0]);
      for (size_t i = 1; i < held.size(); ++i) ASSERT_EQ(orig_lines[i], held[i]) << "line " << i + 1;
      EXPECT_EQ(held, readable_lines(ts(), b, &rc)) << "the buffer lost what it held";
      EXPECT_EQ("", store_check(ts().store, b));

      const auto files = fstest::listing(dir_.path());
      ts().save.in_place = in_place;
      for (bool yes : {false, true}) {
        g_check_answer = yes;
        for (const char* opt : {"", "-S", "+O"}) {  // line by line, blocks as they are, no backup
          SCOPED_TRACE(std::string(opt) + (yes ? ", saved anyway" : ""));
          uitest::reset_errors();
          ASSERT_EQ(0, buf_save_buffer(ts(), b, std::string(opt) + " " + copy));
          // What the buffer holds, and the start of the line cut where its
          // text is lost, on a line of its own.
          const std::string part = read_file(copy);
          const std::string whole = joined_lines(held);
          ASSERT_EQ(whole, part.substr(0, whole.size()));
          const std::string cut = part.substr(whole.size());
          if (!cut.empty()) {
            EXPECT_EQ(cut.find('\n'), cut.size() - 1) << "one line: " << cut;
            EXPECT_EQ(0u, orig_lines[held.size()].rfind(cut.substr(0, cut.size() - 1), 0)) << cut;
          }
          const size_t kept = whole.size() - held[0].size() + orig_lines[0].size() + (cut.empty() ? 0 : cut.size() - 1);
          EXPECT_EQ(ERR_SAVED_PART, uitest::ui.last_error);
          EXPECT_EQ(std::to_string(original.size() - kept), std::string(base_.msg.arg.view()));
          EXPECT_EQ(path, std::string(base_.msg.arg2.view()));
          ASSERT_EQ(0, ::unlink(copy.c_str()));

          EXPECT_EQ(ERR_SOURCE_CHANGED, buf_save_buffer(ts(), b, opt));
          EXPECT_EQ(path, std::string(base_.msg.arg.view()));
          EXPECT_TRUE(theirs == read_file(path));
          EXPECT_EQ(files, fstest::listing(dir_.path())) << "files made or lost";
          EXPECT_EQ(1, b->modified);
        }
      }
      EXPECT_EQ(0, g_asked) << "nothing to ask: the text cannot be saved whole";
      EXPECT_EQ(held, readable_lines(ts(), b, &rc));
      g_check_answer = false;
      ts().save.in_place = false;
      g_asked = 0;
      store_close_buffer(ts(), b);
      buf_free(ts(), b);
    }
  }
}

// A file replaced by a rename: the buffer still reads the file it opened,
// whole, but a save over the new file asks first; so does a save after the
// file changed again since the last save.
TEST_F(SourceCheckTest, ReplacedFileIsKeptReadableAndSavedOverOnlyWhenAllowed) {
  const std::string original = numbered(ts());
  const std::string path = dir_ / "f";
  write_file(path, original);
  BufferRec* b = load(path);
  ASSERT_NE(nullptr, b);
  replace_line(b, 1, "edited");
  std::string want = original;
  want.replace(0, want.find('\n'), "edited");
  change_file(path, SourceChange::Replace, original);

  int32_t rc = -1;
  EXPECT_TRUE(want == joined_lines(readable_lines(ts(), b, &rc)));
  EXPECT_EQ(0, rc);
  EXPECT_EQ(ERR_COMMAND_CANCELLED, buf_save_buffer(ts(), b, ""));
  EXPECT_EQ("replaced\n", read_file(path));
  g_check_answer = true;
  EXPECT_EQ(0, buf_save_buffer(ts(), b, ""));
  EXPECT_TRUE(want == read_file(path));
  EXPECT_EQ(2, g_asked);

  g_check_answer = false;
  replace_line(b, 2, "second");
  EXPECT_EQ(0, buf_save_buffer(ts(), b, "")) << "unchanged since the last save: no question";
  EXPECT_EQ(2, g_asked);
  const std::string theirs = change_file(path, SourceChange::Append, read_file(path));
  replace_line(b, 2, "third");
  EXPECT_EQ(ERR_COMMAND_CANCELLED, buf_save_buffer(ts(), b, ""));
  EXPECT_EQ(3, g_asked);
  EXPECT_TRUE(theirs == read_file(path));
}

// A buffer for a file that did not exist yet: a file that another program
// made under its name meanwhile is not replaced unasked.
TEST_F(SourceCheckTest, FileMadeMeanwhileUnderANewBuffersNameIsNotReplacedUnasked) {
  const std::string path = dir_ / "new.txt";
  BufferRec* b = load(path);  // no such file: an empty buffer
  ASSERT_NE(nullptr, b);
  replace_line(b, 1, "mine");
  write_file(path, "theirs\n");
  EXPECT_EQ(ERR_COMMAND_CANCELLED, buf_save_buffer(ts(), b, ""));
  EXPECT_EQ("theirs\n", read_file(path));
  g_check_answer = true;
  EXPECT_EQ(0, buf_save_buffer(ts(), b, ""));
  EXPECT_EQ("mine\n", read_file(path));
  EXPECT_EQ(2, g_asked);
}

// Bytes that differ from those the buffer read, offered for a chunk that
// has its sum (the stamp unchanged, so only the sum can tell): a changed
// byte, the same bytes in another order, a change in the short last chunk,
// in the first chunk (whose first page is one byte short for the
// top-of-file line, so that it never ends on a chunk's end). Each is
// refused, and the original bytes still pass.
TEST_F(SourceCheckTest, ChunkSumsRefuseChangedOrMovedBytes) {
  std::string original;
  for (int i = 0; original.size() < 3 * kSourceSumChunk + 100; ++i)
    original += "row " + std::to_string(i * 7919) + "\n";
  original.resize(3 * kSourceSumChunk + 100);
  original.back() = '\n';
  const size_t chunk = kSourceSumChunk, last = 3 * chunk;
  struct Case {
    const char* what;
    size_t at;  // chunk start
    void (*change)(std::string&, size_t);
  };
  const Case cases[] = {
      {"one byte", 2 * chunk, [](std::string& s, size_t at) { s[at + 5000] ^= 1; }},
      {"two 64-byte runs swapped", chunk,
       [](std::string& s, size_t at) {
         std::swap_ranges(s.begin() + at + 640, s.begin() + at + 704, s.begin() + at + 4096);
       }},
      {"two words of one run swapped", 2 * chunk,
       [](std::string& s, size_t at) {
         std::swap_ranges(s.begin() + at + 64, s.begin() + at + 72, s.begin() + at + 80);
       }},
      {"a byte past the last whole run", last, [](std::string& s, size_t at) { s[at + 70] ^= 0x20; }},
      {"a word of the short last chunk", last, [](std::string& s, size_t at) { s[at + 3] ^= 0x40; }},
      {"a byte at the start of the first chunk", 0, [](std::string& s, size_t at) { s[at + 40] ^= 1; }},
      {"a byte at the end of the first chunk", 0, [](std::string& s, size_t at) { s[at + 16000] ^= 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string changed = original;
    c.change(changed, c.at);
    ASSERT_NE(original, changed);
    const std::string path = dir_ / "f";
    write_file(path, original);
    BufferRec* b = load(path);
    ASSERT_NE(nullptr, b);
    int32_t rc = -1;
    EXPECT_TRUE(original == joined_lines(readable_lines(ts(), b, &rc)));  // every chunk read whole: all have sums
    EXPECT_EQ(0, rc);
    const size_t len = std::min(chunk, original.size() - c.at);
    const auto bytes = [](const std::string& s, size_t at) { return reinterpret_cast<const uint8_t*>(s.data() + at); };
    EXPECT_EQ(0, store_source_verify(ts(), b, bytes(original, c.at), static_cast<int64_t>(len),
                                     static_cast<int64_t>(c.at), false));
    EXPECT_EQ(ERR_READING_FILE, store_source_verify(ts(), b, bytes(changed, c.at), static_cast<int64_t>(len),
                                                    static_cast<int64_t>(c.at), false));
    store_close_buffer(ts(), b);
    buf_free(ts(), b);
  }
}

}  // namespace
