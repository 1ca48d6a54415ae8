// The help ini file (font translations, the scale, reloading), the
// automatic scale, keyword and topic lookups, properties and listings, and
// the nine built-ins run as byte code on help-control objects.
#include <gtest/gtest.h>

#include "forms/forms_state.h"
#include "forms/objects.h"
#include "macro/interpreter.h"
#include "services/help_view_host.h"
#include "services/opcode_bind.h"
#include "tests/macro/text_bi_fixture.h"
#include "tests/services/help_view_fixture.h"
#include "tests/services/services_state_scope.h"
#include "tests/special_files.h"
#include "text/cursor.h"

namespace {

using helptest::HelpViewTest;

class HelpIni : public HelpViewTest {
 protected:
  // x of the run "Key" after a paragraph format with a left indent of 720.
  int32_t indented_x() {
    // Paragraph format 1 has a left indent of 720 twips. At scale 1 and 15 twips per pixel that is
    // 6 + 48 = 54. Any scale multiplies the 720 by scale_num / scale_den before the pixel
    // division, so this x shows the scale in force.
    layout_raw("\001p1 Key");
    return view_.lines[0].runs[0].x;
  }
  void ini(const std::string& text) {
    spelltest::write_file(dir_ / "help.ini", text);
    // The command reports 0 even when the file's scale values are refused, as in the zero cases
    // below.
    EXPECT_EQ(0, help_command(view_, "inifile", dir_ / "help.ini"));
  }
};

TEST_F(HelpIni, TranslationsRewriteFaceAndSize) {
  load("@topic T\nx\n");
  // Spaces around fields are trimmed. "Scale Mul=1" makes the scale fixed, so the automatic scale
  // from "Help Default" is not computed here.
  help_apply_ini(view_,
                 "[help font translations]\n"
                 "Help Default , Helvetica , 0 = Times , 0\n"
                 "Mono,Courier,90=Fixed,120\n"
                 "Big,Courier,0=Lucida,200\n"
                 "[help options]\nScale Mul=1\n");
  struct Case {
    const char* face;
    int32_t size;
    const char* new_face;
    int32_t new_size;
  };
  // Faces match without case; "helvetica" finds the Helvetica record. For COURIER at 100 there is
  // no record of size 100, so the size-0 record (Lucida, 200) applies. An unmatched face keeps
  // both face and size.
  const Case cases[] = {
      {"helvetica", 100, "Times", 100},  // size 0 with new size 0: the size stays
      {"Courier", 90, "Fixed", 120},     // an exact size
      {"COURIER", 100, "Lucida", 200},   // no exact size: the record of size 0 after it
      {"Palatino", 100, "Palatino", 100},
  };
  for (const Case& c : cases) {
    std::string face = c.face;
    int32_t size = c.size;
    help_translate_font(view_, &face, &size);
    EXPECT_EQ(c.new_face, face) << c.face;
    EXPECT_EQ(c.new_size, size) << c.face;
  }
}

TEST_F(HelpIni, ScaleOptionsApplyAndZeroIsRefused) {
  load("@topic T\nx\n");
  EXPECT_EQ(6 + 720 / 15, indented_x());
  // A multiplier of 2 doubles the indent: 1440 / 15 = 96, plus the margin 6, gives 102.
  ini("[help options]\nScale Mul=2\nScale Div=1\n");
  EXPECT_EQ(6 + 1440 / 15, indented_x());
  // A divisor of 0 would divide by zero: the scale there was stays.
  ini("[help options]\nscale mul=3\nScale Div=0\n");
  // The whole scale is refused, so the multiplier 3 given with the zero divisor is not taken
  // either.
  EXPECT_EQ(2, view_.scale_num);
  EXPECT_EQ(1, view_.scale_den);
  EXPECT_EQ(6 + 1440 / 15, indented_x());
  // A zero multiplier is also refused; the 2/1 scale still gives 102.
  ini("[help options]\nScale Mul=0\n");
  EXPECT_EQ(6 + 1440 / 15, indented_x());
  ini("[help options]\nScale Mul=1\nScale Div=2\n");
  // 720 × 1/2 = 360 twips, 24 pixels, plus 6 gives 30.
  EXPECT_EQ(6 + 360 / 15, indented_x());
}

TEST_F(HelpIni, ReloadingReplacesTheTranslationsAndTakesEffect) {
  load("@topic T\nhello\n");
  ASSERT_EQ(0, help_show_topic(view_, 0, 0));
  // The translation matches on the face field, Helvetica, so the shown topic's font reopens as
  // Times.
  ini("[help font translations]\nA,Helvetica,0=Times,0\n[help options]\nScale Mul=1\n");
  ASSERT_FALSE(canvas_.opened.empty());
  EXPECT_EQ("Times", canvas_.opened.back().face);
  ini("[help font translations]\nA,Helvetica,0=Courier,140\n[help options]\nScale Mul=1\n");
  // Reading the file again replaced the first translation rather than adding a second one.
  EXPECT_EQ(1u, view_.translations.size());
  EXPECT_EQ("Courier", canvas_.opened.back().face);
  EXPECT_EQ(140, canvas_.opened.back().size);
  // The shown topic was laid out in the new font: 14 pt is 20 pixels high.
  EXPECT_EQ(20, view_.lines[0].height);
  // "fontstyle" changes a translation by name.
  EXPECT_EQ(0, help_command(view_, "fontstyle", "a,Lucida,200"));
  EXPECT_EQ("Lucida", canvas_.opened.back().face);
  EXPECT_EQ(26, view_.lines[0].height);
}

TEST_F(HelpIni, AMissingIniFileChangesNothing) {
  load("@topic T\nx\n");
  help_apply_ini(view_, "[help font translations]\nA,Helvetica,0=Times,0\n");
  // The translations set before the failed read are still the only ones.
  EXPECT_EQ(ERR_FILE_NOT_FOUND, help_load_ini(view_, dir_ / "none.ini"));
  EXPECT_EQ(1u, view_.translations.size());
}

TEST_F(HelpIni, SpecialFilesInPlaceOfTheIniFileChangeNothing) {
  load("@topic T\nx\n");
  help_apply_ini(view_, "[help font translations]\nA,Helvetica,0=Times,0\n");
  struct Case {
    zvxtest::Special kind;
    ErrorCode want;
  };
  // Directories, FIFOs and /dev/zero are refused as access errors; an unreadable file reports a
  // memory error. In every case the existing translations stay as they are.
  const Case cases[] = {
      {zvxtest::Special::Directory, ERR_ACCESS_DENIED},
      {zvxtest::Special::Fifo, ERR_ACCESS_DENIED},
      {zvxtest::Special::DevZero, ERR_ACCESS_DENIED},
      {zvxtest::Special::Garbage, ERR_INSUFFICIENT_MEMORY},
  };
  const std::string path = dir_ / "help.ini";
  for (const Case& c : cases) {
    zvxtest::make_special(path, c.kind);
    zvxtest::Watchdog watch("help_load_ini");
    EXPECT_EQ(c.want, help_load_ini(view_, path));
    EXPECT_EQ(1u, view_.translations.size());
  }
}

TEST_F(HelpIni, AutomaticScaleFromTheReferenceFont) {
  load("@topic T\nx\n");
  // 8-pixel characters at 15 twips: "Applies To" is 1200 twips, the long
  // text 5400; 5400 x 1000 is not above 1200 x 4600, so the scale is 1200/1000.
  help_apply_ini(view_, "[help font translations]\nHelp Default,Helvetica,0=Times,100\n");
  EXPECT_FALSE(view_.scale_fixed);
  EXPECT_EQ(1200, view_.scale_num);
  EXPECT_EQ(1000, view_.scale_den);
  // 720 × 1200 / 1000 = 864 twips; 864 / 15 truncates to 57, so the run sits at 63.
  EXPECT_EQ(6 + 864 / 15, indented_x());
  // A fixed scale is not recomputed.
  help_apply_ini(view_, "[help font translations]\nHelp Default,Helvetica,0=Times,100\n[help options]\nScale Mul=1\n");
  EXPECT_EQ(1, view_.scale_num);
}

// Topic A carries the keyword Intro that @start names, plus "shared" and "Only". Topic B has
// "shared" twice, once capitalised.
const char* kKeywords = R"(@start Intro
@topic A
@keyword Intro
{kw shared}in A
{kw Only}only in A
@topic B
{kw shared}in B
{kw Shared}in B again
)";

