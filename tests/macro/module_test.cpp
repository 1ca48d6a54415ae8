/*
 * Loads module files built with ModuleBuilder into each test's own interpreter, then checks the
 * names table, event-table blocks and variable slots that linking leaves behind. The tests cover
 * resolving every link kind, redefinition by a later module, unloading, queued replacements,
 * header and link verification, recompiling when the source is newer, purging unused names,
 * renaming, and rolling back a link that fails partway. A callable's data word packs the defining
 * module's name index in the high 16 bits and the code offset in the low 16 bits, and a module's
 * index is itself a names-table index. The compiler and the in-use check are swapped for hooks on
 * the interpreter, so no process runs.
 */
#include "macro_fixture.h"

#include "base/le.h"

namespace {

using ModuleTest = MacroFilesTest;

// Lookups here use other spellings than the module wrote ("say_hello" as "say-hello", "Greet" as
// "GREET", "tab-width" as "tab_width"), so the test expects lookup to ignore case and treat hyphen
// and underscore alike.
TEST_F(ModuleTest, LinkResolvesEveryKind) {
  write_file(path("a.ex"), sample_module().file());
  uint32_t index = 0;
  bool module_file = false;
  ASSERT_EQ(mod_load_file(interp_, path("a.ex"), &index, &module_file, true), 0);
  EXPECT_TRUE(module_file);
  EXPECT_EQ(name_text(interp_, index), "a.ex");
  EXPECT_EQ(mod_find(interp_, "a.ex"), int32_t(index));

  uint32_t hello = name_find(interp_, "say-hello", NF_CALLABLE);
  uint32_t greet = name_find(interp_, "GREET", NF_CALLABLE);
  ASSERT_NE(hello, 0u);
  ASSERT_NE(greet, 0u);
  EXPECT_EQ(name_is_valid(interp_, greet) & (NF_COMMAND | NF_INFO), uint32_t(NF_COMMAND | NF_INFO));
  EXPECT_EQ(name_info(interp_, greet), "Say hello");
  EXPECT_EQ(name_entry(interp_, hello)->data >> 16, index);                                // defined in this module
  // An extern link creates the name with data 0, meaning no module defines it yet.
  EXPECT_EQ(name_entry(interp_, name_find(interp_, "elsewhere", NF_CALLABLE))->data, 0u);  // module 0: not defined

  uint32_t counter = name_find(interp_, "counter", NF_GLOBAL);
  EXPECT_EQ(var_slot_value(interp_, var_slot_of(interp_, counter)), "5");
  uint32_t tabs = name_find(interp_, "tab_width", NF_BUFLOCAL);
  EXPECT_EQ(name_info(interp_, tabs), "8");
  EXPECT_EQ(var_slot_value(interp_, var_slot_of(interp_, tabs)), "8");

  // The binding word of default-keys index 262 names this module's code.
  uint32_t keys = name_find(interp_, "default-keys", NF_EVENT_TABLE);
  ASSERT_EQ(name_load_data(interp_, keys), 0);
  uint16_t greet_offset = uint16_t(name_entry(interp_, greet)->data & 0xFFFF);
  // An event table's block has a 4-byte parent word, then one 4-byte word per index, so index 262
  // sits at byte 4 + 1048 = 1052. A binding link stores (module << 16) | offset there.
  EXPECT_EQ(le::get_u32(name_block(interp_, keys) + 4 + 4 * 262), (index << 16) | greet_offset);
  EXPECT_NE(name_find(interp_, "mode-keys", NF_EVENT_TABLE), 0u);

  // The module-form table: parent, a bound command, a new command without
  // code, and a sub-table named with ":".
  uint32_t ckeys = name_find(interp_, "c-keys", NF_EVENT_TABLE);
  ASSERT_EQ(name_load_data(interp_, ckeys), 0);
  const uint8_t* b = name_block(interp_, ckeys);
  EXPECT_EQ(le::get_u32(b), keys);
  // Unlike the binding link above, a module-form table stores the bound command's name index, not
  // its module and offset.
  EXPECT_EQ(le::get_u32(b + 4 + 4 * 19), greet);
  uint32_t created = name_find(interp_, "not-yet-defined", NF_COMMAND);
  EXPECT_EQ(le::get_u32(b + 4 + 4 * 20), created);
  EXPECT_EQ(name_entry(interp_, created)->data, 0u);
  EXPECT_EQ(le::get_u32(b + 4 + 4 * 21), name_find(interp_, "sub:keys", NF_EVENT_TABLE));

  // A second load of the same path is refused, and the first load stays in place.
  EXPECT_EQ(mod_load_file(interp_, path("a.ex"), &index, &module_file, true), ERR_MODULE_ALREADY_LOADED);
}

TEST_F(ModuleTest, LastLinkedDefinitionWinsAndUnloadLeavesReferences) {
  ModuleBuilder one, two, user;
  uint16_t c1 = add_proc(one), c2 = add_proc(two);
  one.add_link(LK_COMMAND, one.add_string("shared"), 0, c1);
  two.code.push_back(0);  // shift the code so the offsets differ
  c2 = add_proc(two);
  // Both modules define "shared". The first add_proc in two sits at 0 and the pushed byte moves
  // the second to 6, so c2 differs from c1.
  two.add_link(LK_COMMAND, two.add_string("shared"), 0, c2);
  user.add_link(LK_EXTERN, user.add_string("shared"));
  write_file(path("one.ex"), one.file());
  write_file(path("two.ex"), two.file());
  write_file(path("user.ex"), user.file());
  uint32_t i1, i2, iu;
  bool mf;
  ASSERT_EQ(mod_load_file(interp_, path("one.ex"), &i1, &mf, true), 0);
  ASSERT_EQ(mod_load_file(interp_, path("two.ex"), &i2, &mf, true), 0);
  ASSERT_EQ(mod_load_file(interp_, path("user.ex"), &iu, &mf, true), 0);
  uint32_t shared = name_find(interp_, "shared", NF_CALLABLE);
  // The module loaded last owns the definition.
  EXPECT_EQ(name_entry(interp_, shared)->data, (i2 << 16) | c2);
  // user.ex's extern link keeps a reference to "shared".
  EXPECT_TRUE(mod_link_refers(interp_, shared));

  ASSERT_EQ(mod_unload(interp_, i2, false, {}), 0);
  // The module's own names-table entry goes away with it.
  EXPECT_EQ(name_is_valid(interp_, i2), 0u);
  EXPECT_EQ(name_entry(interp_, shared)->data, 0u);  // module 0 until defined again
  name_delete(interp_, shared, false);               // still referenced: stays
  EXPECT_NE(name_is_valid(interp_, shared), 0u);
}

TEST_F(ModuleTest, ReplacementQueuedOnceAndUnloadRefusedWhileRunning) {
  ModuleBuilder m;
  add_proc(m);
  write_file(path("m.ex"), m.file());
  uint32_t i;
  bool mf;
  ASSERT_EQ(mod_load_file(interp_, path("m.ex"), &i, &mf, false), 0);
  // With the replace flag set, the unload only queues a file to load in place of the module. The
  // second request is not added, and the pending entry keeps the first name.
  ASSERT_EQ(mod_unload(interp_, i, true, "first.ex"), 0);
  ASSERT_EQ(mod_unload(interp_, i, true, "second.ex"), 0);
  ASSERT_EQ(mod_pending(interp_).size(), 1u);
  EXPECT_EQ(mod_pending(interp_)[0].file_name, "first.ex");
  // While a replacement is pending, a plain unload of the same module is refused.
  EXPECT_EQ(mod_unload(interp_, i, false, {}), ERR_CANT_REMOVE_MODULE);
  mod_pending(interp_).clear();
  // The index is kept in a static so the hook lambda needs no capture.
  static uint32_t running;
  running = i;
  interp_.names.cache.module_in_use = [](Interp&, uint32_t x) { return x == running; };
  // The in-use hook alone is enough to refuse the unload.
  EXPECT_EQ(mod_unload(interp_, i, false, {}), ERR_CANT_REMOVE_MODULE);
  interp_.names.cache.module_in_use = nullptr;
  EXPECT_EQ(mod_unload(interp_, i, false, {}), 0);
}

// Every header field, link and string offset is checked before linking.
TEST_F(ModuleTest, VerifyRefusesHostileImages) {
  ModuleBuilder m = sample_module();
  std::vector<uint8_t> good = m.image();
  ASSERT_EQ(module_verify(good, m.strings), 0);
  // Each link is 8 bytes, so link n starts at links + 8n. The cases patch the name word at +0, the
  // kind at +2, the index at +4 and the code offset at +6.
  uint32_t links = le::get_u16(good.data() + MH_LINKS);
  struct Case {
    const char* what;
    uint32_t offset;
    uint16_t value;
  } cases[] = {
      {"size", MH_SIZE, uint16_t(good.size() + 1)},
      {"link table past the end", MH_LINKS, uint16_t(good.size() - 8)},
      {"last link past the end", MH_LAST_LINK, 4000},
      {"main entry past the end", MH_MAIN, uint16_t(good.size() - 2)},
      {"init entry in the header", MH_INIT, 4},
      {"constants past the end", MH_CONSTANTS, uint16_t(good.size() + 10)},
      {"unknown link kind", links + 3 * 8 + 2, 99},
      {"link name past the strings", links + 3 * 8, 60000},
      {"code offset past the end", links + 3 * 8 + 6, 65000},
      {"binding index past the table", links + 10 * 8 + 4, 554},
  };
  for (const Case& c : cases) {
    // Each case patches one 16-bit word of a fresh copy of the good image, so exactly one field is
    // out of range.
    std::vector<uint8_t> bad = good;
    le::put_u16(bad.data() + c.offset, c.value);
    EXPECT_EQ(module_verify(bad, m.strings), ERR_INCORRECT_VERSION) << c.what;
  }
  // An image cut to 20 bytes is refused as well.
  EXPECT_EQ(module_verify(std::span(good).first(20), m.strings), ERR_INCORRECT_VERSION);
}

TEST_F(ModuleTest, CompileRunsWhenAndOnlyWhenSourceIsNewer) {
  static std::vector<std::vector<std::string>> runs;
  runs.clear();
  // The hook records each argv instead of running a compiler and reports success. The runs list is
  // static because the lambda captures nothing.
  interp_.modules.run_compiler = [](const std::vector<std::string>& argv) {
    runs.push_back(argv);
    return 0;
  };
  using Argv = std::vector<std::string>;
  std::string src = path("x.e"), out = path("x.ex");
  write_file(src, {'a'});
  auto set_time = [](const std::string& p, time_t t) {
    std::filesystem::last_write_time(
        p, std::filesystem::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(t)));
  };
  // Missing compiled file: compile.
  EXPECT_EQ(mod_compile_if_needed(interp_, src, false, std::nullopt), 0);
  ASSERT_EQ(runs.size(), 1u);
  // The argv is the compiler name, "-q", "-w" and the source path.
  EXPECT_EQ(runs[0], (Argv{"zozu", "-q", "-w", src}));
  // Compiled file newer: nothing.
  write_file(out, {'b'});
  set_time(src, 1000000);
  set_time(out, 2000000);
  EXPECT_EQ(mod_compile_if_needed(interp_, src, false, std::nullopt), 0);
  EXPECT_EQ(runs.size(), 1u);
  // Same time: nothing (only an earlier compiled file is outdated).
  set_time(out, 1000000);
  // Here the compiled name is passed with ".e" as the source extension, and the call still finds
  // x.e. Equal times count as up to date.
  EXPECT_EQ(mod_compile_if_needed(interp_, out, false, std::string_view(".e")), 0);
  EXPECT_EQ(runs.size(), 1u);
  // Source newer: compile; forced: compile.
  set_time(src, 3000000);
  EXPECT_EQ(mod_compile_if_needed(interp_, out, false, std::string_view(".e")), 0);
  EXPECT_EQ(mod_compile_if_needed(interp_, src, true, std::nullopt), 0);
  EXPECT_EQ(runs.size(), 3u);
  // A compiled name is never compiled; a missing source gives its error.
  EXPECT_EQ(mod_compile_if_needed(interp_, out, true, std::nullopt), 0);
  EXPECT_EQ(mod_compile_if_needed(interp_, path("none.e"), true, std::nullopt), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(runs.size(), 3u);
  // Blanks and double quotes anywhere in the name: it stays one argument.
  for (const std::string name : {"with blank.e", "a\"b c\"d.e", "\"q\".e"}) {
    write_file(path(name), {'c'});
    (void)mod_compile_if_needed(interp_, path(name), false, std::nullopt);  // the command it ran is what counts
    EXPECT_EQ(runs.back(), (Argv{"zozu", "-q", "-w", path(name)}));
  }
}

// A source that cannot be examined gives the system's reason and compiles
// nothing (a name too long for the system once read "File not found").
TEST_F(ModuleTest, ASourceThatCannotBeExaminedGivesTheReason) {
  static int runs;
  runs = 0;
  // The count must stay 0: every case is forced, so only the failed examination prevents a run.
  interp_.modules.run_compiler = [](const std::vector<std::string>&) { return ++runs, 0; };
  write_file(path("plain"), {'x'});
  const struct {
    std::string source;
    int want;
  } cases[] = {
      {path("none.e"), ERR_FILE_NOT_FOUND},
      {path("plain/x.e"), ERR_PATH_NOT_FOUND},
      {path(std::string(300, 'n') + ".e"), ERR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mod_compile_if_needed(interp_, c.source, true, std::nullopt), c.want) << c.source;
  EXPECT_EQ(runs, 0);
}

}  // namespace

namespace {

TEST_F(ModuleTest, PurgeDeletesWhatNoLoadedModuleNeeds) {
  NameEntry rc;
  rc.flags = NF_GLOBAL;
  rc.data = 1;
  ASSERT_EQ(name_insert(interp_, "rc", rc), 1);
  write_file(path("a.ex"), sample_module().file());
  uint32_t index;
  bool mf;
  ASSERT_EQ(mod_load_file(interp_, path("a.ex"), &index, &mf, false), 0);
  uint32_t orphan = uint32_t(name_create(interp_, "orphan", NF_COMMAND, std::nullopt));
  uint32_t unused = uint32_t(var_create_global(interp_, "unused-var", std::string_view("1")));
  uint32_t later = name_find(interp_, "not-yet-defined", NF_COMMAND);  // made by the module-form table
  uint32_t ckeys = name_find(interp_, "c-keys", NF_EVENT_TABLE);
  ASSERT_EQ(name_load_data(interp_, ckeys), 0);
  ASSERT_EQ(le::get_u32(name_block(interp_, ckeys) + 4 + 4 * 20), later);

  // Exactly three names go: the orphan command, the unreferenced global, and the command that only
  // the module-form table created.
  EXPECT_EQ(name_purge_unused(interp_), 3);
  EXPECT_EQ(name_is_valid(interp_, orphan), 0u);
  EXPECT_EQ(name_is_valid(interp_, unused), 0u);
  EXPECT_EQ(name_is_valid(interp_, later), 0u);
  // Names the loaded module defines or references survive, whichever kind of name they are.
  for (const char* kept : {"rc", "counter", "tab-width", "elsewhere", "say-hello", "greet"})
    EXPECT_NE(name_find(interp_, kept, NF_CALLABLE | NF_GLOBAL | NF_BUFLOCAL), 0u) << kept;
  // A table word that pointed at a purged command is zeroed, while the word for greet keeps its
  // index.
  EXPECT_EQ(le::get_u32(name_block(interp_, ckeys) + 4 + 4 * 20), 0u);  // binding to a deleted command cleared
  EXPECT_EQ(le::get_u32(name_block(interp_, ckeys) + 4 + 4 * 19), name_find(interp_, "greet", NF_CALLABLE));
  EXPECT_FALSE(name_is_valid(interp_, 1) & NF_PURGE_MARK);
}

TEST_F(ModuleTest, RenameInPlaceOrByExchangeKeepsTheIndex) {
  uint32_t t = uint32_t(name_create(interp_, "old-keys", NF_EVENT_TABLE, std::nullopt));
  // The byte marks the block, so the test can see later that its contents follow the index.
  name_block(interp_, t)[40] = 9;
  ASSERT_EQ(name_rename(interp_, "new-keys", t, std::nullopt, false), 0);
  EXPECT_EQ(name_find(interp_, "new-keys", NF_EVENT_TABLE), t);
  EXPECT_EQ(name_find(interp_, "old-keys", NF_EVENT_TABLE), 0u);

  // The spacer is a second live entry in the table when the exchange rename runs.
  name_create(interp_, "spacer", NF_COMMAND, std::nullopt);
  int live_before = 0;
  for (int i = 1; i < name_count(interp_); ++i) live_before += name_is_valid(interp_, uint32_t(i)) != 0;
  ASSERT_EQ(name_rename(interp_, "third-keys", t, std::string_view("info"), true), 0);
  EXPECT_EQ(name_find(interp_, "third-keys", NF_EVENT_TABLE), t);
  EXPECT_EQ(name_info(interp_, t), "info");
  ASSERT_EQ(name_load_data(interp_, t), 0);
  EXPECT_EQ(name_block(interp_, t)[40], 9);  // the contents stayed with the index
  int live_after = 0;
  for (int i = 1; i < name_count(interp_); ++i) live_after += name_is_valid(interp_, uint32_t(i)) != 0;
  EXPECT_EQ(live_after, live_before);
  // Renaming the spacer command to "x" is refused with ERR_INVALID_ARGUMENT.
  EXPECT_EQ(name_rename(interp_, "x", name_find(interp_, "spacer", NF_COMMAND), std::nullopt, false),
            ERR_INVALID_ARGUMENT);
}

}  // namespace

namespace {

// A snapshot of one entry's flags, data, name and info, compared field by field so a whole table
// can be checked for equality.
struct EntryImage {
  uint32_t flags, data;
  std::string name, info;
  bool operator==(const EntryImage&) const = default;
};
// Walks indices from 1 and keeps only the entries that name_entry returns, so deleted slots are
// skipped.
std::vector<EntryImage> live_entries(Interp& in) {
  std::vector<EntryImage> out;
  for (int i = 1; i < name_count(in); ++i)
    if (NameEntry* e = name_entry(in, uint32_t(i)))
      out.push_back(
          {e->flags, e->data, std::string(name_text(in, uint32_t(i))), std::string(name_info(in, uint32_t(i)))});
  return out;
}

// A link that fails half way (the globals run out) leaves the names table as
// it was: the command it redefined points at its old module again, the
// binding it overwrote comes back, and nothing it created stays.
TEST_F(ModuleTest, FailedLinkLeavesTheTableAsItWas) {
  ModuleBuilder first;
  uint16_t c1 = add_proc(first);
  first.add_link(LK_COMMAND_INFO, first.add_string("shared"), first.add_constant("old info"), c1);
  first.add_link(LK_BINDING, first.add_string("default-keys"), 262, c1);
  write_file(path("first.ex"), first.file());
  uint32_t i1;
  bool mf;
  ASSERT_EQ(mod_load_file(interp_, path("first.ex"), &i1, &mf, true), 0);

  // Use up the globals but one.
  std::vector<int32_t> held;
  // Allocates until the allocator returns a non-positive value, then frees the last slot, leaving
  // exactly one global free for g1.
  for (int32_t s; (s = var_alloc_global(interp_)) > 0;) held.push_back(s);
  var_free_slot(interp_, held.back());

  ModuleBuilder second;
  uint16_t c2 = add_proc(second);
  second.add_link(LK_COMMAND, second.add_string("shared"), 0, c2);
  second.add_link(LK_BINDING, second.add_string("default-keys"), 262, c2);
  second.add_link(LK_PROC, second.add_string("brand-new"), 0, c2);
  second.add_link(LK_GLOBAL, second.add_string("g1"));
  second.add_link(LK_GLOBAL, second.add_string("g2"));  // no slot left
  write_file(path("second.ex"), second.file());

  std::vector<EntryImage> before = live_entries(interp_);
  uint32_t keys = name_find(interp_, "default-keys", NF_EVENT_TABLE);
  ASSERT_EQ(name_load_data(interp_, keys), 0);
  // The word at index 262, which first.ex's binding wrote, is saved to check that it is restored.
  uint32_t word = le::get_u32(name_block(interp_, keys) + 4 + 4 * 262);
  uint32_t i2;
  // Running out of global slots shows up as ERR_OUT_OF_STRING_SPACE.
  EXPECT_EQ(mod_load_file(interp_, path("second.ex"), &i2, &mf, true), ERR_OUT_OF_STRING_SPACE);
  // The redefined "shared", its info, and brand-new all match the snapshot, so the partial link
  // was undone.
  EXPECT_EQ(live_entries(interp_), before);
  ASSERT_EQ(name_load_data(interp_, keys), 0);
  EXPECT_EQ(le::get_u32(name_block(interp_, keys) + 4 + 4 * 262), word);
  // mod_find reports a module that never loaded with ERR_FILE_NOT_FOUND.
  EXPECT_EQ(mod_find(interp_, "second.ex"), ERR_FILE_NOT_FOUND);
  EXPECT_GT(var_alloc_global(interp_), 0);  // the slot g1 took is free again
  // The held slots are freed so the teardown check sees a consistent table.
  for (int32_t s : held) var_free_slot(interp_, s);
}

}  // namespace
