// Macro menus and menu resources against a fake native-menu layer that
// records what the window system would show.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/colours.h"
#include "forms/forms_state.h"
#include "forms/macro_menu.h"
#include "forms/menu_res.h"
#include "forms/templates.h"
#include "macro/interpreter.h"
#include "macro/name_pool.h"
#include "macro/names.h"
#include "tests/display/display_state_scope.h"
#include "tests/forms/forms_fixture.h"
#include "winsys/menu.h"

namespace {

using bitest::Out;

// ---- the fake native layer ----

struct FakeItem {
  // id is the command id the library chose. sub is set only by insert_cascade, and deleting the
  // item also erases that submenu's record.
  uint32_t id;
  std::string caption;
  uint32_t flags;
  XfMenu* sub;
};
struct FakeMenu {
  // The kind that create received: 1 for bars and 0 for popups in the fixture helpers, and always
  // 0 for submenus made by insert_cascade.
  int32_t kind;
  std::vector<FakeItem> items;
};

// Records what the native layer would show, for assertions. XfMenu objects live in keys for the
// whole test and are never freed by destroy, so their pointers stay unique map keys. A test can
// still ask whether a destroyed native menu is gone from menus.
struct Fake {
  std::vector<std::unique_ptr<XfMenu>> keys;
  std::map<XfMenu*, FakeMenu> menus;
  // Returned by the offset op for every menu. Tests set it to 1 after putting a fake system item
  // at native position 0, so macro position p must land at native p + 1.
  int32_t offset = 0;
  bool fail_insert = false, fail_create = false, refuse_track = false;
  // modifies counts every modify_item call, even one whose id matches no item. Tests compare it to
  // see whether the library skipped a redundant change.
  int32_t modifies = 0, tracks = 0;
  std::vector<int32_t> posted;          // deferred destroys
  std::map<int32_t, XfMenu*> attached;  // object handle -> bar
  std::map<int32_t, XfMenu*> window_list;

  // Registers a new empty native menu of the given kind and returns its key. A later make never
  // invalidates earlier pointers, because each XfMenu is heap-owned.
  XfMenu* make(int32_t kind) {
    keys.push_back(std::make_unique<XfMenu>());
    menus[keys.back().get()] = FakeMenu{kind, {}};
    return keys.back().get();
  }
  // menus.at throws std::out_of_range for a menu never made or already destroyed, so a test that
  // reaches a dead native menu fails loudly instead of reading garbage.
  FakeMenu& of(XfMenu* m) { return menus.at(m); }
  std::vector<std::string> captions(XfMenu* m) {
    std::vector<std::string> out;
    for (const FakeItem& it : of(m).items) out.push_back(it.caption);
    return out;
  }
  // Finds by command id, not position, as modify_item needs. Returns the first match, or nullptr
  // when no item has that id.
  FakeItem* by_id(XfMenu* m, uint32_t id) {
    for (FakeItem& it : of(m).items)
      if (it.id == id) return &it;
    return nullptr;
  }
};
// The ops below are captureless lambdas, so they reach the fixture's recorder only through this
// pointer. SetUp sets it before the ops are installed, and TearDown clears it after they are
// removed.
Fake* fake = nullptr;

MenuNativeOps fake_ops() {
  MenuNativeOps o{};
  // When fail_create is set, the null result lets tests check menu_create's failure path. The
  // window argument is ignored.
  o.create = [](FormsState&, int32_t kind, WindowObject*) -> XfMenu* {
    return fake->fail_create ? nullptr : fake->make(kind);
  };
  o.destroy = [](FormsState&, XfMenu* m) { fake->menus.erase(m); };
  // pos is used as a raw vector index, so the library must pass a native position already shifted
  // by offset and within [0, size]. A return of 0 means failure, either forced by fail_insert or
  // because the menu is not registered.
  o.insert_item = [](FormsState&, XfMenu* m, int32_t pos, uint32_t id, const char* caption, uint32_t flags) -> int {
    if (fake->fail_insert || !fake->menus.count(m)) return 0;
    auto& items = fake->of(m).items;
    items.insert(items.begin() + pos, FakeItem{id, caption, flags, nullptr});
    return 1;
  };
  o.insert_cascade = [](FormsState&, XfMenu* m, int32_t pos, uint32_t id, const char* caption,
                        uint32_t flags) -> XfMenu* {
    // Same failure rules as insert_item, but returns nullptr. On success it makes a kind-0 submenu
    // and links it from the new item.
    if (fake->fail_insert || !fake->menus.count(m)) return nullptr;
    XfMenu* sub = fake->make(0);
    auto& items = fake->of(m).items;
    items.insert(items.begin() + pos, FakeItem{id, caption, flags, sub});
    return sub;
  };
  // No bounds check: the library must validate the position first. A cascade item takes its
  // submenu record with it, as a native menu would.
  o.delete_item = [](FormsState&, XfMenu* m, int32_t pos) {
    auto& items = fake->of(m).items;
    if (items[pos].sub) fake->menus.erase(items[pos].sub);
    items.erase(items.begin() + pos);
  };
  // The position and submenu arguments are ignored, and the item is found by id. Caption and flags
  // are both overwritten on every call.
  o.modify_item = [](FormsState&, XfMenu* m, int32_t, uint32_t id, XfMenu*, const char* caption, uint32_t flags) {
    ++fake->modifies;
    if (FakeItem* it = fake->by_id(m, id)) it->caption = caption, it->flags = flags;
  };
  o.offset = [](const FormsState&, XfMenu*) { return fake->offset; };
  // A detach passes a null bar, which is stored as nullptr, so tests can assert on
  // attached[handle] after a detach.
  o.attach = [](FormsState&, WindowObject* obj, XfMenu* bar, XfMenu* list) -> int {
    fake->attached[obj->handle] = bar;
    fake->window_list[obj->handle] = list;
    return 1;
  };
  o.relayout = [](FormsState&, WindowObject*) {};
  o.track = [](FormsState&, XfMenu*, uint32_t, int32_t, int32_t) -> int {
    ++fake->tracks;
    return fake->refuse_track ? 0 : 1;
  };
  // Only records the handle. The real release happens when the test itself calls
  // menu_destroy_deferred, so the gap in between can be checked.
  o.post_destroy = [](FormsState&, int32_t menu) { fake->posted.push_back(menu); };
  // An empty face means the menu names no font. MenuFont replaces this op to report one.
  o.get_font = [](const FormsState&, XfSystem&, std::string* face, int32_t*, uint32_t*) { face->clear(); };
  o.set_font = [](FormsState&, XfSystem&, const char*, int32_t, uint32_t) {};
  return o;
}

class MacroMenus : public formstest::FormsTest {
 protected:
  // The interpreter's name pool must be ready before menus are used. The recorder pointer is set
  // before the fake ops are substituted, so no op ever runs with a null fake.
  void SetUp() override {
    FormsTest::SetUp();
    ASSERT_EQ(name_pool_init(interp_), 0);
    fake = &fake_;
    ops_ = fake_ops();
    menu_native_substitute(fs(), &ops_);
  }
  // The real ops come back before the pointer is cleared, the reverse of SetUp, so nothing can
  // call into a fake that is gone.
  void TearDown() override {
    menu_native_substitute(fs(), nullptr);
    fake = nullptr;
    FormsTest::TearDown();
  }