TEST_F(HelpIni, KeywordAndTopicLookups) {
  load(kKeywords);
  struct Case {
    const char* keyword;
    const char* topic;  // null: any
    ErrorCode rc;
    const char* shown;
  };
  // Keyword and topic names match without case. A keyword missing from the named topic, an unknown
  // keyword and an unknown topic each give -1 and show nothing.
  const Case cases[] = {
      {"only", nullptr, 0, "A"}, {"ONLY", "b", -1, ""},        {"only", "a", 0, "A"},
      {"shared", "B", 0, "B"},   {"nothing", nullptr, -1, ""}, {"shared", "Z", -1, ""},
  };
  for (const Case& c : cases) {
    // Each case reloads the file, so no topic is shown before the lookup and a failed lookup
    // leaves the topic empty.
    help_view_close(view_);
    ASSERT_EQ(0, help_view_load(ts(), view_, path_));
    const std::string_view t = c.topic ? c.topic : "";
    EXPECT_EQ(c.rc, help_goto_keyword(view_, c.keyword, c.topic ? &t : nullptr)) << c.keyword;
    EXPECT_EQ(c.shown, topic()) << c.keyword;
  }
  // An unknown topic name gives 1, not the -1 of a failed keyword lookup.
  EXPECT_EQ(1, help_goto_topic_name(view_, "nope", 0));
  EXPECT_EQ(0, help_goto_topic_name(view_, "b", 0));
  EXPECT_EQ("B", topic());
  // "contents" shows A, the topic holding the keyword Intro that @start names.
  EXPECT_EQ(0, help_command(view_, "contents", ""));
  EXPECT_EQ("A", topic());
  help_view_close(view_);
  // With no file loaded the keyword lookup still returns 0.
  EXPECT_EQ(0, help_goto_keyword(view_, "only", nullptr));  // no file
}

