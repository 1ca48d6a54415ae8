/*
 * Tests the installed interpreter's name table through its free functions: inserting, finding by
 * folded name and type mask, walking by prefix, info strings, creating command and event-table
 * entries, deleting, reusing indexes and the size limit. Each fixture test resets the pool in
 * SetUp and checks the table's consistency in TearDown. Indexes are 1-based, and 0 means not
 * found. A randomized test checks every lookup against a map keyed by the same folding rule.
 */
#include "macro/names.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "macro/code_cache.h"
#include "macro/interpreter.h"

namespace {

struct NamesTest : ::testing::Test {
  // Every test acts on the interpreter found at fixture construction, so its table carries over
  // between tests unless SetUp re-initialises the pool.
  Interp& in = interp_current();  // the installed one, whose table is under test
  void SetUp() override {
    ASSERT_EQ(name_pool_init(in), 0);
    cache_set_limit(in, -1);
  }
  void TearDown() override { EXPECT_TRUE(name_table_check(in)); }
  // Returns the new index, which is positive, or a negative error code such as
  // ERR_INTERPRETER_OUT_OF_MEMORY.
  int32_t add(std::string_view n, uint32_t flags) {
    NameEntry e;
    e.flags = flags;
    return name_insert(in, n, e);
  }
};

TEST_F(NamesTest, FirstInsertIsOneAndFreedIndexIsReused) {
  EXPECT_EQ(add("a", NF_PROC), 1);
  for (int i = 2; i <= 8; ++i) EXPECT_EQ(add(std::string("p").append(std::to_string(i)), NF_PROC), i);
  // Deleting index 7 frees its slot, and the next insert takes 7 instead of appending 9.
  name_delete(in, 7, true);
  EXPECT_EQ(name_is_valid(in, 7), 0u);
  EXPECT_EQ(add("new", NF_COMMAND), 7);
  EXPECT_EQ(name_text(in, 7), "new");
  // The count is one past the highest index: entries at 1..8 give 9.
  EXPECT_EQ(name_count(in), 9);
}

TEST_F(NamesTest, DashAndCaseFolding) {
  int32_t p = add("my_proc", NF_PROC);
  EXPECT_EQ(name_text(in, uint32_t(p)), "my-proc");  // stored in dash form
  for (const char* q : {"my-proc", "MY_PROC", "My-Proc", "my_proc"})
    EXPECT_EQ(name_find(in, q, NF_PROC), uint32_t(p)) << q;
  // A find whose mask shares no bit with the entry's flags returns 0.
  EXPECT_EQ(name_find(in, "my-proc", NF_GLOBAL), 0u);  // the mask must meet the flags
  // Folding only maps '_' to '-' and ignores case, so dropping the dash finds nothing.
  EXPECT_EQ(name_find(in, "myproc", NF_PROC), 0u);
}

TEST_F(NamesTest, FileNamesCompareExactly) {
  int32_t m = add("abc.ex", NF_MODULE);
  int32_t d = add("my_lib.dll", NF_DLL_MODULE);
  EXPECT_EQ(name_find(in, "abc.ex", NF_MODULE), uint32_t(m));
  EXPECT_EQ(name_find(in, "ABC.EX", NF_MODULE), 0u);
  // Module and DLL names are stored as given and compared byte for byte.
  EXPECT_EQ(name_text(in, uint32_t(d)), "my_lib.dll");  // not turned into dash form
  EXPECT_EQ(name_find(in, "my-lib.dll", NF_DLL_MODULE), 0u);
}

TEST_F(NamesTest, NextByPrefix) {
  add("file-open", NF_COMMAND);
  add("x", NF_GLOBAL);
  add("FILE_SAVE", NF_COMMAND);
  add("edit", NF_COMMAND);
  // "file_" folds to "file-". Starting after index 0, the walk finds 1, then 3 ("FILE_SAVE" folds
  // to a match). It skips 2 (global) and 4 (edit), and returns 0 when none is left.
  uint32_t i = name_next(in, "file_", 0, NF_COMMAND);
  EXPECT_EQ(i, 1u);
  EXPECT_EQ(name_next(in, "file_", i, NF_COMMAND), 3u);
  EXPECT_EQ(name_next(in, "file_", 3, NF_COMMAND), 0u);
  // An empty prefix matches any name, so only the mask picks index 2.
  EXPECT_EQ(name_next(in, "", 0, NF_GLOBAL), 2u);
}

TEST_F(NamesTest, InfoStrings) {
  NameEntry e;
  e.flags = NF_COMMAND;
  int32_t i = name_insert(in, "cmd", e, "does things");
  EXPECT_EQ(name_info(in, uint32_t(i)), "does things");
  EXPECT_TRUE(name_is_valid(in, uint32_t(i)) & NF_INFO);
  // An empty info string clears NF_INFO rather than storing "".
  EXPECT_EQ(name_set_info(in, uint32_t(i), std::string_view("")), 0);
  EXPECT_FALSE(name_is_valid(in, uint32_t(i)) & NF_INFO);
  EXPECT_EQ(name_info(in, uint32_t(i)), "");
  EXPECT_EQ(name_set_info(in, 99, std::string_view("x")), ERR_INVALID_NAME_INDEX);
}

TEST_F(NamesTest, CreateRefusesTypesThatCannotBeCreated) {
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t expect_error;  // 0 = succeeds
  } cases[] = {
      {"v", NF_GLOBAL, ERR_INVALID_ARGUMENT},
      {"m", NF_MODULE, ERR_INVALID_ARGUMENT},
      {"b", NF_BUFLOCAL, ERR_INVALID_ARGUMENT},
      {"both", NF_PROC | NF_COMMAND, ERR_INVALID_ARGUMENT},
      {"", NF_COMMAND, ERR_INVALID_ARGUMENT},
      {"zero", 0, ERR_INVALID_ARGUMENT},
      {"My_Cmd", NF_COMMAND, 0},
      {"Keys", NF_EVENT_TABLE, 0},
  };
  for (const Case& c : cases) {
    // Globals, modules, buffer-locals, combined types, empty names and zero flags are all refused.
    int32_t r = name_create(in, c.name, c.flags, std::nullopt);
    if (c.expect_error) {
      EXPECT_EQ(r, c.expect_error) << c.name;
    } else {
      EXPECT_GT(r, 0) << c.name;
    }
  }
  uint32_t cmd = name_find(in, "my-cmd", NF_COMMAND);
  EXPECT_EQ(name_text(in, cmd), "my-cmd");  // lower-cased and in dash form
  uint32_t keys = name_find(in, "keys", NF_EVENT_TABLE);
  ASSERT_NE(keys, 0u);
  ASSERT_NE(name_block(in, keys), nullptr);
  EXPECT_EQ(name_entry(in, keys)->size, kEventTableBytes);
  EXPECT_TRUE(name_entry(in, keys)->state & NS_LOCKED);
}