  FormsState& fs() { return forms_of(interp_); }
  // Both helpers create a menu tied to no window. Kind 1 makes a menu bar and kind 0 a popup, as
  // the attach and popup tests rely on.
  int32_t bar() { return menu_create(fs(), nullptr, 1); }
  int32_t popup() { return menu_create(fs(), nullptr, 0); }
  static MenuStrings item(const std::string& caption, const std::string& command = {},
                          const std::string& categories = {}) {
    MenuStrings s;
    s.caption = caption, s.command = command, s.categories = categories;
    return s;
  }
  // Maps the macro handle to its native menu and lists what the window system would show.
  std::vector<std::string> captions(int32_t menu) { return fake_.captions(menu_native(fs(), menu)); }
  // The caption and flags the macro side reports for every item.
  std::vector<std::string> described(int32_t menu) {
    std::vector<std::string> out;
    const int32_t n = menu_item_count(fs(), menu);
    for (int32_t p = 0; p < n; ++p) {
      uint32_t flags = 0;
      MenuStrings s;
      EXPECT_EQ(menu_get_item_at(fs(), menu, p, &flags, &s), 0);
      // Each line reads caption|flags|categories|help_command|help_message, followed either by the
      // nested item lines in braces or by |command.
      std::string line =
          s.caption + "|" + std::to_string(flags) + "|" + s.categories + "|" + s.help_command + "|" + s.help_message;
      // A cascade reports its submenu handle as decimal text in its command field. The recursion
      // turns it back into a handle and walks the submenu the same way.
      if (flags & kMenuCascade) {
        line += "{";
        for (const std::string& sub : described(std::stoi(s.command))) line += sub + ";";
        line += "}";
      } else {
        line += "|" + s.command;
      }
      out.push_back(line);
    }
    return out;
  }