TEST_F(HelpIni, PropertiesAreEmptyWithoutATopic) {
  load(kKeywords);
  for (const char* name : {"topic", "offset", "selactive", "topicindex", "noftopics", "file", "other"})
    EXPECT_EQ("", help_query(view_, name)) << name;
  ASSERT_EQ(0, help_goto_keyword(view_, "only", nullptr));
  struct Case {
    const char* name;
    std::string text;
  };
  // Property names match without case. An unknown name gives an empty string even with a topic
  // shown.
  const Case cases[] = {
      {"Topic", "A"},     {"offset", std::to_string(view_.topic_position)},
      {"selactive", "0"}, {"TOPICINDEX", "0"},
      {"noftopics", "2"}, {"file", path_},
      {"unknown", ""},
  };
  EXPECT_NE("0", help_query(view_, "offset"));
  for (const Case& c : cases) EXPECT_EQ(c.text, help_query(view_, c.name)) << c.name;
}

TEST_F(HelpIni, ListingsDropOnlyExactRepeats) {
  load(kKeywords);
  std::vector<std::string> got;
  auto collect = [&](std::string_view s) {
    got.emplace_back(s);
    return 0;
  };
  EXPECT_EQ(0, help_list_keywords(view_, collect));
  // Entries are kept together and sorted without case: Intro, Only, shared x2, Shared.
  EXPECT_EQ((std::vector<std::string>{"Intro", "Only", "shared", "Shared"}), got);
  got.clear();
  const std::string_view k = "SHARED";
  EXPECT_EQ(0, help_list_keyword_topics(view_, collect, &k));
  // The keyword matches without case, giving three entries: shared in A, shared in B and Shared in
  // B. Each starts with its topic name and a tab.
  ASSERT_EQ(3u, got.size());
  EXPECT_EQ(0u, got[0].find("A\t"));
  EXPECT_EQ(0u, got[1].find("B\t"));
  // A null keyword gives 1 and lists nothing.
  EXPECT_EQ(1, help_list_keyword_topics(view_, collect, nullptr));
  // A callback's non-zero result stops the listing.
  int calls = 0;
  EXPECT_EQ(7, help_list_keywords(view_, [&](std::string_view) { return ++calls == 2 ? 7 : 0; }));
  EXPECT_EQ(2, calls);
}

