// The tag parser through a fake editor: snippets and their tag lines,
// searches that move the cursor, the Java configuration, and real sources
// nobody here wrote.
#include "services/tag_parse.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/file_text.h"
#include "tests/services/services_state_scope.h"
#include "tests/services/tag_fake_api.h"

namespace {

using tagfake::ed;
using V = std::vector<std::string>;

// A fresh fixture per test: SetUp calls tagfake::reset, which replaces the static fake editor,
// puts a new parser into the installed services record and binds the fake API to it. services_ is
// a member, so it is constructed before SetUp runs.
class TagParseTest : public ::testing::Test {
 protected:
  void SetUp() override { tagfake::reset(); }
  servicestest::FreshServicesState services_;
};

// The expected tags are in the order the parser inserts them, and vector equality checks that
// order. Each tag has the form name(kind) or name(Class:kind).
struct Snippet {
  const char* source;
  V tags;
};

// Each case runs through tagfake::list as C in window 0. A nonzero return code is added as an "rc
// N" line, so a failing parse also fails the comparison.
TEST_F(TagParseTest, CSnippetsListTheirTags) {
  const Snippet cases[] = {
      {"int main(int argc) { return 0; }", {"main(proc)"}},
      {"int main(int argc);", {"main(proto)"}},
      {"static int counter = 0;", {"counter(gvar)"}},
      {"int a, b;", {"a(gvar)", "b(gvar)"}},
      {"typedef struct node { int v; } NODE;", {"NODE(typedef)", "node(struct)"}},
      {"struct point;", {"point(struct)"}},
      {"enum color { RED, GREEN = 2 };", {"color(enum)", "RED(enumc)", "GREEN(enumc)"}},
      {"class K { public: void f(); int g() { return 1; } int m; };", {"K(class)", "f(K:proto)", "g(K:proc)"}},
      {"void K::f() { }", {"f(K:proc)"}},
      {"K::~K() { }", {"~K(K:proc)"}},
      {"#define X 1\n", {"X(define)"}},
      {"#define LONG(a) \\\n  ((a) + \\\n   1)\nint after;\n", {"LONG(define)", "after(gvar)"}},
      {"int (*fp)(int);", {"fp(gvar)"}},
      // Beyond the snippets: typedefs, unions, K&R bodies, extern "C".
      {"typedef unsigned long XID;", {"XID(typedef)"}},
      {"typedef int (*handler)(int);", {"handler(typedef)"}},
      {"typedef int func(int);", {"func(typedef)"}},
      {"union u { int i; float f; } uv;", {"uv(gvar)", "u(union)"}},
      {"typedef enum { A, B, } E;", {"A(enumc)", "B(enumc)", "E(typedef)"}},
      {"int f(a, b) int a; char b; { return a; }\nint g;", {"f(proc)", "g(gvar)"}},
      {"extern \"C\" {\nint f(void);\n}\n", {"f(proto)"}},
      {"struct s *make(void);", {"make(proto)"}},
      {"char *names[] = { \"a\", \"b\" }, *last;", {"names(gvar)", "last(gvar)"}},
      {"#include <stdio.h>\n#if X \\\n  && Y\nint n;\n#endif\n", {"n(gvar)"}},
      {"/* int hidden; */ // int gone;\nint seen;", {"seen(gvar)"}},
      {"std::string s;", {"s(gvar)"}},
      {"class K { K(int); ~K(); enum E { X }; struct in { int a; }; int h(); };",
       {"K(class)", "K(K:proto)", "~K(K:proto)", "E(K:enum)", "X(K:enumc)", "h(K:proto)"}},
      {"int f() {\n  if (x) {\n}\nint g() { }\n", {"f(proc)", "g(proc)"}},
  };
  // The parser is not reset between these cases. Only the inserted lines are cleared by list, so
  // each result holds just that snippet's tags.
  for (const auto& c : cases) EXPECT_EQ(c.tags, tagfake::list(c.source)) << c.source;
}

// The second argument true makes list call zxjava_list_tags instead of zxc_list_tags.
TEST_F(TagParseTest, JavaListsClassesAndMethodsButNotPackages) {
  const Snippet cases[] = {
      {"class A { public void run() { } }", {"A(class)", "run(A:proc)"}},
      {"package a.b;\nimport java.util.*;\npublic class B {\n  public final int n = 1;\n  void go(int x) { }\n}\n",
       {"B(class)", "go(B:proc)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.tags, tagfake::list(c.source, true)) << c.source;
  // The Java words are plain identifiers again for C afterwards.
  EXPECT_EQ((V{"public(gvar)"}), tagfake::list("int public;"));
  // Java treats "public" as a word of its own, so nothing is listed and the return code is 0
  // (otherwise an "rc" line would appear).
  EXPECT_EQ((V{}), tagfake::list("int public;", true));
}

// Generic types, array types, annotations, throws clauses, interfaces and
// nested classes: the methods around them are still listed.
TEST_F(TagParseTest, JavaGenericsArraysAndNestedClassesKeepTheirMethods) {
  // Each case here starts from a new editor and parser (see the loop below), so a misparsed case
  // cannot change the next one.
  const Snippet cases[] = {
      {"class L<E> { public E get(int i) { return null; } }", {"L(class)", "get(L:proc)"}},
      {"class L { public Map<String, List<Integer>> index() { return null; } int n() { return 0; } }",
       {"L(class)", "index(L:proc)", "n(L:proc)"}},
      {"class L { public <K, V> Map<K, V> zip(K[] k, V[] v) { return null; } }", {"L(class)", "zip(L:proc)"}},
      {"class L { Map<String, Integer> m = new HashMap<>(); void f() { } }", {"L(class)", "f(L:proc)"}},
      {"class L { public Object[] toArray() { return null; } int[][] grid() { return null; } }",
       {"L(class)", "toArray(L:proc)", "grid(L:proc)"}},
      {"class L { List<String>[] buckets() { return null; } String a[] = {}; void g() { } }",
       {"L(class)", "buckets(L:proc)", "g(L:proc)"}},
      {"class L {\n  @Override\n  public int hashCode() { return 1; }\n  @SuppressWarnings(\"unchecked\")\n  void "
       "f() { }\n}\n",
       {"L(class)", "hashCode(L:proc)", "f(L:proc)"}},
      {"abstract class L { abstract void f() throws IOException, X; void g() throws X { } }",
       {"L(class)", "f(L:proto)", "g(L:proc)"}},
      {"class Outer {\n  void a() { }\n  private static class Node<E> {\n    E item;\n    Node(E e) { item = e; }\n  "
       "}\n  void b() { }\n  class Itr implements Iterator<E> { public boolean hasNext() { return false; } }\n  void "
       "c() { }\n}\n",
       {"Outer(class)", "a(Outer:proc)", "Node(class)", "Node(Node:proc)", "b(Outer:proc)", "Itr(class)",
        "hasNext(Itr:proc)", "c(Outer:proc)"}},
      {"public interface Q<E> extends C<E> {\n  boolean offer(E e);\n  E[] drain();\n}\n",
       {"Q(class)", "offer(Q:proto)", "drain(Q:proto)"}},
      // A nested enum needs no ";" after it; an enum's own members are its.
      {"class Demo {\n  enum Kind { A, B }\n  public String toString() { return \"d\"; }\n}\n",
       {"Demo(class)", "Kind(Demo:enum)", "A(Demo:enumc)", "B(Demo:enumc)", "toString(Demo:proc)"}},
      {"enum Op {\n  PLUS(\"+\") { int apply(int a) { return a; } }, MINUS(\"-\");\n  private final String s;\n"
       "  Op(String s) { this.s = s; }\n  String symbol() { return s; }\n}\nclass After { void f() { } }\n",
       {"Op(enum)", "PLUS(enumc)", "MINUS(enumc)", "Op(Op:proc)", "symbol(Op:proc)", "After(class)", "f(After:proc)"}},
  };
  // reset replaces the parser as well as the editor, unlike the loop in the C snippet test.
  for (const auto& c : cases) {
    tagfake::reset();
    EXPECT_EQ(c.tags, tagfake::list(c.source, true)) << c.source;
  }
  // C keeps its own reading of "<" and of a name before "[".
  EXPECT_EQ((V{"a(gvar)", "b(gvar)"}), tagfake::list("int a[3], b;"));
}

// The window number passed in is the one the lines are inserted through, and each line there
// begins with a blank. The file listing test shows a different case: a path sends the lines to
// window 0 unindented.
TEST_F(TagParseTest, AnOutputWindowGetsIndentedLinesThroughIt) {
  tagfake::list("int x;\nint y;\n", false, 7);
  ASSERT_EQ(2u, ed().inserted.size());
  EXPECT_EQ(7, ed().inserted[0].first);
  EXPECT_EQ(" x(gvar)", ed().inserted[0].second);
  EXPECT_EQ(" y(gvar)", ed().inserted[1].second);
}

// This insert_line also puts each line at the start of the buffer text. If lines were inserted
// while the source was still being read, the reader would then see the shifted text and the lines
// would differ.
TEST_F(TagParseTest, LinesAreInsertedOnlyAfterTheSourceWasRead) {
  // Inserting while reading would move the text under the reader.
  ed().text = "int a;\nint b;\n";
  // The three argument handles are 0.
  ed().args = {0, 0, 0};
  auto a = tagfake::api();
  a.insert_line = [](int32_t, const char* t, int32_t n) {
    ed().inserted.emplace_back(0, std::string(t, static_cast<size_t>(n)));
    ed().text.insert(0, std::string(t, static_cast<size_t>(n)) + "\n");
    return 0;
  };
  // Rebinding replaces the API bound in SetUp with the one above.
  tag_api_bind(servicestest::installed(), a);
  // At most 3 bytes per get_text call, so reading "int a;\nint b;\n" (14 bytes) takes at least
  // five reads, giving several chances to interleave with inserts.
  ed().read_chunk = 3;
  EXPECT_EQ(0, zxc_list_tags(0, "", ""));
  // Exactly two lines, the first being a(gvar), means the reader saw the original text throughout.
  EXPECT_EQ((V{"a(gvar)"}), V{ed().inserted[0].second});
  EXPECT_EQ(2u, ed().inserted.size());
}

// Arguments 1 to 3 are the handles 100, 101 and 102, and variable 100 holds the value searched
// for. A proc match is reached by a "seek <offset>" prompt and the variable is rewritten with the
// full tag found.
TEST_F(TagParseTest, SearchSeeksToAProcAndGoesToTheLineOfOthers) {
  const std::string src = "int x;\n\nvoid K::f() { }\nenum c { RED };\nint f() { }\n";
  ed().text = src;
  ed().vars[100] = "f(K:proc)";
  ed().args = {100, 101, 102};
  ASSERT_EQ(0, c_proc_search(100, 1, 102));
  ASSERT_EQ(1u, ed().prompts.size());
  // The offset of "void K::f" is 7 ("int x;\n") plus 1 (the blank line), which is 8.
  EXPECT_EQ("seek " + std::to_string(src.find("void K::f")), ed().prompts[0]);
  EXPECT_EQ("f(K:proc)", ed().vars[100]);

  ed().vars[100] = "RED(enumc)";
  ASSERT_EQ(0, c_proc_search(100, 1, 102));
  EXPECT_EQ(4, ed().props[107]);
  EXPECT_EQ(1, ed().props[109]);
  EXPECT_EQ(1u, ed().prompts.size());

  // A name alone finds each definition in turn, then nothing.
  ed().vars[100] = "f";
  // A bare name matches any kind and class. With 1 as the second argument, the first definition,
  // K::f, is found.
  ASSERT_EQ(0, c_proc_search(100, 1, 102));
  EXPECT_EQ("f(K:proc)", ed().vars[100]);
  // The variable is set back to the bare name because the previous search replaced it with the
  // full tag.
  ed().vars[100] = "f";
  // With 0 the search continues past the last match. It finds the free function at offset 40,
  // after 8 + 16 ("void K::f() { }\n") + 16 ("enum c { RED };\n").
  ASSERT_EQ(0, c_proc_search(100, 0, 102));
  EXPECT_EQ("f(proc)", ed().vars[100]);
  EXPECT_EQ("seek " + std::to_string(src.find("int f()")), ed().prompts.back());
  // Continuing again finds nothing: the code is -3022 and the variable keeps the last tag.
  EXPECT_EQ(-3022, c_proc_search(100, 0, 102));
  EXPECT_EQ("f(proc)", ed().vars[100]);
}

// Case by case: an unclosed "(" is -3022, an absent name is -3022 and a kind that differs is
// -3022. A value with no name, or an empty one, returns 0.
TEST_F(TagParseTest, SearchValuesThatCannotMatch) {
  ed().text = "int f() { }\n";
  ed().args = {100, 101, 102};
  struct Case {
    const char* value;
    int32_t rc;
  } cases[] = {{"f(proc", -3022}, {"g", -3022}, {"f(gvar)", -3022}, {"(proc)", 0}, {"", 0}};
  for (const auto& c : cases) {
    ed().vars[100] = c.value;
    ed().reads = 0;
    EXPECT_EQ(c.rc, c_proc_search(100, 1, 102)) << c.value;
  }
  // A long class and type survives whole in the result, so the same value
  // finds the next match.
  const std::string cls(60, 'C');
  ed().text = "void " + cls + "::f() { }\nvoid " + cls + "::f() { }\n";
  ed().vars[100] = "f(" + cls + ":proc)";
  ASSERT_EQ(0, c_proc_search(100, 1, 102));
  EXPECT_EQ("f(" + cls + ":proc)", ed().vars[100]);
  EXPECT_EQ(0, c_proc_search(100, 0, 102));
}

// A fourth argument handle holds a start offset, 12, where "int b" begins. Property 107 is preset
// to 2, that offset's line.
TEST_F(TagParseTest, AStartOffsetCountsLinesAndOffsetsOfTheWholeBuffer) {
  const std::string src = "int a() { }\nint b() { }\nint c() { }\n";
  ed().text = src;
  ed().vars[100] = "c";
  ed().vars[103] = std::to_string(src.find("int b"));
  ed().props[107] = 2;
  ed().args = {100, 101, 102, 103};
  ASSERT_EQ(0, c_proc_search(100, 1, 102));
  // The seek is to 24, the offset of "int c" in the whole buffer, not 12 bytes on from the start
  // point.
  EXPECT_EQ("seek " + std::to_string(src.find("int c")), ed().prompts.back());
  ed().vars[100] = "a";
  // "a" lies before the start offset, so it is not found.
  EXPECT_EQ(-3022, c_proc_search(100, 1, 102));
}

// mkdtemp replaces the XXXXXX in the template in place and returns it, or null on failure.
TEST_F(TagParseTest, ListingAFileAndAMissingOne) {
  char tmpl[] = "/tmp/zvx-tag-XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  ASSERT_NE(nullptr, dir);
  const std::string path = std::string(dir) + "/a.c";
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is parsed.
  std::ofstream(path) << "int from_file(void) { }\n";
  ed().args = {0, 0, 0};
  // With a path, the text is read from the file through file_open and file_read, not from the
  // buffer.
  EXPECT_EQ(0, zxc_list_tags(5, path.c_str(), ""));
  ASSERT_EQ(1u, ed().inserted.size());
  EXPECT_EQ(0, ed().inserted[0].first);  // a file's tags go to the current window
  EXPECT_EQ("from_file(proc)", ed().inserted[0].second);
  // file_open turns a failed open into -2, and zxc_list_tags returns that code unchanged.
  EXPECT_EQ(-2, zxc_list_tags(0, (std::string(dir) + "/none.c").c_str(), ""));
  ::unlink(path.c_str());
  ::rmdir(dir);
}

// The name must end in exactly "cparse.dll", in any case and after any directory. Entry-point
// names are looked up without regard to case, but "-" does not stand for "_".
TEST_F(TagParseTest, TheLibraryAnswersToItsNamesOnly) {
  EXPECT_TRUE(tag_library_names("cparse.dll"));
  EXPECT_TRUE(tag_library_names("/some/dir/CParse.DLL"));
  EXPECT_FALSE(tag_library_names("cparse"));
  EXPECT_FALSE(tag_library_names("cparse.dll.bak"));
  EXPECT_EQ(TagEntryKind::Search, tag_library_proc("C_PROC_SEARCH").kind);
  EXPECT_EQ(&java_proc_search, tag_library_proc("java_proc_search").search);
  EXPECT_EQ(&zxjava_list_tags, tag_library_proc("ZXJava_List_Tags").list);
  EXPECT_EQ(TagEntryKind::Unknown, tag_library_proc("c-proc-search").kind);
  // The four prototypes go out through export_fn in this order, and the fake records each one in
  // exported.
  ASSERT_EQ(0, tag_register_prototypes(servicestest::installed()));
  EXPECT_EQ((V{"int c_proc_search(ZXHREFVAR,int,ZXHVAR)", "int zxc_list_tags(int,ZXPSZ,ZXPSZ)",
               "int java_proc_search(ZXHREFVAR,int,ZXHVAR)", "int zxjava_list_tags(int,ZXPSZ,ZXPSZ)"}),
            ed().exported);
}

// Every line a real source gives has the tag form.
void expect_tag_lines(const std::string& path, const V& lines) {
  // A name begins with "~", a letter, "_" or "$" and contains no parentheses. An optional "Class:"
  // and one of the listed kinds follow in parentheses. The regex is static, so it is built once.
  static const std::regex form(
      R"(^[~A-Za-z_$][^()]*\(([A-Za-z_$][A-Za-z_$0-9]*:)?(define|enum|enumc|class|proto|proc|gvar|struct|typedef|union)\)$)");
  for (const auto& l : lines) EXPECT_TRUE(std::regex_match(l, form)) << path << ": " << l;
}

// Files that do not exist are skipped. The test is skipped only when none of them exists, after
// the files that were present have been checked.
TEST_F(TagParseTest, RealHeadersAndExamplesParseToTagLines) {
  std::vector<std::string> files = {"/usr/include/X11/Xlib.h", "/usr/include/zlib.h", "/usr/include/stdio.h"};
  if (DIR* d = ::opendir("/usr/share/doc/zlib1g-dev/examples")) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      // Requiring more than two characters leaves out the "." and ".." entries and a name that is
      // only ".c".
      if (n.size() > 2 && n.substr(n.size() - 2) == ".c") files.push_back("/usr/share/doc/zlib1g-dev/examples/" + n);
    }
    ::closedir(d);
  }
  int parsed = 0;
  for (const auto& f : files) {
    struct stat st {};
    if (::stat(f.c_str(), &st) != 0) continue;
    ++parsed;
    // A nonzero return code shows up as an "rc N" line, which fails the tag form check.
    const V lines = tagfake::list(slurp(f));
    EXPECT_FALSE(lines.empty()) << f;
    expect_tag_lines(f, lines);
  }
  if (parsed == 0) GTEST_SKIP() << "no system headers installed";
  // Known definitions in Xlib.h.
  struct stat st {};
  // Each wanted tag must appear somewhere in the list. Order and the other lines do not matter.
  if (::stat("/usr/include/X11/Xlib.h", &st) == 0) {
    const V lines = tagfake::list(slurp("/usr/include/X11/Xlib.h"));
    for (const char* want :
         {"Display(typedef)", "XEvent(typedef)", "_XDisplay(struct)", "ConnectionNumber(define)", "XKeyEvent(typedef)"})
      EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), want)) << want;
  }
  // zpipe.c defines def, inf and main.
  if (::stat("/usr/share/doc/zlib1g-dev/examples/zpipe.c", &st) == 0) {
    const V lines = tagfake::list(slurp("/usr/share/doc/zlib1g-dev/examples/zpipe.c"));
    for (const char* want : {"def(proc)", "inf(proc)", "zerr(proc)", "main(proc)", "CHUNK(define)"})
      EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), want)) << want;
  }
}

