// Fuzz target: help index files (lines of "(pattern,command)") as the
// external help reads them: the files found along BOOKSHELF and joined, and
// keywords looked up in them. A lookup must not depend on how lines end or
// on the keyword's case, must answer a command taken from one line of the
// index, and must answer the same for an index that only has more lines
// after the first match. The index lies in a block of exactly its length,
// so a read past the end shows under the address sanitizer.
//
// Input: up to four parts separated by NUL bytes: three index files, then
// keywords (one a line). The first byte of the first file also chooses the
// list of file names asked for.
#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/messages.h"
#include "fuzz/private_dir.h"
#include "services/help_ext.h"

namespace {

// BOOKSHELF: one private directory, removed at exit.
const std::string& shelf() {
  static const std::string dir = [] {
    std::string d = fuzz_private_dir("zvx-fuzz-index");
    setenv("BOOKSHELF", d.c_str(), 1);
    return d;
  }();
  return dir;
}

struct Answer {
  int32_t rc = 0;
  std::string command;
  bool operator==(const Answer&) const = default;
};

// The lookup over a copy of the text in a block of its exact size.
Answer lookup(std::string_view text, std::string_view keyword) {
  std::unique_ptr<char[]> block(new char[text.size() ? text.size() : 1]);
  if (!text.empty()) std::memcpy(block.get(), text.data(), text.size());
  Answer a;
  a.rc = help_index_lookup(std::string_view(block.get(), text.size()), keyword, &a.command);
  if (a.rc != 0) a.command.clear();
  return a;
}

// Every line end ("\r\n", "\r", "\n") as a line feed: the same lines.
std::string line_feeds(std::string_view t) {
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\r') {
      out += '\n';
      if (i + 1 < t.size() && t[i + 1] == '\n') ++i;
    } else {
      out += t[i];
    }
  }
  return out;
}

std::string with_case(std::string_view s, int (*f)(int)) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(f(static_cast<unsigned char>(c)));
  return out;
}

void check_lookups(std::string_view text, std::string_view more, const std::vector<std::string>& keywords) {
  for (const std::string& k : keywords) {
    const Answer a = lookup(text, k);
    if (a.rc != 0 && a.rc != ERR_STRING_NOT_FOUND) std::abort();
    if (k.empty() && a.rc == 0) std::abort();  // an empty keyword matches nothing
    if (a.rc == 0) {
      // One line's command, up to its ")", at most 1023 bytes.
      if (a.command.size() > 1023 || a.command.find_first_of("\r\n)") != std::string::npos) std::abort();
      if (text.find(a.command) == std::string_view::npos) std::abort();
      // Lines after the first match change nothing.
      if (lookup(std::string(text) + "\n" + std::string(more), k) != a) std::abort();
    }
    if (lookup(line_feeds(text), k) != a) std::abort();
    if (lookup(text, with_case(k, ::toupper)) != a || lookup(text, with_case(k, ::tolower)) != a) std::abort();
  }
}

bool write_file(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 13)) return 0;
  const std::string& dir = shelf();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts = fuzz_split(input, '\0', 4);
  parts.resize(4);

  // Keywords: the lines of the last part, and the patterns of the first
  // entries of the files (with and without their last character).
  std::vector<std::string> keywords;
  for (std::string_view k : fuzz_split(parts[3], '\n', 6)) keywords.emplace_back(k);
  for (int f = 0; f < 3; ++f) {
    int taken = 0;
    for (std::string_view line : fuzz_split(parts[f], '\n', 16)) {
      if (line.empty() || line[0] != '(' || ++taken > 2) continue;
      const std::string_view pattern =
          line.substr(1, line.find(',') == std::string_view::npos ? 0 : line.find(',') - 1);
      keywords.emplace_back(pattern);
      if (!pattern.empty()) keywords.emplace_back(pattern.substr(0, pattern.size() - 1));
    }
  }
  check_lookups(input, parts[1], keywords);

  // The files along BOOKSHELF, asked for in an order the input chooses;
  // one name may be missing.
  const char* names[] = {"a.ndx", "b.ndx", "c.ndx"};
  for (int f = 0; f < 3; ++f)
    if (!write_file(dir + "/" + names[f], parts[f])) return 0;
  const uint8_t choice = size > 0 ? data[0] : 0;
  std::string list, expected;
  bool missing = false;
  for (int i = 0, n = 1 + choice % 3; i < n; ++i) {
    const int f = (choice / 3 + i) % 3;
    if (!list.empty()) list += '+';
    if (i == 1 && (choice & 0x80)) {
      list += "missing.ndx+";
      missing = true;
    }
    list += names[f];
    std::string_view t = parts[f];
    if (!t.empty() && t.back() == '\x1a') t.remove_suffix(1);
    if (!t.empty()) expected += std::string(t) + "\n";
  }
  std::string text;
  const int32_t rc = help_load_indexes(list, &text);
  if (missing) {
    if (rc != ERR_FILE_NOT_FOUND) std::abort();
    return 0;
  }
  if (rc != 0 || text != expected) std::abort();
  check_lookups(text, parts[3], keywords);
  return 0;
}