// ---- the built-ins ----

class HelpBuiltins : public textbi::TextBiTest {
 protected:
  void SetUp() override {
    TextBiTest::SetUp();
    // The help built-ins run only once the services opcodes are registered on this interpreter's
    // dispatch table.
    ASSERT_TRUE(services_register_opcodes(interp_.dispatch));
    spelltest::write_file(files_ / "tall.xpm", helptest::kTallXpm);
    std::vector<uint8_t> out;
    std::vector<HelpcDiag> diags;
    // The same header and keyword topics as the viewer cases are compiled into k.hlp for the byte
    // code to load.
    ASSERT_TRUE(helpc_compile(std::string(helptest::kHeader) + kKeywords, files_.path(), out, diags));
    hlp_ = files_ / "k.hlp";
    spelltest::write_file(hlp_, std::string(out.begin(), out.end()));
  }
  void TearDown() override {
    // The objects are shut down before the base teardown runs.
    objects_shutdown(forms_of(interp_), ts());
    TextBiTest::TearDown();
  }
  // A help control, made current.
  WindowObject* help_control() {
    // A help control needs a form as its parent. Every built-in acts on the current object, so the
    // control is made current.
    WindowObject* form = window_new_child(forms_of(interp_), ts(), nullptr);
    obj_set_type(form, kObjForm);
    WindowObject* c = window_new_child(forms_of(interp_), ts(), form);
    obj_set_type(c, kObjHelp);
    window_set_current(ts(), c, 0);
    return c;
  }
  // The load result, an error code, ends up in $out.
  std::string load_code() { return "  push_const \"" + hlp_ + "\"\n  helpview_load\n  assign $out\n"; }

  servicestest::FreshServicesState services_;  // no viewers from earlier cases
  zvxtest::TempDir files_{"zvx-helpbi"};
  std::string hlp_;
};

TEST_F(HelpBuiltins, OnAnotherObjectEachRaisesNotAllowed) {
  WindowObject* form = window_new_child(forms_of(interp_), ts(), nullptr);
  obj_set_type(form, kObjForm);
  window_set_current(ts(), form, 0);
  // The number after each built-in matches the count of values pushed before it.
  const char* calls[] = {
      "  push_const \"x\"\n  helpview_load",
      "  helpview_close",
      "  push_const \"x\"\n  helpview_keyword 1",
      "  push_const \"topic\"\n  helpview_property",
      "  push_const \"1\"\n  push_const \"2\"\n  helpview_mouse 2",
      "  push_const \"top\"\n  helpview_command 1",
      "  push_const \"1\"\n  helpview_list_keywords 1",
      "  push_const \"1\"\n  push_const \"k\"\n  helpview_list_topics 2",
      "  push_const \"A\"\n  helpview_topic 1",
  };
  for (const char* code : calls) {
    const textbi::Outcome o = run(code);
    // The current object is a form, so every built-in stops the run.
    EXPECT_EQ(ERR_NOT_ALLOWED_ON_OBJECT, o.stop) << code;
  }
}