// Debian's own headers put macro-like attributes between a prototype's
// parameters and its ";" (__THROW, __nonnull ((1)), _X_SENTINEL(0)): they
// are passed over, so the prototypes after them are listed too.
TEST_F(TagParseTest, SystemHeadersListTheirFunctionsPastTheirAttributes) {
  // Each header is listed as the current buffer, and each wanted prototype must be among its tag
  // lines.
  struct Header {
    const char* path;
    std::vector<const char*> wanted;
  } headers[] = {
      {"/usr/include/stdio.h",
       {"remove(proto)", "rename(proto)", "fclose(proto)", "fflush(proto)", "fopen(proto)", "fprintf(proto)",
        "printf(proto)", "snprintf(proto)", "fgetc(proto)", "fgets(proto)", "fputs(proto)", "puts(proto)",
        "fread(proto)", "fwrite(proto)", "fseek(proto)", "ftell(proto)", "perror(proto)", "fileno(proto)",
        "funlockfile(proto)"}},
      {"/usr/include/string.h",
       {"memcpy(proto)", "memmove(proto)", "memset(proto)", "memcmp(proto)", "strcpy(proto)", "strncpy(proto)",
        "strcat(proto)", "strcmp(proto)", "strchr(proto)", "strrchr(proto)", "strstr(proto)", "strtok(proto)",
        "strlen(proto)", "strerror(proto)"}},
      {"/usr/include/stdlib.h",
       {"atoi(proto)", "strtol(proto)", "malloc(proto)", "calloc(proto)", "realloc(proto)", "free(proto)",
        "abort(proto)", "atexit(proto)", "exit(proto)", "getenv(proto)", "system(proto)", "qsort(proto)",
        "abs(proto)"}},
      {"/usr/include/X11/Xlib.h",
       {"XOpenDisplay(proto)", "XCloseDisplay(proto)", "XCreateWindow(proto)", "XMapWindow(proto)", "XNextEvent(proto)",
        "XFlush(proto)", "XCreateIC(proto)", "XVaCreateNestedList(proto)", "XSetAuthorization(proto)",
        "XGetEventData(proto)", "XFreeEventData(proto)"}},
  };
  // As in the test above, absent headers are skipped, and the test is skipped only when none was
  // read.
  int parsed = 0;
  for (const Header& h : headers) {
    struct stat st {};
    if (::stat(h.path, &st) != 0) continue;
    ++parsed;
    const V lines = tagfake::list(slurp(h.path));
    for (const char* want : h.wanted)
      EXPECT_TRUE(std::find(lines.begin(), lines.end(), want) != lines.end()) << h.path << ": " << want;
  }
  if (parsed == 0) GTEST_SKIP() << "no system headers installed";
}

