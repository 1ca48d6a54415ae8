// The print layer's own printer: PostScript to a file the user names, or to
// a spooler that must take it. The spooler here is a script of the test's
// own put first on PATH.
#include "services/print_ps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "macro/interpreter.h"
#include "services/services_state.h"
#include "tests/file_text.h"
#include "tests/services/services_state_scope.h"
#include "tests/temp_dir.h"
#include "text/text_state.h"

namespace {

size_t count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

struct PsLines {
  std::vector<std::string> lines;
  size_t at = 0;
};

int32_t next_ps_line(void* u, std::string& line) {
  auto& s = *static_cast<PsLines*>(u);
  if (s.at == s.lines.size()) return 1;
  line = s.lines[s.at++];
  return 0;
}

class PrintPsTest : public ::testing::Test {
 protected:
  // The installed interpreter, whose text record the printer works on.
  Interp& in = interp_current();
  void SetUp() override {
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", bin_.path().c_str(), 1);  // only the test's own spooler, when it writes one
    ::setenv("PAPERSIZE", "a4", 1);
    print_set_device(servicestest::installed(), nullptr);
    print_ps_choose(servicestest::installed(), in.text.base, "");
  }
  void TearDown() override {
    print_ps_choose(servicestest::installed(), in.text.base, "");
    ::setenv("PATH", saved_path_.c_str(), 1);
    ::unsetenv("PAPERSIZE");
  }
  int32_t print(int n) {
    src_ = PsLines{};
    for (int i = 1; i <= n; ++i) src_.lines.push_back("line " + std::to_string(i) + " (x)");
    PrintPageJob job;
    job.document = "doc";
    job.name = "f.txt";
    job.frames.header = {"%F", "", ""};
    job.frames.footer = {"", "", "p%P"};
    job.source = next_ps_line;
    job.source_user = &src_;
    return print_page_run(servicestest::installed(), job);
  }
  // A spooler that keeps its last argument's file as `kept` and exits with
  // `status`.
  void spooler(int status) {
    const std::string lpr = bin_ / "lpr";
    std::ofstream(lpr) << "#!/bin/sh\nfor a; do last=$a; done\necho \"$@\" > '" << (dir_ / "args")
                       << "'\n/bin/cp \"$last\" '" << (dir_ / "kept") << "'\nexit " << status << "\n";
    ::chmod(lpr.c_str(), 0755);
  }
  zvxtest::TempDir dir_{"zvx-printps"}, bin_{"zvx-printps-bin"};
  std::string saved_path_;
  PsLines src_;
};

TEST_F(PrintPsTest, WithoutAFileOrASpoolerThereIsNoPrinter) { EXPECT_EQ(-2092, print(3)); }

// 150 lines of 12 points on A4 with half-inch margins and a footer take
// three pages; each page has its header, its footer with its number, and
// the lines in order.
TEST_F(PrintPsTest, AChosenFileGetsTheDocumentPageByPage) {
  const std::string out = dir_ / "out.ps";
  EXPECT_EQ(out, print_ps_choose(servicestest::installed(), in.text.base, out));
  ASSERT_EQ(0, print(150));
  const std::string ps = slurp(out);
  ASSERT_EQ(ps.rfind("%!PS-Adobe-3.0\n", 0), 0u) << ps.substr(0, 200);
  EXPECT_NE(ps.find("%%Pages: 3\n"), std::string::npos);
  EXPECT_EQ(3u, count(ps, "showpage"));
  EXPECT_EQ(3u, count(ps, "(f.txt) show"));
  for (const char* p : {"(p1) show", "(p2) show", "(p3) show"}) EXPECT_EQ(1u, count(ps, p)) << p;
  EXPECT_NE(ps.find("(line 150 \\(x\\)) show"), std::string::npos) << "parentheses escaped";
  EXPECT_LT(ps.find("(line 1 \\(x\\))"), ps.find("(line 2 \\(x\\))"));
  EXPECT_LT(ps.find("(p1) show"), ps.find("%%Page: 2 2"));
}

TEST_F(PrintPsTest, AFileThatCannotBeWrittenFailsTheJob) {
  print_ps_choose(servicestest::installed(), in.text.base, dir_ / "no-such-dir/out.ps");
  EXPECT_EQ(-2093, print(3));
}

// The spooler gets the document as a file with the queue chosen; one that
// refuses it fails the job.
TEST_F(PrintPsTest, TheSpoolerTakesTheDocumentOrTheJobFails) {
  spooler(0);
  EXPECT_EQ("office", print_ps_choose(servicestest::installed(), in.text.base, "office"));
  ASSERT_EQ(0, print(5));
  EXPECT_EQ(slurp(dir_ / "kept").rfind("%!PS-Adobe-3.0\n", 0), 0u);
  EXPECT_EQ(slurp(dir_ / "args").rfind("-P office ", 0), 0u) << slurp(dir_ / "args");
  print_ps_choose(servicestest::installed(), in.text.base, "");
  ASSERT_EQ(0, print(5));
  // No "-P" argument; the spooled file's random name may hold those letters.
  const std::string args = " " + slurp(dir_ / "args");
  EXPECT_EQ(args.find(" -P "), std::string::npos) << "the default queue: " << args;
  spooler(1);
  EXPECT_EQ(-2093, print(5));
}

}  // namespace