TEST_F(NamesTest, DeletingATableClearsItsHeirs) {
  int32_t parent = name_create(in, "parent", NF_EVENT_TABLE, std::nullopt);
  int32_t child = name_create(in, "child", NF_EVENT_TABLE, std::nullopt);
  uint8_t* b = name_block(in, uint32_t(child));
  // The child's first block byte holds the parent's index.
  b[0] = uint8_t(parent);
  // Deleting the parent zeroes that byte in every table that names it.
  name_delete(in, uint32_t(parent), false);
  EXPECT_EQ(name_block(in, uint32_t(child))[0], 0);
  EXPECT_EQ(name_is_valid(in, uint32_t(parent)), 0u);
}

TEST_F(NamesTest, RcIsNeverDeleted) {
  EXPECT_EQ(add("rc", NF_GLOBAL), 1);
  // The entry named "rc" at index 1 survives deletion with its flags unchanged.
  name_delete(in, 1, true);
  EXPECT_EQ(name_is_valid(in, 1), uint32_t(NF_GLOBAL));
}

TEST_F(NamesTest, TableIsRefusedAtItsLimitNotWrapped) {
  for (int i = 1; i < kNamesMaxEntries; ++i) ASSERT_EQ(add(std::string("n").append(std::to_string(i)), NF_PROC), i);
  // A full table refuses the insert with an error and does not wrap to a used index. Freeing any
  // slot makes room again.
  EXPECT_EQ(add("one-too-many", NF_PROC), ERR_INTERPRETER_OUT_OF_MEMORY);
  EXPECT_EQ(name_count(in), kNamesMaxEntries);
  name_delete(in, 5, true);
  EXPECT_EQ(add("fits-again", NF_PROC), 5);
}

// Model: a map from folded name to index, with the same comparison rule.
TEST_F(NamesTest, RandomAgainstModel) {
  // The seed is traced so that a failing run can be repeated.
  unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  auto fold = [](std::string s) {
    for (char& c : s) c = c == '_' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::map<std::string, uint32_t> model;
  // Mixed case and both '_' and '-' make many distinct strings fold to one key.
  const char* alphabet = "aB_-c";
  for (int step = 0; step < 3000; ++step) {
    std::string n;
    for (int k = 0, len = 1 + int(rng() % 4); k < len; ++k) n += alphabet[rng() % 5];
    auto it = model.find(fold(n));
    // Inserts happen only for absent keys, so the model never has to describe a duplicate insert.
    if (rng() % 3 == 0 && it != model.end()) {
      name_delete(in, it->second, true);
      model.erase(it);
    } else if (it == model.end()) {
      int32_t i = add(n, NF_PROC);
      ASSERT_GT(i, 0);
      model[fold(n)] = uint32_t(i);
    }
    // The NF_CALLABLE mask must meet NF_PROC for these entries to be found.
    ASSERT_EQ(name_find(in, n, NF_CALLABLE), model.count(fold(n)) ? model[fold(n)] : 0u) << n;
    if (step % 100 == 0) {
      ASSERT_TRUE(name_table_check(in));
    }
  }
}

}  // namespace

namespace {

// Start-up sets the cache limit before it sets up the names table.
TEST(NamesSetup, CacheLimitSurvivesTableSetUp) {
  Interp& in = interp_current();
  // Sets the limit before name_pool_init, then checks that init leaves it unchanged. The limit is
  // then put back to the fixture's -1.
  cache_set_limit(in, 200 * 1024);
  ASSERT_EQ(name_pool_init(in), 0);
  EXPECT_EQ(cache_limit(in), 200 * 1024);
  cache_set_limit(in, -1);
}

}  // namespace