// Attributes, and what stays: old-style parameter declarations, a pointer
// to a function, a body after an attribute.
TEST_F(TagParseTest, AttributesAfterTheParametersArePassedOver) {
  // The attribute words after the parameter list do not hide the declaration that follows. A body
  // after them still makes a proc, and K&R parameter declarations still lead to the body.
  const Snippet cases[] = {
      {"extern int f (int) __THROW;\nint g;", {"f(proto)", "g(gvar)"}},
      {"extern int f (int) __THROW __nonnull ((1)) __wur;\nint g (void);", {"f(proto)", "g(proto)"}},
      {"extern int f (const char *, ...) _X_SENTINEL(0);\nextern int h (void);", {"f(proto)", "h(proto)"}},
      {"int f (void) __attribute__ ((noreturn)) { return 0; }\nint g;", {"f(proc)", "g(gvar)"}},
      {"int f (int a) WINAPI, g (void);", {"f(proto)", "g(proto)"}},
      {"int f(fp) FILE *fp; { return 0; }\nint g;", {"f(proc)", "g(gvar)"}},
      {"int f(a) int a; { return a; }\nint g;", {"f(proc)", "g(gvar)"}},
  };
  // A new parser for each case, so a case that leaves the parser in an odd state cannot affect the
  // next.
  for (const auto& c : cases) {
    tagfake::reset();
    EXPECT_EQ(c.tags, tagfake::list(c.source)) << c.source;
  }
}

}  // namespace