TEST_F(HelpBuiltins, LoadGoQueryCommandAndClose) {
  help_control();
  textbi::Outcome o = run(load_code() +
                          "  push_const \"only\"\n  helpview_keyword 1\n  assign $out2\n"
                          "  push_const \"topic\"\n  helpview_property\n  assign $out3\n");
  EXPECT_EQ(0, o.stop);
  EXPECT_EQ("0", o.out);
  EXPECT_EQ("0", o.out2);
  EXPECT_EQ("A", o.out3);
  o =
      run("  push_const \"shared\"\n  push_const \"nowhere\"\n  helpview_keyword 2\n  assign $out\n"
          "  push_const \"B\"\n  push_const \"0\"\n  helpview_topic 2\n  assign $out2\n"
          "  push_const \"topicindex\"\n  helpview_property\n  assign $out3\n"
          "  push_const \"nexttopic\"\n  helpview_command 1\n"
          "  push_const \"nope\"\n  helpview_topic 1\n  assign $out4\n");
  // "shared" is not in a topic named "nowhere", so the lookup gives -1. The "0" passed to
  // helpview_topic is its second argument.
  EXPECT_EQ("-1", o.out);
  EXPECT_EQ("0", o.out2);
  EXPECT_EQ("1", o.out3);
  // helpview_topic reports an unknown name as 1, like the direct name lookup.
  EXPECT_EQ("1", o.out4);
  EXPECT_EQ("0", o.rc);
  o =
      run("  push_const \"copyall\"\n  push_const \"n\"\n  helpview_command 2\n"
          "  helpview_close\n  push_const \"file\"\n  helpview_property\n  assign $out\n");
  EXPECT_EQ("0", o.rc);
  // After helpview_close the file property is empty.
  EXPECT_EQ("", o.out);
  o = run("  push_const \"" + files_ / "none.hlp" + "\"\n  helpview_load\n  assign $out\n");
  // A missing file is returned as a code in $out and does not stop the run.
  EXPECT_EQ(std::to_string(ERR_FILE_NOT_FOUND), o.out);
}

TEST_F(HelpBuiltins, MouseOptionLetters) {
  help_control();
  run(load_code() + "  push_const \"only\"\n  helpview_keyword 1\n  assign $out2\n");
  // A press and an E press select; another letter does nothing.
  textbi::Outcome o =
      run("  push_const \"10\"\n  push_const \"5\"\n  helpview_mouse 2\n"
          "  push_const \"40\"\n  push_const \"5\"\n  push_const \"e\"\n  helpview_mouse 3\n"
          "  push_const \"selactive\"\n  helpview_property\n  assign $out\n"
          "  push_const \"40\"\n  push_const \"5\"\n  push_const \"x\"\n  helpview_mouse 3\n"
          "  push_const \"selactive\"\n  helpview_property\n  assign $out2\n");
  EXPECT_EQ(0, o.stop);
  EXPECT_EQ("1", o.out);
  EXPECT_EQ("1", o.out2);  // the X press changed nothing
}

TEST_F(HelpBuiltins, ListingsGoIntoAListControl) {
  WindowObject* help = help_control();
  run(load_code());
  // The list control is a sibling of the help control under the same form. A buffer is opened
  // while it is current, and then it is typed as a list.
  WindowObject* list = window_new_child(forms_of(interp_), ts(), form_object(help).parent);
  window_set_current(ts(), list, 0);
  BufferRec* b = open("", "list.txt");
  ASSERT_NE(nullptr, b);
  obj_set_type(list, kObjList);
  window_set_current(ts(), help, 0);
  // The listing built-ins name their target list by its window handle.
  const std::string id = std::to_string(list->handle);
  textbi::Outcome o = run("  push_const \"" + id + "\"\n  helpview_list_keywords 1\n");
  EXPECT_EQ(0, o.stop);
  EXPECT_EQ("0", o.rc);
  // The list is made current only while the listing runs; afterwards the help control is current
  // again.
  EXPECT_EQ(help, object_current(ts()));  // restored
  o = run("  push_const \"" + id + "\"\n  push_const \"shared\"\n  helpview_list_topics 2\n");
  EXPECT_EQ("0", o.rc);
  const std::string all = text_of(b);
  // Each listed entry is written with a leading space. Topic entries carry the topic name and a
  // tab.
  for (const char* line : {" Intro\n", " Only\n", " shared\n", " Shared\n", " A\t", " B\t"})
    EXPECT_NE(std::string::npos, all.find(line)) << line << " in " << all;
  // A window id that names no object, and an object that is no list.
  for (const int32_t bad : {999, form_object(help).parent->handle}) {
    o = run("  push_const \"" + std::to_string(bad) + "\"\n  helpview_list_keywords 1\n");
    // A failed listing still leaves the help control current.
    EXPECT_EQ(ERR_INVALID_ARGUMENT, o.stop) << bad;
    EXPECT_EQ(help, object_current(ts()));
  }
  EXPECT_EQ(help, object_current(ts()));
}

}  // namespace