  // Lives as long as the fixture. Every native menu pointer in a test stays valid until teardown.
  Fake fake_;
  MenuNativeOps ops_{};
};

TEST_F(MacroMenus, InsertPositionsAndNativeMirror) {
  const int32_t m = bar();
  ASSERT_GE(m, 1) << "handle 0 is never given out";
  // Traced order: Open at 0, Exit at 1 (count 1, so it appends), Save at 1 before Exit, then the
  // separator appended by -1. The result is Open, Save, Exit, -.
  EXPECT_EQ(menu_insert(fs(), m, 0, 0, item("&Open", "open-file")), 0);
  EXPECT_EQ(menu_insert(fs(), m, 1, 0, item("E&xit", "quit")), 0) << "position == count appends";
  EXPECT_EQ(menu_insert(fs(), m, 1, 0, item("&Save", "save-file")), 0);
  EXPECT_EQ(menu_insert(fs(), m, -1, 0, item("-")), 0) << "negative appends";
  // The count is 4, so 4 would append and 5 is one past it.
  EXPECT_EQ(menu_insert(fs(), m, 5, 0, item("Past")), ERR_INVALID_ARGUMENT) << "count + 1";
  EXPECT_EQ(captions(m), (std::vector<std::string>{"&Open", "&Save", "E&xit", "-"}));
  EXPECT_EQ(menu_item_count(fs(), m), 4);
  // Unlike insert, delete takes no append position: both the count itself and negative positions
  // are rejected.
  EXPECT_EQ(menu_delete_item(fs(), m, 4), ERR_INVALID_ARGUMENT);
  EXPECT_EQ(menu_delete_item(fs(), m, -1), ERR_INVALID_ARGUMENT);
  EXPECT_EQ(menu_delete_item(fs(), m, 0), 0);
  EXPECT_EQ(captions(m), (std::vector<std::string>{"&Save", "E&xit", "-"}));
  // Deleting position 0 of a fresh, empty popup succeeds, so the empty case is not an error.
  EXPECT_EQ(menu_delete_item(fs(), popup(), 0), 0) << "a menu without items";

  fake_.fail_insert = true;
  // Both the plain path (insert_item) and the cascade path (insert_cascade) report failure as
  // insufficient memory.
  EXPECT_EQ(menu_insert(fs(), m, 0, 0, item("Lost")), ERR_INSUFFICIENT_MEMORY);
  EXPECT_EQ(menu_insert(fs(), m, 0, kMenuCascade, item("Lost")), ERR_INSUFFICIENT_MEMORY);
  fake_.fail_insert = false;
  EXPECT_EQ(menu_item_count(fs(), m), 3) << "a failed insert leaves nothing behind";
  // The two live menus are m and the empty popup made above. The submenu record reserved for the
  // failed cascade does not count.
  EXPECT_EQ(menus_live(fs()), 2) << "the cascade's record went back";

  // The merged system menu takes native position 0.
  fake_.offset = 1;
  // A system item put straight into the native menu, which the library does not know about. Only
  // the offset op tells it to skip native position 0.
  fake_.of(menu_native(fs(), m))
      .items.insert(fake_.of(menu_native(fs(), m)).items.begin(), FakeItem{0, "sys", 0, nullptr});
  // Macro position 0 becomes native position 1, right after "sys". The delete below removes native
  // position 1 for the same reason.
  EXPECT_EQ(menu_insert(fs(), m, 0, 0, item("&New", "new-file")), 0);
  EXPECT_EQ(captions(m), (std::vector<std::string>{"sys", "&New", "&Save", "E&xit", "-"}));
  EXPECT_EQ(menu_delete_item(fs(), m, 0), 0);
  EXPECT_EQ(captions(m), (std::vector<std::string>{"sys", "&Save", "E&xit", "-"}));
}

TEST_F(MacroMenus, IdsAreReusedAfterTheLastCountedOne) {
  const int32_t m = popup();
  // Fills the popup with ids 1 through kMenuLastCountedId, given in insert order.
  for (uint32_t i = 0; i < kMenuLastCountedId; ++i) ASSERT_EQ(menu_insert(fs(), m, -1, 0, item("x")), 0);
  const auto& items = fake_.of(menu_native(fs(), m)).items;
  EXPECT_EQ(items.front().id, 1u);
  EXPECT_EQ(items.back().id, kMenuLastCountedId);
  // Every id is in use: the next is the smallest free one above them.
  ASSERT_EQ(menu_insert(fs(), m, -1, 0, item("y")), 0);
  // kMenuLastCountedId is still in use, so the next id is one above it.
  EXPECT_EQ(items.back().id, kMenuLastCountedId + 1);
  // Freed ids come back, smallest first, also from another menu.
  ASSERT_EQ(menu_delete_item(fs(), m, 99), 0);  // id 100
  ASSERT_EQ(menu_delete_item(fs(), m, 4), 0);   // id 5
  const int32_t other = popup();
  // The free ids are 5 and 100, and they are shared across menus. "a" takes 5, cascade "b" takes
  // 100, and "c" finds none free below the top. kMenuLastCountedId + 1 is still held, so "c" gets
  // + 2.
  ASSERT_EQ(menu_insert(fs(), other, -1, 0, item("a")), 0);
  // A cascade insert returns the new submenu's handle instead of 0. Here it is the next handle
  // after other.
  ASSERT_EQ(menu_insert(fs(), other, -1, kMenuCascade, item("b")), 1 + other);
  ASSERT_EQ(menu_insert(fs(), other, -1, 0, item("c")), 0);
  const auto& o = fake_.of(menu_native(fs(), other)).items;
  EXPECT_EQ(o[0].id, 5u);
  EXPECT_EQ(o[1].id, 100u) << "a cascade item takes an id too";
  EXPECT_EQ(o[2].id, kMenuLastCountedId + 2);
}

TEST_F(MacroMenus, ItemInfoFindsNestedItemsByIdAndCutsTheCommand) {
  const int32_t m = bar();
  ASSERT_EQ(menu_insert(fs(), m, -1, 0, item("Top", "top-cmd\tsecond")), 0);
  // The handle of the new submenu comes back. The "ignored" command is not stored, since a
  // cascade's command field holds its submenu handle.
  const int32_t file = menu_insert(fs(), m, -1, kMenuCascade, item("&File", "ignored", "files"));
  ASSERT_GT(file, m);
  MenuStrings deep = item("&Save", "save-file\tfile-save", "file|write");
  deep.help_command = "help save";
  deep.help_message = "Saves the buffer";
  ASSERT_EQ(menu_insert(fs(), file, -1, 0, deep), 0);
  // The library chooses ids, so the test reads this one from the native record.
  const uint32_t id = fake_.of(menu_native(fs(), file)).items[0].id;

  MenuStrings s;
  // The lookup starts at the top menu and descends into cascades to find an id that lives in a
  // submenu.
  ASSERT_EQ(menu_get_item_info(fs(), m, id, &s), 0);
  EXPECT_EQ(s.command, "save-file") << "only the name before the TAB runs";
  EXPECT_EQ(s.categories, "file|write");
  EXPECT_EQ(s.help_command, "help save");
  EXPECT_EQ(s.help_message, "Saves the buffer");
  // An unknown id gives -1, not an error code. Handle 0 is never valid.
  EXPECT_EQ(menu_get_item_info(fs(), m, 999, &s), -1);
  EXPECT_EQ(menu_get_item_info(fs(), 0, id, &s), ERR_INVALID_MENU_HANDLE);

  uint32_t flags = 0;
  ASSERT_EQ(menu_get_item_at(fs(), m, 1, &flags, &s), 0);
  // Items keep the stored flag after insert, and a cascade adds the cascade bit.
  EXPECT_EQ(flags, kMenuStored | kMenuCascade);
  EXPECT_EQ(s.command, std::to_string(file)) << "a cascade's command is its submenu";
  EXPECT_EQ(menu_get_item_at(fs(), m, 2, &flags, &s), ERR_INVALID_ARGUMENT);

  int32_t in = 0, pos = -1;
  // Option 'M' matches by command name and 'C' by category word. The outputs name the menu that
  // holds the item and its position in that menu.
  EXPECT_EQ(menu_find_item(fs(), m, "save-file", 'M', &in, &pos), 0);
  EXPECT_EQ(in, file);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(menu_find_item(fs(), m, "top-cmd", 'M', &in, &pos), 0) << "a command with a TAB matches its name";
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(menu_find_item(fs(), m, "write", 'C', &in, &pos), 0);
  EXPECT_EQ(in, file);
  EXPECT_EQ(menu_find_item(fs(), m, "files", 'C', &in, &pos), 0) << "a cascade item matches by its categories";
  EXPECT_EQ(in, m);
  EXPECT_EQ(pos, 1);
  // Categories match as whole '|' words, so the prefix "wri" finds nothing. Likewise "second"
  // follows the TAB and is not the command name.
  EXPECT_EQ(menu_find_item(fs(), m, "wri", 'C', &in, &pos), ERR_STRING_NOT_FOUND);
  EXPECT_EQ(menu_find_item(fs(), m, "second", 'M', &in, &pos), ERR_STRING_NOT_FOUND);
  EXPECT_EQ(menu_find_item(fs(), popup(), "x", 'M', &in, &pos), ERR_STRING_NOT_FOUND);
}

TEST_F(MacroMenus, SetStateByCategoryPatternsCommandsAndPositions) {
  const int32_t m = bar();
  ASSERT_EQ(menu_insert(fs(), m, -1, 0, item("A", "a", "edit|file")), 0);
  ASSERT_EQ(menu_insert(fs(), m, -1, 0, item("B", "b", "file")), 0);
  ASSERT_EQ(menu_insert(fs(), m, -1, 0, item("C", "c", "editor")), 0);
  const int32_t sub = menu_insert(fs(), m, -1, kMenuCascade, item("D", {}, "view"));
  ASSERT_EQ(menu_insert(fs(), sub, -1, 0, item("E", "e\tmore", "edit")), 0);
  ASSERT_EQ(menu_insert(fs(), sub, -1, 0, item("-", {}, "view")), 0);
  // The cascade bit is masked out so the cascade item "D" can be compared with the same 8/4 values
  // as the plain items.
  auto flags_of = [&](int32_t menu, int32_t p) {
    uint32_t f = 0;
    MenuStrings s;
    menu_get_item_at(fs(), menu, p, &f, &s);
    return f & ~kMenuCascade;
  };

  struct Case {
    const char* key;
    char option;
    std::vector<uint32_t> top, inner;  // flags afterwards; the set is 4 (disabled)
    ErrorCode rc;
  };
  // Worked case: "edit" disables only A (edit|file) and inner E. C's "editor" is a different word.
  // "!edit" disables every item without the word, cascade D included, but never the "-" separator.
  // "!" negates the empty word, which no item has, so all items except the separator are disabled.
  // 'P' picks a position in the top menu only, and 4 equals the count, so it is rejected.
  const Case cases[] = {
      {"edit", 'C', {4, 8, 8, 8}, {4, 8}, 0},   // "editor" is not "edit"
      {"!edit", 'C', {8, 4, 4, 4}, {8, 8}, 0},  // cascade items too; the separator keeps its state
      {"!edit|view", 'C', {8, 4, 4, 4}, {8, 8}, 0},
      {"file|view", 'C', {4, 4, 8, 4}, {8, 8}, 0},
      {"e", 'M', {8, 8, 8, 8}, {4, 8}, 0},  // the name before the TAB
      {"more", 'M', {8, 8, 8, 8}, {8, 8}, ERR_STRING_NOT_FOUND},
      {"nothing", 'C', {8, 8, 8, 8}, {8, 8}, ERR_STRING_NOT_FOUND},
      {"!", 'C', {4, 4, 4, 4}, {4, 8}, 0},  // a negated empty word: no item has it
      {"2", 'P', {8, 8, 4, 8}, {8, 8}, 0},
      {"4", 'P', {8, 8, 8, 8}, {8, 8}, ERR_INVALID_ARGUMENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.option);
    // Back to the state after the inserts.
    for (int32_t p = 0; p < 4; ++p) menu_set_state(fs(), m, std::to_string(p), kMenuStored, 'P', nullptr);
    for (int32_t p = 0; p < 2; ++p) menu_set_state(fs(), sub, std::to_string(p), kMenuStored, 'P', nullptr);
    EXPECT_EQ(menu_set_state(fs(), m, c.key, kMenuDisabled, c.option, nullptr), c.rc);
    std::vector<uint32_t> top, inner;
    for (int32_t p = 0; p < 4; ++p) top.push_back(flags_of(m, p));
    for (int32_t p = 0; p < 2; ++p) inner.push_back(flags_of(sub, p));
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(inner, c.inner);
  }
  // Through every case the separator's native flags stayed as inserted, so the library never sent
  // it a modify.
  EXPECT_EQ(fake_.of(menu_native(fs(), sub)).items[1].flags, 0u) << "the separator was never modified";
}

TEST_F(MacroMenus, SameStateTwiceChangesNothingAndStringsReindex) {
  const int32_t m = popup();
  ASSERT_EQ(menu_insert(fs(), m, -1, kMenuChecked, item("One", "one", "x")), 0);
  // The flags given to insert reach the native item unchanged.
  EXPECT_EQ(fake_.of(menu_native(fs(), m)).items[0].flags, kMenuChecked) << "insert flags go to the native item";
  fake_.modifies = 0;
  // The item is already in the stored state, so asking for it again sends nothing to the native
  // layer.
  EXPECT_EQ(menu_set_state(fs(), m, "one", kMenuStored, 'M', nullptr), 0);
  EXPECT_EQ(fake_.modifies, 0) << "flags already 8 after the insert";
  // Two identical disables cost one modify: the second finds the state already set.
  EXPECT_EQ(menu_set_state(fs(), m, "one", kMenuDisabled, 'M', nullptr), 0);
  EXPECT_EQ(menu_set_state(fs(), m, "one", kMenuDisabled, 'M', nullptr), 0);
  EXPECT_EQ(fake_.modifies, 1);
  EXPECT_EQ(fake_.of(menu_native(fs(), m)).items[0].flags, kMenuDisabled);

  // New command and categories: the index follows them.
  MenuStrings s;
  // Only command and categories are given. The empty caption and help strings leave those fields
  // as they were.
  s.command = "renamed";
  s.categories = "y";
  EXPECT_EQ(menu_set_state(fs(), m, "one", 0, 'M', &s), 0);
  // The lookup index follows the change: the old command and old category no longer match, and the
  // new ones do.
  EXPECT_EQ(menu_set_state(fs(), m, "one", 1, 'M', nullptr), ERR_STRING_NOT_FOUND);
  EXPECT_EQ(menu_set_state(fs(), m, "x", 1, 'C', nullptr), ERR_STRING_NOT_FOUND);
  EXPECT_EQ(menu_set_state(fs(), m, "renamed", 1, 'M', nullptr), 0);
  EXPECT_EQ(menu_set_state(fs(), m, "y", 4, 'C', nullptr), 0);
  uint32_t flags = 0;
  MenuStrings back;
  ASSERT_EQ(menu_get_item_at(fs(), m, 0, &flags, &back), 0);
  EXPECT_EQ(back.caption, "One") << "an empty string leaves the field";
  // Items added after the first lookup are found too.
  ASSERT_EQ(menu_insert(fs(), m, 0, 0, item("Two", "two")), 0);
  EXPECT_EQ(menu_set_state(fs(), m, "two", 4, 'M', nullptr), 0);
  // The search stays within the menu it is given. A fresh popup does not see another menu's
  // commands.
  EXPECT_EQ(menu_set_state(fs(), popup(), "two", 4, 'M', nullptr), ERR_STRING_NOT_FOUND);
}

TEST_F(MacroMenus, KeyTextsMoveToTheItemThatRunsTheCommand) {
  const int32_t m = bar();
  ASSERT_EQ(menu_insert(fs(), m, -1, kMenuChecked, item("&Save", "save-file")), 0);
  const int32_t sub = menu_insert(fs(), m, -1, kMenuCascade, item("&More"));
  ASSERT_EQ(menu_insert(fs(), sub, -1, 0, item("Save &As", "prompt save-as\tsave-as")), 0);
  ASSERT_EQ(menu_insert(fs(), sub, -1, 0, item("Also save", "save-file")), 0);
  ASSERT_EQ(menu_insert(fs(), sub, -1, 0, item("Saver", "save-file-as")), 0);

  struct Case {
    const char* command;
    const char* key;
    char option;
    std::vector<std::string> top, inner;
  };
  // A key text is added to the caption after a TAB on every item whose command has the given
  // TAB-separated word ("prompt save-as\tsave-as" runs save-as). "save-file-as" is a different
  // word. Setting a key moves it off its previous holder, as Ctrl+S does from Save to Save As. 'U'
  // removes one key text wherever it is, and 'C' clears them all.
  const Case cases[] = {
      {"save-file", "Ctrl+S", 'B', {"&Save\tCtrl+S", "&More"}, {"Save &As", "Also save\tCtrl+S", "Saver"}},
      {"save-as", "Ctrl+S", 'B', {"&Save", "&More"}, {"Save &As\tCtrl+S", "Also save", "Saver"}},
      {"save-as", "F12", 'B', {"&Save", "&More"}, {"Save &As\tF12", "Also save", "Saver"}},
      {"save-file", "F2", 'B', {"&Save\tF2", "&More"}, {"Save &As\tF12", "Also save\tF2", "Saver"}},
      {"", "F12", 'U', {"&Save\tF2", "&More"}, {"Save &As", "Also save\tF2", "Saver"}},
      {"", "", 'C', {"&Save", "&More"}, {"Save &As", "Also save", "Saver"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.key + " " + c.option);
    EXPECT_EQ(menu_set_key_text(fs(), m, c.command, c.key, c.option), 0);
    EXPECT_EQ(captions(m), c.top);
    EXPECT_EQ(captions(sub), c.inner);
    uint32_t flags = 0;
    MenuStrings s;
    ASSERT_EQ(menu_get_item_at(fs(), sub, 1, &flags, &s), 0);
    // The caption the macro side reads back carries the same key text as the native item.
    EXPECT_EQ(s.caption, c.inner[1]) << "the stored caption follows the native one";
  }
  // A key text change rewrites the caption only. The flags from insert survive.
  EXPECT_EQ(fake_.of(menu_native(fs(), m)).items[0].flags, kMenuChecked) << "a new key text keeps the check mark";
  EXPECT_EQ(menu_set_key_text(fs(), 0, "x", "y", 'B'), ERR_INVALID_MENU_HANDLE);
}

TEST_F(MacroMenus, AttachDestroyAndPopups) {
  WindowObject* f = frame();
  WindowObject* w = form();
  const int32_t m = bar();
  const int32_t p = popup();
  const int32_t list = menu_insert(fs(), m, -1, kMenuCascade, item("&Window"));
  // Returns the next handle after the first submenu. This second cascade checks that the window
  // list is found by exact caption.
  ASSERT_EQ(menu_insert(fs(), m, 0, kMenuCascade, item("&Windows")), list + 1);

  // 77 is not a live handle.
  EXPECT_EQ(menu_attach(fs(), f, 77), ERR_INVALID_MENU_HANDLE);
  // Only a bar can be attached. The popup is refused with its own error.
  EXPECT_EQ(menu_attach(fs(), f, p), ERR_MENU_CANNOT_BE_POPUP);
  EXPECT_EQ(menu_attach(fs(), f, m), 0);
  EXPECT_EQ(form_object(f).menu, m);
  EXPECT_EQ(fake_.attached[f->handle], menu_native(fs(), m));
  // The attach op gets the bar and, as the window list, the submenu whose caption is exactly
  // "&Window". "&Windows" does not match.
  EXPECT_EQ(fake_.window_list[f->handle], menu_native(fs(), list)) << "the submenu captioned exactly \"&Window\"";
  // Attaching the same bar to the same window again succeeds without change.
  EXPECT_EQ(menu_attach(fs(), f, m), 0) << "again: nothing to do";
  EXPECT_EQ(menu_attach(fs(), w, m), ERR_MENU_ALREADY_ATTACHED);
  // An attached bar cannot be destroyed. A submenu has no native menu of its own to destroy.
  EXPECT_EQ(menu_destroy_by_macro(fs(), m), ERR_INVALID_ARGUMENT) << "attached";
  EXPECT_EQ(menu_destroy_by_macro(fs(), list), ERR_INVALID_ARGUMENT) << "no native menu of its own";
  // Handle 0 detaches. The form record and the native attachment are both cleared.
  EXPECT_EQ(menu_attach(fs(), f, 0), 0);
  EXPECT_EQ(form_object(f).menu, 0);
  EXPECT_EQ(fake_.attached[f->handle], nullptr);
  EXPECT_EQ(menu_attach(fs(), w, m), 0) << "free again after the detach";
  const int32_t second = bar();
  EXPECT_EQ(menu_attach(fs(), w, second), 0);
  // Attaching "second" to w released m, so m is unattached and can now be destroyed. Its submenus
  // go with it.
  EXPECT_EQ(menu_destroy_by_macro(fs(), m), 0) << "the old bar was let go";
  EXPECT_EQ(menu_item_count(fs(), m), ERR_INVALID_MENU_HANDLE);
  EXPECT_EQ(menu_item_count(fs(), list), ERR_INVALID_MENU_HANDLE) << "submenus go with it";

  // Only popups can be tracked. A refused track is reported as its own error.
  EXPECT_EQ(menu_track_popup(fs(), w, second, 0x2000, 1, 2), ERR_MENU_MUST_BE_POPUP);
  EXPECT_EQ(menu_track_popup(fs(), w, p, 0x2000, 1, 2), 0);
  fake_.refuse_track = true;
  EXPECT_EQ(menu_track_popup(fs(), w, p, 0x2000, 1, 2), ERR_UNABLE_TO_DISPLAY_POPUP);
  int32_t shown_for = 0, shown = 0;
  // Once tracking is over this returns false. It still reports the window and popup last shown, so
  // a chosen item's command can run for that window.
  EXPECT_FALSE(menu_popup_tracking(fs(), &shown_for, &shown)) << "tracking ended";
  EXPECT_EQ(shown_for, w->handle) << "the chosen item's command runs for it";
  EXPECT_EQ(shown, p);

  // A popup stays usable until the deferred destroy comes.
  ASSERT_EQ(menu_insert(fs(), p, -1, 0, item("Cut", "cut")), 0);
  // A popup destroy only posts a deferred destroy. The menu keeps its items until
  // menu_destroy_deferred runs.
  EXPECT_EQ(menu_destroy_by_macro(fs(), p), 0);
  EXPECT_EQ(fake_.posted, std::vector<int32_t>{p});
  EXPECT_EQ(menu_item_count(fs(), p), 1);
  XfMenu* native = menu_native(fs(), p);
  menu_destroy_deferred(fs(), p);
  EXPECT_EQ(menu_item_count(fs(), p), ERR_INVALID_MENU_HANDLE);
  menu_popup_tracking(fs(), &shown_for, &shown);
  // After the deferred destroy the popup is no longer reported as shown, and its native menu is
  // gone.
  EXPECT_EQ(shown, 0) << "a destroyed popup is not named any more";
  EXPECT_EQ(fake_.menus.count(native), 0u);

  // Closing: every menu without a window goes, attached ones stay.
  const int32_t loose = popup();
  // Removes every menu not attached to a window. The bar attached to w survives with its items.
  menu_destroy_unattached(fs());
  EXPECT_EQ(menu_item_count(fs(), loose), ERR_INVALID_MENU_HANDLE);
  EXPECT_EQ(menu_item_count(fs(), second), 0);

  fake_.fail_create = true;
  // A failed native create makes menu_create return -1.
  EXPECT_EQ(menu_create(fs(), nullptr, 1), -1);
}

TEST_F(MacroMenus, CategoryWordsAndPatterns) {
  struct Case {
    const char* list;
    const char* pattern;
    bool match;
  };
  // Lists are '|'-separated words, and patterns are '|'-separated alternatives where '!' negates
  // one. Empty list words are ignored ("edit|" has edit). An empty pattern or alternative matches
  // nothing, so "nothing|" fails on "file". "!edit|edit" matches any list, since either term
  // holds.
  const Case cases[] = {
      {"edit|file", "file", true}, {"edit|file", "edit", true},  {"editor", "edit", false},   {"edit", "editor", false},
      {"a|edit|b", "edit", true},  {"", "edit", false},          {"edit", "", false},         {"edit", "!edit", false},
      {"file", "!edit", true},     {"edit", "!edit|edit", true}, {"x", "!edit|edit", true},   {"ed|it", "ed|it", true},
      {"edit|", "edit", true},     {"|edit", "edit", true},      {"file", "nothing|", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(category_pattern_match(c.list, c.pattern), c.match) << c.list << " ~ " << c.pattern;
  // A 1023-byte term is skipped and can never match. At 1022 bytes the same comparison succeeds.
  const std::string long_term(1023, 'w');
  EXPECT_FALSE(category_pattern_match(long_term, long_term)) << "a term over 1022 bytes is skipped";
  EXPECT_TRUE(category_pattern_match(long_term.substr(1), long_term.substr(1)));
  // The word must match a whole TAB-separated field: "save-as-copy" does not contain the word
  // "save-as", and the empty word is never found.
  EXPECT_TRUE(word_in_list("a\tsave-as\tb", "save-as", '\t'));
  EXPECT_FALSE(word_in_list("save-as-copy", "save-as", '\t'));
  EXPECT_FALSE(word_in_list("x", "", '\t'));
}

// ---- menu resources ----

class MenuResources : public MacroMenus {
 protected:
  // The handle carries the template's names index above bit 16 and a record number in the low 16
  // bits, as read and the tests below take it apart.
  int64_t resource(const char* name = "frame-menu") {
    const int32_t h = menu_resource_create(interp_, name);
    EXPECT_GT(h, 0);
    return h;
  }
  PropertyBlock read(int64_t h, uint32_t record) {
    PropertyBlock b{};
    // Fails the test, but still returns the zeroed block, when the record cannot be read.
    EXPECT_TRUE(tpl_read(interp_, static_cast<uint32_t>(h >> 16), record, &b));
    return b;
  }
  std::string caption(int64_t h, uint32_t record) {
    return std::string(tpl_string(interp_, read(h, record), Prop::Caption));
  }
};

TEST_F(MenuResources, LoadedMenuEqualsTheMenuBuiltItemByItem) {
  struct Row {
    int parent;  // -1 the top menu, else the row that made the submenu
    uint32_t flags;
    MenuStrings s;
  };
  auto strings = [](const char* caption, const char* command, const char* cats, const char* help, const char* message) {
    MenuStrings s;
    s.caption = caption, s.command = command, s.categories = cats, s.help_command = help, s.help_message = message;
    return s;
  };
  // Each row's parent indexes an earlier row that made a submenu. Row 3 "&Recent" nests inside
  // "&File", and "&Empty" is a cascade with no children.
  const std::vector<Row> rows = {
      {-1, kMenuCascade, strings("&File", "", "file", "help file", "File commands")},
      {0, 0, strings("&Open", "open-file", "file|read", "", "Opens a file")},
      {0, kMenuChecked | kMenuDisabled, strings("&Save\tF2", "save-file", "", "help save", "")},
      {0, kMenuCascade, strings("&Recent", "", "", "", "")},
      {3, 0, strings("one.txt", "edit one.txt", "", "", "")},
      {0, 0, strings("-", "", "", "", "")},
      {-1, 0, strings("&Help", "help-keys\tkeys", "help", "", "")},
      {-1, kMenuCascade, strings("&Empty", "", "", "", "")},
  };
  const int64_t res = resource();
  std::vector<int64_t> res_handles;
  const int32_t live = bar();
  std::vector<int32_t> live_handles;
  for (const Row& r : rows) {
    // The same tree is built twice: once as resource records, once as a live bar. The handles of
    // each side are kept in row order.
    const int64_t rp = r.parent < 0 ? res : res_handles[r.parent];
    const int32_t rr = menu_resource_insert(interp_, rp, -1, r.flags, r.s);
    ASSERT_GE(rr, 0);
    res_handles.push_back(rr);
    const int32_t lp = r.parent < 0 ? live : live_handles[r.parent];
    // Items loaded from a resource are enabled and unchecked.
    const int32_t lr = menu_insert(fs(), lp, -1, r.flags & kMenuCascade, r.s);
    ASSERT_GE(lr, 0);
    live_handles.push_back(lr);
  }
  // Three top-level records: "&File", "&Help" and "&Empty".
  EXPECT_EQ(menu_resource_child_count(interp_, res), 3);
  // Record 3 belongs to the third row, "&Save". The resource keeps its checked and disabled bits,
  // even though loading drops them.
  EXPECT_EQ(prop_field_value(read(res, 3), Prop::Checked), 1) << "the checked bit is kept in the record";
  EXPECT_EQ(prop_field_value(read(res, 3), Prop::Enabled), 0) << "disabled";

  // The loaded bar must describe itself exactly like the bar built item by item, nested submenus
  // included.
  const int32_t loaded = menu_load_resource(fs(), nullptr, res, 1);
  ASSERT_GT(loaded, 0);
  EXPECT_EQ(described(loaded), described(live));
  EXPECT_EQ(captions(loaded), captions(live));
  // Every native item of the loaded bar and its "&File" submenu has flags 0.
  for (const FakeItem& it : fake_.of(menu_native(fs(), loaded)).items) EXPECT_EQ(it.flags, 0u) << it.caption;
  const FakeItem& file = fake_.of(menu_native(fs(), loaded)).items[0];
  ASSERT_NE(file.sub, nullptr);
  EXPECT_EQ(fake_.captions(file.sub), (std::vector<std::string>{"&Open", "&Save\tF2", "&Recent", "-"}));
  for (const FakeItem& it : fake_.of(file.sub).items) EXPECT_EQ(it.flags, 0u) << it.caption;

  // An empty resource gives an empty popup; a bad handle a clean failure.
  const int32_t empty = menu_load_resource(fs(), nullptr, resource("empty"), 0);
  ASSERT_GT(empty, 0);
  EXPECT_EQ(menu_item_count(fs(), empty), 0);
  const int32_t live_before = menus_live(fs());
  // res | 2 names an item record, not a menu. 5 has no names index above bit 16. In both cases the
  // menu already made is destroyed, so the live count does not change.
  EXPECT_EQ(menu_load_resource(fs(), nullptr, res | 2, 1), ERR_INVALID_ARGUMENT) << "an item record";
  EXPECT_EQ(menu_load_resource(fs(), nullptr, 5, 1), ERR_INVALID_ARGUMENT) << "no template part";
  EXPECT_EQ(menus_live(fs()), live_before) << "the new menu is destroyed again";
}

TEST_F(MenuResources, LinkUnlinkAndMove) {
  const int64_t res = resource();
  // Walks the ring of next links from the menu's first child until it returns there. The 50-entry
  // cap keeps a damaged ring from looping forever.
  auto order = [&](int64_t menu) {
    std::vector<std::string> out;
    PropertyBlock m = read(menu, static_cast<uint32_t>(menu & 0xFFFF));
    if (m.child == 0) return out;
    uint32_t r = m.child;
    do {
      out.push_back(caption(menu, r));
      r = read(menu, r).next;
    } while (r != m.child && out.size() < 50);
    return out;
  };
  // Traced order: "b", then "a" at 0 before it, "d" at 99 (past the count, so appended), "c" at 2
  // between b and d, and "e" appended by -1.
  ASSERT_EQ(menu_resource_insert(interp_, res, 0, 0, item("b")), 0);
  ASSERT_EQ(menu_resource_insert(interp_, res, 0, 0, item("a")), 0);   // new first child
  ASSERT_EQ(menu_resource_insert(interp_, res, 99, 0, item("d")), 0);  // past the count appends
  ASSERT_EQ(menu_resource_insert(interp_, res, 2, 0, item("c")), 0);
  ASSERT_EQ(menu_resource_insert(interp_, res, -1, 0, item("e")), 0);
  EXPECT_EQ(order(res), (std::vector<std::string>{"a", "b", "c", "d", "e"}));

  // The count is 5, so 5 is out of range, and unlink takes no negative position.
  EXPECT_EQ(menu_resource_unlink(interp_, res, 5), ERR_INVALID_ARGUMENT);
  EXPECT_EQ(menu_resource_unlink(interp_, res, -1), ERR_INVALID_ARGUMENT);
  EXPECT_EQ(menu_resource_delete(interp_, res, 0), 0);
  EXPECT_EQ(order(res), (std::vector<std::string>{"b", "c", "d", "e"}));
  // Position 3 is now "e", the last child. Removing it must close the ring back to the first
  // child.
  EXPECT_EQ(menu_resource_delete(interp_, res, 3), 0);
  EXPECT_EQ(order(res), (std::vector<std::string>{"b", "c", "d"}));
  // A freed record is taken again before the template grows.
  const uint32_t before = tpl_record_count(interp_, static_cast<uint32_t>(res >> 16));
  // The cascade takes the record freed by a delete, so the record count does not grow.
  const int32_t sub = menu_resource_insert(interp_, res, 1, kMenuCascade, item("S"));
  ASSERT_GT(sub, 0);
  EXPECT_EQ(tpl_record_count(interp_, static_cast<uint32_t>(res >> 16)), before);
  ASSERT_EQ(menu_resource_insert(interp_, sub, -1, 0, item("only")), 0);

  // Moving the only child of a submenu leaves it without children.
  EXPECT_EQ(menu_resource_move(interp_, sub, 0, res, 0), 0);
  EXPECT_EQ(read(sub, static_cast<uint32_t>(sub & 0xFFFF)).child, 0);
  EXPECT_EQ(order(res), (std::vector<std::string>{"only", "b", "S", "c", "d"}));
  // Position 2 of res is now "S" itself, so moving it into sub would put a submenu inside itself.
  EXPECT_EQ(menu_resource_move(interp_, res, 2, sub, 0), ERR_INVALID_ARGUMENT) << "a submenu into itself";
  EXPECT_EQ(menu_resource_move(interp_, res, -1, sub, 0), ERR_INVALID_ARGUMENT);
  EXPECT_EQ(menu_resource_move(interp_, res, 0, resource("other"), 0), ERR_INVALID_ARGUMENT) << "another template";
  EXPECT_EQ(menu_resource_move(interp_, res | 1, 0, res, 0), ERR_INVALID_MENU_HANDLE) << "an item is no menu";
  // Position 4 of res is "d". Position -1 appends it to sub, which is empty.
  EXPECT_EQ(menu_resource_move(interp_, res, 4, sub, -1), 0);
  EXPECT_EQ(order(sub), (std::vector<std::string>{"d"}));

  // Deleting a submenu frees its whole subtree.
  EXPECT_EQ(menu_resource_delete(interp_, res, 2), 0);
  EXPECT_EQ(read(sub, static_cast<uint32_t>(sub & 0xFFFF)).type, 0);
  EXPECT_FALSE(menu_resource_is_menu(interp_, sub));
}

TEST_F(MenuResources, KeyTexts) {
  const int64_t res = resource();
  ASSERT_EQ(menu_resource_insert(interp_, res, -1, 0, item("&Save", "save-file")), 0);
  ASSERT_EQ(menu_resource_insert(interp_, res, -1, 0, item("Save &As", "save-as\tsave-file")), 0);
  ASSERT_EQ(menu_resource_insert(interp_, res, -1, 0, item("Saver", "save-file-as")), 0);
  const int32_t sub = menu_resource_insert(interp_, res, -1, kMenuCascade, item("&More\tX", "save-file"));
  ASSERT_GT(sub, 0);
  auto all = [&] {
    std::vector<std::string> out;
    // Records 1 to 4 are the four items in insert order.
    for (uint32_t r = 1; r <= 4; ++r) out.push_back(caption(res, r));
    return out;
  };
  struct Case {
    const char* command;
    const char* key;
    char option;
    std::vector<std::string> captions;
  };
  // Key texts apply only to item records. The cascade "&More\tX" runs save-file too, but keeps its
  // caption. "save-as\tsave-file" matches save-file through its second word. 'U' removes only F2,
  // and 'C' twice shows that clearing is idempotent.
  const Case cases[] = {
      {"save-file", "F2", 'B', {"&Save\tF2", "Save &As\tF2", "Saver", "&More\tX"}},  // menu records are left
      {"save-as", "F2", 'B', {"&Save", "Save &As\tF2", "Saver", "&More\tX"}},
      {"save-file-as", "F3", 'B', {"&Save", "Save &As\tF2", "Saver\tF3", "&More\tX"}},
      {"", "F2", 'U', {"&Save", "Save &As", "Saver\tF3", "&More\tX"}},
      {"", "", 'C', {"&Save", "Save &As", "Saver", "&More\tX"}},
      {"", "", 'C', {"&Save", "Save &As", "Saver", "&More\tX"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.key + " " + c.option);
    EXPECT_EQ(menu_resource_key_text(interp_, res, c.command, c.key, c.option), 0);
    EXPECT_EQ(all(), c.captions);
  }
  // A handle with no record bits, just the names index, is accepted. Index 0 and an index of no
  // template are rejected.
  EXPECT_EQ(menu_resource_key_text(interp_, res >> 16, "save-file", "F9", 'B'), 0) << "a bare names index";
  EXPECT_EQ(caption(res, 1), "&Save\tF9");
  EXPECT_EQ(menu_resource_key_text(interp_, 0, "x", "y", 'B'), ERR_INVALID_NAME_INDEX);
  EXPECT_EQ(menu_resource_key_text(interp_, int64_t{4000} << 16, "x", "y", 'B'), ERR_INVALID_NAME_INDEX);
}

// A record of no menu type outside the tree (a damaged state file) is not
// an item: its words are not strings of the resource, so key texts leave it
// alone and never release an item's caption through it.
TEST_F(MenuResources, KeyTextsTouchOnlyItemRecords) {
  const int64_t res = resource();
  ASSERT_EQ(menu_resource_insert(interp_, res, -1, 0, item("&Open", "open-file")), 0);
  ASSERT_EQ(menu_resource_insert(interp_, res, -1, 0, item("&Save\tF2", "save-file")), 0);
  const uint32_t index = static_cast<uint32_t>(res >> 16);
  // Record 1 leaves the ring and becomes a stray whose caption word holds
  // the handle of record 2's caption.
  ASSERT_EQ(menu_resource_unlink(interp_, res, 0), 1);
  PropertyBlock stray = read(res, 1);
  // Its own strings are released first. Its caption word can then point at record 2's caption
  // without owning it.
  tpl_clear_strings(interp_, stray);
  // 256 is no menu type, so the record is neither a menu nor an item.
  stray.type = 256;
  stray.words[6] = static_cast<uint32_t>(prop_get_field(read(res, 2), Prop::Caption));
  ASSERT_NE(stray.words[6], 0u);
  ASSERT_TRUE(tpl_write(interp_, index, 1, stray));

  // Clearing all key texts trims record 2's caption and leaves the stray's words untouched.
  // Through the stray, record 2's caption string is never released a second time.
  EXPECT_EQ(menu_resource_key_text(interp_, res, "", "", 'C'), 0);
  EXPECT_EQ(caption(res, 2), "&Save");
  EXPECT_EQ(read(res, 1).words[6], stray.words[6]) << "the stray is left as it was";
  // The resource still passes its check when its block is read again.
  ASSERT_GE(tpl_add_control(interp_, index), 0);
  EXPECT_EQ(tpl_load(interp_, index), 0);
  EXPECT_EQ(caption(res, 2), "&Save");
}

TEST_F(MenuResources, DamagedRingsAreRefusedNotFollowed) {
  const int64_t res = resource();
  const int32_t sub = menu_resource_insert(interp_, res, -1, kMenuCascade, item("S"));
  ASSERT_EQ(menu_resource_insert(interp_, sub, -1, 0, item("a")), 0);
  ASSERT_EQ(menu_resource_insert(interp_, sub, -1, 0, item("b")), 0);
  const uint32_t index = static_cast<uint32_t>(res >> 16);
  struct Damage {
    const char* what;
    uint32_t record;
    int field;  // 0 next, 1 child, 2 type
    uint16_t value;
    bool ring_broken;  // the submenu's children cannot be walked
  };
  // Records are 1 "S", 2 "a" and 3 "b". Each case breaks a single field and restores it
  // afterwards. "a"'s next points past the records, "b"'s next points to itself so the ring never
  // returns to "a", "S" becomes its own child, "a" takes type 4, and "b" takes the free type 0.
  const Damage cases[] = {
      {"a next link past the records", 2, 0, 40, true},
      {"a ring that never comes back to its first child", 3, 0, 3, true},
      {"a submenu that is its own child", 1, 1, 1, false},
      {"a record of a form's type", 2, 2, 4, false},
      {"a free record in the ring", 3, 2, 0, true},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    PropertyBlock saved = read(res, d.record);
    PropertyBlock b = saved;
    (d.field == 0 ? b.next : d.field == 1 ? b.child : b.type) = d.value;
    ASSERT_TRUE(tpl_write(interp_, index, d.record, b));
    const int32_t live = menus_live(fs());
    // Loading must fail, and any menus made along the way are destroyed again, so the live count
    // stays the same.
    EXPECT_LT(menu_load_resource(fs(), nullptr, res, 1), 0);
    EXPECT_EQ(menus_live(fs()), live);
    if (d.ring_broken) {
      // Counting walks the submenu's ring, so only a broken ring makes the submenu unusable as a
      // menu.
      EXPECT_EQ(menu_resource_child_count(interp_, sub), ERR_INVALID_MENU_HANDLE);
    }
    ASSERT_TRUE(tpl_write(interp_, index, d.record, saved));
  }
  EXPECT_GT(menu_load_resource(fs(), nullptr, res, 1), 0) << "mended again";
}

// ---- the built-ins ----

TEST_F(MacroMenus, BuiltinsAndTheirCodes) {
  WindowObject* f = form();                                    // current: a form of its own may carry a bar
  prop_set_field(form_object(f).props, Prop::BorderStyle, 2);  // a sizable border
  ASSERT_EQ(object_current(ts()), f);
  const int64_t res = menu_resource_create(interp_, "bi-menu");
  ASSERT_GT(res, 0);
  const std::string r = std::to_string(res);

  // Flag 16 makes a submenu record, and its handle comes back in rc.
  Out o = call("insert_menu_item", {r, "0", "16", "&File"});
  ASSERT_EQ(o.raised, 0);
  const std::string file = o.rc;
  EXPECT_GT(std::stoll(file), res) << "the submenu record's handle";
  EXPECT_EQ(call("insert_menu_item", {file, "0", "0", "&Save", "save-file", "file", "help save", "Saves"}).rc, "0");
  EXPECT_EQ(call("insert_menu_item", {file, "0", "0", "&Open", "open-file"}).rc, "0");
  // Menu 0 with a names index sets the key text on the resource, before the load.
  EXPECT_EQ(call("set_menu_key_text", {"0", r, "save-file", "Ctrl+S"}).rc, "0");
  o = call("load_menu", {r});
  const std::string m = o.value;
  ASSERT_GT(std::stoi(m), 0);
  // The loaded bar has only "&File" at its top.
  EXPECT_EQ(call("menu_item_count", {m}).value, "1");
  EXPECT_EQ(call("set_object_menu", {m}).rc, "0");
  EXPECT_EQ(form_object(f).menu, std::stoi(m));

  // "&Open" was inserted at 0 after "&Save", so "&Save" is at position 1 of the submenu. The two
  // vars are that submenu's handle and the position.
  o = call("find_menu_item", {m, "save-file", "M"});
  EXPECT_EQ(o.value, "0");
  ASSERT_EQ(o.vars.size(), 2u);
  const std::string sub = o.vars[0];
  EXPECT_EQ(o.vars[1], "1");
  // The last argument is how many result variables the call fills. Here they are flags, caption,
  // command, categories, help command and help message.
  o = call("get_menu_item", {sub, "save-file", "M"}, 6);
  EXPECT_EQ(o.rc, "0");
  EXPECT_EQ(o.vars, (std::vector<std::string>{"8", "&Save\tCtrl+S", "save-file", "file", "help save", "Saves"}));
  o = call("get_menu_item", {m, "0", "P"}, 3);
  // A cascade reports the stored flag plus 16, and its submenu handle in place of a command.
  EXPECT_EQ(o.vars, (std::vector<std::string>{"24", "&File", sub}));
  // Set by category "file". Only the help message is non-empty, so it is the only string field
  // that changes.
  EXPECT_EQ(call("set_menu_item", {sub, "file", "1", "C", "", "", "", "", "Writes"}).rc, "0");
  EXPECT_EQ(call("get_menu_item", {sub, "1", "P"}, 6).vars[5], "Writes");
  EXPECT_EQ(call("set_menu_key_text", {m, "0", "open-file", "Ctrl+O"}).rc, "0");
  EXPECT_EQ(call("get_menu_item", {sub, "0", "P"}, 2).vars[1], "&Open\tCtrl+O");
  EXPECT_EQ(call("delete_menu_item", {sub, "0"}).rc, "0");
  EXPECT_EQ(call("menu_item_count", {sub}).value, "1");
  // Deleting from the resource does not touch the loaded menu. Position 1 of the "&File" record is
  // "&Save".
  EXPECT_EQ(call("delete_menu_item", {file, "1"}).rc, "0") << "from the resource";
  EXPECT_EQ(menu_resource_child_count(interp_, std::stoll(file)), 1);

  struct Row {
    const char* mnemonic;
    std::vector<std::string> args;
    int group;
    ErrorCode code;  // rc, or the pushed value for the built-ins that return
  };
  // group is the result-variable count passed to call. code is compared against rc, or against the
  // pushed value for the built-ins that push one.
  const Row rows[] = {
      {"set_menu_item", {"0", "x", "0"}, 0, ERR_INVALID_MENU_HANDLE},
      {"set_menu_item", {m, "nothing", "0"}, 0, ERR_STRING_NOT_FOUND},
      {"get_menu_item", {"0", "x"}, 1, ERR_INVALID_MENU_HANDLE},
      {"show_popup_menu", {"0"}, 0, ERR_INVALID_MENU_HANDLE},
      {"show_popup_menu", {m}, 0, ERR_MENU_MUST_BE_POPUP},
      {"menu_item_count", {"0"}, 0, ERR_INVALID_MENU_HANDLE},
      {"destroy_menu", {"0"}, 0, ERR_INVALID_MENU_HANDLE},
      {"destroy_menu", {m}, 0, ERR_INVALID_ARGUMENT},
      {"delete_menu_item", {"0", "0"}, 0, ERR_INVALID_MENU_HANDLE},
      {"delete_menu_item", {r, "7"}, 0, ERR_INVALID_ARGUMENT},
      {"insert_menu_item", {"0", "0", "0", "x"}, 0, ERR_INVALID_MENU_HANDLE},
      {"insert_menu_item", {m, "2", "0", "x"}, 0, ERR_INVALID_ARGUMENT},
      {"insert_menu_item", {r + "1", "0", "0", "x"}, 0, ERR_INVALID_MENU_HANDLE},
      {"find_menu_item", {"0", "x"}, 0, ERR_INVALID_MENU_HANDLE},
      {"find_menu_item", {m, "none", "M"}, 0, ERR_STRING_NOT_FOUND},
      {"set_menu_key_text", {"99", "0", "c", "k"}, 0, ERR_INVALID_MENU_HANDLE},
      {"set_menu_key_text", {"0", "4000", "c", "k"}, 0, ERR_INVALID_NAME_INDEX},
      {"set_object_menu", {"99"}, 0, ERR_INVALID_MENU_HANDLE},
      {"load_menu", {"5"}, 0, ERR_INVALID_ARGUMENT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.mnemonic) + " " + row.args[0]);
    // A built-in that pushes a result reports its code there. Any other built-in reports it in rc.
    o = call(row.mnemonic, row.args, row.group);
    const auto info = opcode_find(row.mnemonic);
    ASSERT_TRUE(info.has_value());
    if (info->info->pushes == 1)
      EXPECT_EQ(o.value, std::to_string(row.code));
    else
      EXPECT_EQ(o.rc, std::to_string(row.code));
  }

  // Option letters outside their sets, and the move between kinds.
  EXPECT_EQ(call("set_menu_item", {m, "x", "0", "Z"}).raised, ERR_INVALID_ARGUMENT);
  EXPECT_EQ(call("load_menu", {r, "Q"}).raised, ERR_INVALID_ARGUMENT);
  EXPECT_EQ(call("set_menu_key_text", {m, "0", "c", "k", "X"}).raised, ERR_INVALID_ARGUMENT);
  EXPECT_NE(call("move_menu_resource_item", {m, "0", r, "0"}).stop, 0) << "a live menu: fatal";

  // Detaching, then an object that may not carry a bar.
  EXPECT_EQ(call("set_object_menu", {"0"}).rc, "0");
  EXPECT_EQ(form_object(f).menu, 0);
  // Border style 3 forbids menus and returns its own code. With a check box current, setting or
  // loading a menu stops the program.
  prop_set_field(form_object(f).props, Prop::BorderStyle, 3);
  EXPECT_EQ(call("set_object_menu", {m}).rc, std::to_string(ERR_BORDER_NO_MENUS));
  WindowObject* check = control(f, kObjCheck);
  ASSERT_EQ(object_current(ts()), check);
  EXPECT_NE(call("set_object_menu", {m}).stop, 0);
  EXPECT_NE(call("load_menu", {r}).stop, 0);
}

// ---- the menu font and the release at exit ----

struct FontState {
  std::string face;
  int32_t tenths = 0;
  uint32_t style = 0;
  int32_t sets = 0;
};
FontState font_state;

class MenuFont : public MacroMenus {
 protected:
  // The display opcodes provide the default_font built-in. The menu font entry is saved here and
  // restored in TearDown, so a face set by one test does not reach the next.
  void SetUp() override {
    MacroMenus::SetUp();
    ASSERT_TRUE(display_register_opcodes(interp_.dispatch));
    font_state = FontState{"fixed", 100, 0, 0};
    // These lambdas replace the fixture's font ops. Being captureless, they go through the global
    // font_state.
    ops_.get_font = [](const FormsState&, XfSystem&, std::string* face, int32_t* tenths, uint32_t* style) {
      *face = font_state.face, *tenths = font_state.tenths, *style = font_state.style;
    };
    ops_.set_font = [](FormsState&, XfSystem&, const char* face, int32_t tenths, uint32_t style) {
      font_state = FontState{face, tenths, style, font_state.sets + 1};
    };
    saved_font_ = *default_font(displaytest::installed(), kMenuFontId);
  }
  void TearDown() override {
    *default_font(displaytest::installed(), kMenuFontId) = saved_font_;
    MacroMenus::TearDown();
  }
  // A resource of one submenu with one item, loaded on the current object.
  std::string load(const char* option) {
    const int64_t res = menu_resource_create(interp_, "font-menu");
    const int32_t sub = menu_resource_insert(interp_, res, -1, kMenuCascade, item("&File"));
    EXPECT_EQ(menu_resource_insert(interp_, sub, -1, 0, item("&Save", "save-file")), 0);
    // The option letter is passed through to load_menu, and the new menu's handle comes back as
    // text.
    return call("load_menu", {std::to_string(res), option}).value;
  }
  DefaultFont saved_font_;
};

TEST_F(MenuFont, LoadedMenusTakeTheDefaultMenuFontOnlyWhenOneIsSet) {
  WindowObject* f = form();
  prop_set_field(form_object(f).props, Prop::BorderStyle, 2);
  ASSERT_GT(std::stoi(load("M")), 0);
  // With no default menu face set, loading pushes no font.
  EXPECT_EQ(font_state.sets, 0) << "no face set: the menus keep their font";

  // A set with no frame menu changes the record only.
  EXPECT_EQ(call("default_font", {"250", "helvetica,12,1"}).value, "helvetica,12,1,");
  EXPECT_EQ(font_state.sets, 0);
  ASSERT_GT(std::stoi(load("P")), 0);
  EXPECT_EQ(font_state.sets, 1);
  EXPECT_EQ(font_state.face, "helvetica");
  EXPECT_EQ(font_state.tenths, 120) << "points times ten";
  EXPECT_EQ(font_state.style, 1u);
}

TEST_F(MenuFont, TheFrameMenusFontIsSetAndReadBackThroughTheFontBuiltin) {
  WindowObject* fr = frame();
  window_set_current(ts(), fr, 0);
  const std::string m = load("M");
  ASSERT_GT(std::stoi(m), 0);
  // Tenths are reset after the load, so only pushes made by the default_font call below are
  // counted.
  ASSERT_EQ(menu_attach(fs(), fr, std::stoi(m)), 0);
  font_state.sets = 0;

  EXPECT_EQ(call("default_font", {"250", "courier,14,3"}).value, "courier,14,3,");
  EXPECT_EQ(font_state.sets, 1);
  EXPECT_EQ(font_state.tenths, 140);
  EXPECT_EQ(font_state.style, 3u);
  // What the menu answers replaces the record: a font the window system
  // chose instead shows in the query.
  font_state.face = "lucida", font_state.tenths = 125;
  // The menu's report replaces the stored setting. Points come from tenths by whole division, so
  // 125 tenths reads back as 12.
  EXPECT_EQ(call("default_font", {"250"}).value, "lucida,12,3,");
  // A menu that names no face leaves the record as it was.
  font_state.face.clear();
  // An empty face from the menu keeps the last stored setting.
  EXPECT_EQ(call("default_font", {"250"}).value, "lucida,12,3,");
}

TEST_F(MacroMenus, ReleaseAtExitLeavesTheFrameAnEmptyBarAndNoOtherMenu) {
  WindowObject* fr = frame();
  const int32_t old_bar = bar();
  // The cascade's handle follows the bar's. The bar gets a submenu so that releasing it also
  // removes nested records.
  ASSERT_EQ(menu_insert(fs(), old_bar, -1, kMenuCascade, item("&File")), old_bar + 1);
  ASSERT_EQ(menu_attach(fs(), fr, old_bar), 0);
  XfMenu* old_native = menu_native(fs(), old_bar);
  const int32_t loose_popup = popup();
  const int32_t loose_bar = bar();
  ASSERT_GT(loose_popup, 0);
  ASSERT_GT(loose_bar, 0);
  XfMenu* loose[] = {menu_native(fs(), loose_popup), menu_native(fs(), loose_bar)};

  // Afterwards the frame carries a new, empty bar attached with no window list. The old bar's
  // native menu and every menu tied to no window are destroyed.
  app_release_gui(fs(), winsys_of(interp_));
  EXPECT_EQ(menus_live(fs()), 1) << "only the frame's new, empty bar";
  ASSERT_NE(form_object(fr).menu, old_bar);
  EXPECT_EQ(menu_item_count(fs(), form_object(fr).menu), 0);
  EXPECT_EQ(fake_.attached[fr->handle], menu_native(fs(), form_object(fr).menu));
  EXPECT_EQ(fake_.window_list[fr->handle], nullptr) << "no window list";
  EXPECT_EQ(fake_.menus.count(old_native), 0u) << "the old bar's native menu went";
  for (XfMenu* n : loose) EXPECT_EQ(fake_.menus.count(n), 0u) << "a menu of no window went";
}

}  // namespace
