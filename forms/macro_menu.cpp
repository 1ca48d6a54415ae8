// Macro menus (see macro_menu.h).
#include "forms/macro_menu.h"

#include <array>
#include <deque>
#include <memory>

#include "base/messages.h"
#include "forms/forms_state.h"
#include "forms/objects.h"
#include "macro/interpreter.h"
#include "text/text_state.h"

// The records' types are named outside an anonymous namespace: the forms
// state holds them.
namespace macro_menu {

// Bucket count of a root's index.
constexpr int32_t kBuckets = 250;
// Strings handed to macros fit a 1024-byte line.
constexpr size_t kMaxOut = 1023;
// A category term longer than this is skipped.
constexpr size_t kMaxTerm = 1022;

// One menu entry; its index in MenuRec::items is its position, which is mirrored in the native
// menu after the offset.
struct Item {
  bool submenu = false;
  MenuStrings s;  // command empty for a cascade item
  // The handle of the submenu's record when submenu is set.
  int32_t sub = 0;
  uint32_t flags = kMenuStored;  // last state applied without strings; 8 after strings were stored
  uint32_t native_flags = 0;     // what the native item shows (checked, disabled, pass-on bit)
  // Set by index_add each time the index is built, and not kept up to date otherwise.
  int32_t position = 0;
  // The native command id from new_item_id; no two live items share one.
  uint32_t id = 0;
};

// One index entry: an item by its menu and place, and the native menu the
// item lives in.
struct Node {
  int32_t menu;
  int32_t position;
  // The native menu of the item's own menu at indexing time; the item's state is applied through
  // it.
  XfMenu* native;
};
using Index = std::array<std::vector<Node>, kBuckets>;

// A menu's record in the pool: its items and native menu and, once looked up by key, the index of
// its whole tree.
struct MenuRec {
  bool live = false;
  bool has_items = false;  // the item pool exists (made by the first insert)
  std::vector<Item> items;
  XfMenu* native = nullptr;
  // Buckets of category words and command names, made on the first lookup by key.
  std::unique_ptr<Index> index;
  // The menu whose index and bar this one belongs to; a record is its own root until
  // insert_cascade sets it to its parent's root.
  int32_t root = 0;
  // The handle of the window object the menu is attached to as a bar, or 0 when it is unattached.
  int32_t window = 0;
  uint8_t kind = 0;  // 2 bar, 4 popup, 0 no native menu of its own
  // Set when commands or categories change in the tree; the next lookup rebuilds the index.
  bool dirty = false;
};
constexpr uint8_t kKindBar = 2, kKindPopup = 4;

}  // namespace macro_menu

struct MenuState {
  std::deque<macro_menu::MenuRec> pool{1};  // record 0 stays unused; a deque keeps references across growth
  std::vector<int32_t> free;                // last freed first out
  // The last id handed out while counting up.
  uint32_t next_id = 0;
  // True only while menu_track_popup runs the native tracking.
  bool tracking = false;
  // The object and menu of the last popup tracked; track_menu stays set after tracking until that
  // menu is destroyed.
  int32_t track_object = 0, track_menu = 0;
};

void MenuStateFree::operator()(MenuState* st) const { delete st; }
MenuStatePtr menu_state_new() { return MenuStatePtr(new MenuState); }

namespace {

using namespace macro_menu;

// Gives null for 0, negative, out-of-pool and freed handles, so every public call can check a
// handle with it.
MenuRec* rec(FormsState& fs, int32_t h) {
  MenuState& ms = *fs.menus;
  if (h <= 0 || h >= static_cast<int32_t>(ms.pool.size()) || !ms.pool[h].live) return nullptr;
  return &ms.pool[h];
}

// Reuses the most recently freed handle before growing the pool; the record is reset so nothing of
// a former menu remains, and it starts as its own root.
int32_t new_record(FormsState& fs) {
  MenuState& ms = *fs.menus;
  int32_t h;
  if (!ms.free.empty()) {
    h = ms.free.back();
    ms.free.pop_back();
  } else {
    h = static_cast<int32_t>(ms.pool.size());
    ms.pool.emplace_back();
  }
  ms.pool[h] = MenuRec{};
  ms.pool[h].live = true;
  ms.pool[h].root = h;
  return h;
}

void free_record(FormsState& fs, int32_t h) {
  MenuState& ms = *fs.menus;
  // Resetting clears live, so rec rejects the handle until new_record hands it out again.
  ms.pool[h] = MenuRec{};
  ms.free.push_back(h);
}

// Ids 1..15997 in turn; afterwards the smallest id no live item carries.
// One pass over the items marks the ids in use: with n live items the
// answer is at most n + 1.
uint32_t new_item_id(FormsState& fs) {
  MenuState& ms = *fs.menus;
  // While the counter is below kMenuLastCountedId it just counts up, without looking at the items.
  if (ms.next_id < kMenuLastCountedId) return ++ms.next_id;
  size_t live = 0;
  for (size_t h = 1; h < ms.pool.size(); ++h)
    if (ms.pool[h].live) live += ms.pool[h].items.size();
  // An id at or beyond live + 2 can never be the smallest free one, so it is not marked.
  std::vector<bool> used(live + 2);
  for (size_t h = 1; h < ms.pool.size(); ++h) {
    if (!ms.pool[h].live) continue;
    for (const Item& it : ms.pool[h].items)
      if (it.id < used.size()) used[it.id] = true;
  }
  // For example, live ids 1, 2 and 4 make three items, so used has 5 slots; 1, 2 and 4 are marked
  // and 3 is returned.
  uint32_t id = 1;
  while (used[id]) ++id;
  return id;
}

int32_t offset_of(FormsState& fs, XfMenu* native) {
  MenuState& ms = *fs.menus;
  // While a popup is tracked, or for a menu with no native one, positions pass unchanged;
  // otherwise the native layer's offset is added to every item position.
  if (ms.tracking || !native) return 0;
  return menu_ops(fs).offset(fs, native);
}

// The command up to its first tab: "save\tx" gives "save", and a command without a tab is returned
// whole.
std::string_view command_name(std::string_view command) { return command.substr(0, command.find('\t')); }

// At most 1023 bytes, so the string and its end fit the macros' 1024-byte line.
std::string cut(std::string_view s) { return std::string(s.substr(0, kMaxOut)); }

int32_t bucket_of(std::string_view key) {
  // A byte sum, so anagrams share a bucket, and item_matches filters what a bucket holds. For
  // example, "ab" sums to 97 + 98 = 195 and lands in bucket 195.
  uint32_t sum = 0;
  for (unsigned char c : key) sum += c;
  return static_cast<int32_t>(sum % kBuckets);
}

void mark_dirty(FormsState& fs, int32_t menu) {
  // The mark goes on the record that the menu's root names.
  if (MenuRec* m = rec(fs, menu))
    if (MenuRec* r = rec(fs, m->root)) r->dirty = true;
}

// The bar a menu belongs to is laid out again.
void redraw_bar(FormsState& fs, int32_t menu) {
  MenuRec* m = rec(fs, menu);
  MenuRec* r = m ? rec(fs, m->root) : nullptr;
  if (!r || !r->window) return;
  // The bar is laid out again only while the object still names this root as its menu.
  if (WindowObject* o = obj_get(interp_of(fs).text, r->window); o && form_object(o).menu == m->root)
    menu_ops(fs).relayout(fs, o);
}

void index_clear(MenuRec& m, bool keep) {
  if (!m.index) return;
  // With keep set the buckets are emptied for a rebuild; otherwise the whole index is freed.
  if (keep)
    for (auto& b : *m.index) b.clear();
  else
    m.index.reset();
}

void index_add(FormsState& fs, Index& ix, int32_t menu) {
  MenuState& ms = *fs.menus;
  MenuRec& m = ms.pool[menu];
  // Positions are renumbered here because inserts and deletes shift them.
  for (int32_t p = 0; p < static_cast<int32_t>(m.items.size()); ++p) {
    Item& it = m.items[p];
    it.position = p;
    std::string_view cats = it.s.categories;
    while (!cats.empty()) {
      const size_t bar = cats.find('|');
      const std::string_view word = cats.substr(0, bar);
      // Empty words, as between two bars, are not indexed: "edit||file" adds only "edit" and
      // "file".
      if (!word.empty()) ix[bucket_of(word)].push_back({menu, p, m.native});
      cats = bar == std::string_view::npos ? std::string_view() : cats.substr(bar + 1);
    }
    // A cascade item is found by its categories only, because its command is empty.
    if (!it.submenu) ix[bucket_of(command_name(it.s.command))].push_back({menu, p, m.native});
    // Submenus add into the same index, so one lookup on the menu reaches every item of its tree.
    if (it.submenu && rec(fs, it.sub)) index_add(fs, ix, it.sub);
  }
}

void index_build(FormsState& fs, MenuRec& root, int32_t h) {
  // The index is kept across rebuilds; when it is dirty, index_clear empties it first.
  if (!root.index) root.index = std::make_unique<Index>();
  index_add(fs, *root.index, h);
  root.dirty = false;
}

bool item_matches(const Item& it, std::string_view key, char kind) {
  // 'M' compares command names exactly; any other option tests whether key is one of the item's
  // bar-separated categories.
  if (kind == 'M') return !it.submenu && command_name(it.s.command) == key;
  return word_in_list(it.s.categories, key, '|');
}

void replace_strings(Item& it, const MenuStrings& s) {
  // Only non-empty strings replace the stored ones, so a caller can change one string and leave
  // the others as they are.
  if (!s.caption.empty()) it.s.caption = s.caption;
  if (!s.command.empty() && !it.submenu) it.s.command = s.command;
  if (!s.categories.empty()) it.s.categories = s.categories;
  if (!s.help_command.empty()) it.s.help_command = s.help_command;
  if (!s.help_message.empty()) it.s.help_message = s.help_message;
  // Storing strings resets the state mark, so the next state change is applied even when its flags
  // match the ones last applied.
  it.flags = kMenuStored;
}

// One item of a state change. Returns whether the named menu's bar must be
// drawn again.
bool apply_state(FormsState& fs, int32_t named, int32_t menu, int32_t pos, XfMenu* native, uint32_t flags,
                 const MenuStrings* s) {
  MenuState& ms = *fs.menus;
  Item& it = ms.pool[menu].items[pos];
  // The same flags again, with no strings, change nothing on the native menu.
  if (it.flags == flags && !s) return false;  // the same state again
  bool redraw = false;
  const std::string& caption = s && !s->caption.empty() ? s->caption : it.s.caption;
  // A separator caption ("-") skips the native update, so neither flags nor native_flags change
  // for it.
  if (caption != "-") {  // a separator keeps its native state
    // A cascade passes its submenu's native menu so that the native item keeps its popup.
    XfMenu* sub = it.submenu && rec(fs, it.sub) ? ms.pool[it.sub].native : nullptr;
    menu_ops(fs).modify_item(fs, native, pos + offset_of(fs, native), it.id, sub, caption.c_str(), flags);
    it.flags = flags;
    it.native_flags = flags;
    // The bar needs drawing again only for items directly on the named menu, and only when that
    // menu is attached to a window.
    redraw = ms.pool[named].window != 0 && menu == named;
  }
  if (s) {
    replace_strings(it, *s);
    // Changes to commands or categories make the root's index stale.
    if (!s->command.empty() || !s->categories.empty()) mark_dirty(fs, menu);
  }
  return redraw;
}

// Depth-first over the items below menu, each cascade's submenu first.
bool pattern_walk(FormsState& fs, int32_t named, int32_t menu, std::string_view pattern, uint32_t flags,
                  const MenuStrings* s, bool* redraw) {
  MenuState& ms = *fs.menus;
  bool found = false;
  for (int32_t p = 0; p < static_cast<int32_t>(ms.pool[menu].items.size()); ++p) {
    const Item& it = ms.pool[menu].items[p];
    // The cascade's submenu is walked before the cascade item itself is tested, and found stays
    // set once any item matches.
    if (it.submenu && rec(fs, it.sub) && pattern_walk(fs, named, it.sub, pattern, flags, s, redraw)) found = true;
    if (category_pattern_match(ms.pool[menu].items[p].s.categories, pattern)) {
      found = true;
      if (apply_state(fs, named, menu, p, ms.pool[menu].native, flags, s)) *redraw = true;
    }
  }
  return found;
}

// Depth-first search in item order; a cascade's submenu is searched when
// the cascade item does not match.
bool find_in(FormsState& fs, int32_t menu, std::string_view key, char kind, int32_t* out_menu, int32_t* out_pos) {
  MenuState& ms = *fs.menus;
  const MenuRec& m = ms.pool[menu];
  for (int32_t p = 0; p < static_cast<int32_t>(m.items.size()); ++p) {
    const Item& it = m.items[p];
    // Stops at the first match, so a matching cascade item is returned instead of anything below
    // it.
    if (item_matches(it, key, kind)) {
      *out_menu = menu, *out_pos = p;
      return true;
    }
    if (it.submenu && rec(fs, it.sub) && find_in(fs, it.sub, key, kind, out_menu, out_pos)) return true;
  }
  return false;
}

// Finds the item with the native id in menu's tree, depth first; since live items never share an
// id, at most one can match.
bool info_in(FormsState& fs, int32_t menu, uint32_t id, int32_t* out_menu, int32_t* out_pos) {
  MenuState& ms = *fs.menus;
  const MenuRec& m = ms.pool[menu];
  for (int32_t p = 0; p < static_cast<int32_t>(m.items.size()); ++p) {
    const Item& it = m.items[p];
    if (it.id == id) {
      *out_menu = menu, *out_pos = p;
      return true;
    }
    if (it.submenu && rec(fs, it.sub) && info_in(fs, it.sub, id, out_menu, out_pos)) return true;
  }
  return false;
}

// Frees menu h and every submenu record below it; only the top menu's native menu is destroyed,
// and only when free_native is set.
void destroy_tree(FormsState& fs, int32_t h, bool top, bool free_native) {
  MenuState& ms = *fs.menus;
  MenuRec& m = ms.pool[h];
  for (const Item& it : m.items)
    if (it.submenu && rec(fs, it.sub)) destroy_tree(fs, it.sub, false, false);  // their native menus go with ours
  if (top && free_native) {
    index_clear(m, false);
    if (m.native) menu_ops(fs).destroy(fs, m.native);
  }
  // An attached bar is first detached from its object, so the object's menu handle never names a
  // reused record.
  if (m.window)
    if (WindowObject* o = obj_get(interp_of(fs).text, m.window); o && form_object(o).menu == h)
      form_object(o).menu = 0;                // no object names a freed menu
  if (ms.track_menu == h) ms.track_menu = 0;  // a reused handle is not the popup shown last
  free_record(fs, h);
}

// Searches depth first, so a nested cascade with the caption is found only when no earlier item
// matches.
XfMenu* submenu_by_caption(FormsState& fs, int32_t menu, std::string_view caption) {
  MenuState& ms = *fs.menus;
  for (const Item& it : ms.pool[menu].items) {
    if (!it.submenu || !rec(fs, it.sub)) continue;
    if (it.s.caption == caption) return ms.pool[it.sub].native;
    if (XfMenu* m = submenu_by_caption(fs, it.sub, caption)) return m;
  }
  return nullptr;
}

void key_texts(FormsState& fs, int32_t menu, std::string_view command, std::string_view key_text, char option) {
  MenuState& ms = *fs.menus;
  MenuRec& m = ms.pool[menu];
  for (int32_t p = 0; p < static_cast<int32_t>(m.items.size()); ++p) {
    Item& it = m.items[p];
    if (it.submenu) {
      if (rec(fs, it.sub)) key_texts(fs, it.sub, command, key_text, option);
      continue;
    }
    std::string caption;
    // key_text_caption returns false when the caption would not change, and such items are left
    // alone.
    if (!key_text_caption(it.s.caption, it.s.command, command, key_text, option, &caption)) continue;
    // The native item keeps its checked and enabled state: it gets what it
    // shows, not the stored-strings mark.
    menu_ops(fs).modify_item(fs, m.native, p + offset_of(fs, m.native), it.id, nullptr, caption.c_str(),
                             it.native_flags);
    it.s.caption = caption;
    // The stored caption now carries the new key text, and the state mark is reset as it is for
    // stored strings.
    it.flags = kMenuStored;
  }
}

int32_t insert_plain(FormsState& fs, int32_t menu, int32_t position, uint32_t flags, const MenuStrings& s) {
  MenuRec* m = rec(fs, menu);
  if (!m) return ERR_INVALID_MENU_HANDLE;
  const int32_t count = static_cast<int32_t>(m->items.size());
  // A negative position appends: with 3 items, -1 becomes 3.
  if (position < 0) position = count;
  if (position > count) return ERR_INVALID_ARGUMENT;
  const uint32_t id = new_item_id(fs);
  // Only the checked, disabled and native bits reach the native item; the item's own flags start
  // as kMenuStored.
  const uint32_t native_flags = flags & (kMenuChecked | kMenuDisabled | kMenuNativeBit);
  // The native item is inserted first and the record changes only after that succeeds, so a failed
  // insert keeps nothing.
  if (!menu_ops(fs).insert_item(fs, m->native, position + offset_of(fs, m->native), id, s.caption.c_str(),
                                native_flags))
    return ERR_INSUFFICIENT_MEMORY;
  Item it;
  it.s = s;
  it.id = id;
  it.native_flags = native_flags;
  m->has_items = true;
  m->items.insert(m->items.begin() + position, std::move(it));
  return 0;
}

int32_t insert_cascade(FormsState& fs, int32_t menu, int32_t position, uint32_t flags, const MenuStrings& s) {
  MenuState& ms = *fs.menus;
  // The submenu record is made first, with no native menu of its own (kind 2); each failure below
  // frees it again.
  const int32_t sub = menu_create(fs, nullptr, 2);
  if (sub < 0) return ERR_INSUFFICIENT_MEMORY;
  MenuRec* m = rec(fs, menu);
  if (!m) {
    free_record(fs, sub);
    return ERR_INVALID_MENU_HANDLE;
  }
  const int32_t count = static_cast<int32_t>(m->items.size());
  if (position < 0) position = count;
  if (position > count) {
    free_record(fs, sub);
    return ERR_INVALID_ARGUMENT;
  }
  const uint32_t id = new_item_id(fs);
  // Only the disabled bit reaches a cascade item.
  const uint32_t native_flags = flags & kMenuDisabled;
  XfMenu* popup = menu_ops(fs).insert_cascade(fs, m->native, position + offset_of(fs, m->native), id, s.caption.c_str(),
                                              native_flags);
  if (!popup) {
    free_record(fs, sub);
    return ERR_INSUFFICIENT_MEMORY;
  }
  Item it;
  it.submenu = true;
  it.s = s;
  it.s.command.clear();
  it.sub = sub;
  it.id = id;
  it.native_flags = native_flags;
  m->has_items = true;
  m->items.insert(m->items.begin() + position, std::move(it));
  // The native popup made by the cascade insert becomes the submenu's native menu, and the submenu
  // joins its parent's root.
  ms.pool[sub].native = popup;
  ms.pool[sub].root = m->root;
  // A cascade insert returns its submenu's handle, which is always positive, while a plain insert
  // returns 0.
  return sub;
}

}  // namespace

// ---- helpers ----

bool word_in_list(std::string_view list, std::string_view word, char delimiter) {
  // Matches whole words only: each occurrence must sit between delimiters or at an end of the
  // list. For example, "file|edit" holds "edit" at 5 after a bar, but not "dit".
  if (word.empty()) return false;
  for (size_t at = list.find(word); at != std::string_view::npos; at = list.find(word, at + 1)) {
    const size_t end = at + word.size();
    if ((at == 0 || list[at - 1] == delimiter) && (end == list.size() || list[end] == delimiter)) return true;
  }
  return false;
}

// The pattern matches when any term matches, and "!word" matches when word is not among the
// categories. For example, "!edit|file" against "edit|view" is false: the first term fails because
// edit is there, and the second because file is not.
bool category_pattern_match(std::string_view categories, std::string_view pattern) {
  if (pattern.empty()) return false;
  for (;;) {
    const size_t bar = pattern.find('|');
    std::string_view term = pattern.substr(0, bar);
    // Terms longer than kMaxTerm are skipped, as if they were absent.
    if (term.size() <= kMaxTerm) {
      const bool negated = !term.empty() && term.front() == '!';
      if (negated) term.remove_prefix(1);
      if (word_in_list(categories, term, '|') != negated) return true;
    }
    if (bar == std::string_view::npos) return false;
    pattern.remove_prefix(bar + 1);
  }
}

void caption_split_key_text(std::string_view caption, std::string* text, std::string* key_text) {
  // Text before the first tab, and key text after it; without a tab the key text is empty.
  const size_t tab = caption.find('\t');
  *text = std::string(caption.substr(0, tab));
  *key_text = tab == std::string_view::npos ? std::string() : std::string(caption.substr(tab + 1));
}

bool key_text_caption(std::string_view caption, std::string_view commands, std::string_view command,
                      std::string_view key_text, char option, std::string* out) {
  std::string text, old;
  caption_split_key_text(caption, &text, &old);
  std::string result(caption);
  // 'B' puts key_text after the caption's text for an item whose tab-separated commands include
  // command; otherwise 'C', or a key text equal to the one shown, removes the key text. For
  // example, "Save\tCtrl+S" with 'C' becomes "Save".
  if (option == 'B' && word_in_list(commands, command, '\t'))
    result = text + '\t' + std::string(key_text);
  else if (option == 'C' || old == key_text)
    result = text;
  // Returns false when nothing changed, so callers skip the native update.
  if (result == caption) return false;
  *out = std::move(result);
  return true;
}

// ---- operations ----

int32_t menu_create(FormsState& fs, WindowObject* owner, int32_t kind) {
  MenuState& ms = *fs.menus;
  const int32_t h = new_record(fs);
  // Kind 2 is a record only, for a cascade's submenu; kind 1 makes a native bar, and any other
  // kind a popup.
  if (kind == 2) return h;
  XfMenu* native = menu_ops(fs).create(fs, kind == 1 ? 1 : 0, owner);
  if (!native) {
    free_record(fs, h);
    // Returns -1 when the native menu cannot be made, after freeing the record.
    return -1;
  }
  ms.pool[h].native = native;
  ms.pool[h].kind = kind == 1 ? kKindBar : kKindPopup;
  return h;
}

int32_t menu_insert(FormsState& fs, int32_t menu, int32_t position, uint32_t flags, const MenuStrings& s) {
  const int32_t r = (flags & kMenuCascade) ? insert_cascade(fs, menu, position, flags, s)
                                           : insert_plain(fs, menu, position, flags, s);
  // Only a successful insert (0, or a cascade's handle) marks the index and redraws the bar.
  if (r >= 0) {
    mark_dirty(fs, menu);
    redraw_bar(fs, menu);
  }
  return r;
}

int32_t menu_delete_item(FormsState& fs, int32_t menu, int32_t position) {
  MenuRec* m = rec(fs, menu);
  if (!m) return ERR_INVALID_MENU_HANDLE;
  // A menu that was never given an item returns 0 for any position.
  if (!m->has_items) return 0;
  if (position < 0 || position >= static_cast<int32_t>(m->items.size())) return ERR_INVALID_ARGUMENT;
  menu_ops(fs).delete_item(fs, m->native, position + offset_of(fs, m->native));
  // The item is copied before the erase so that its submenu handle can still be read.
  const Item it = m->items[position];
  m->items.erase(m->items.begin() + position);
  if (it.submenu && rec(fs, it.sub)) destroy_tree(fs, it.sub, false, false);  // its native menu went with the item
  mark_dirty(fs, menu);
  redraw_bar(fs, menu);
  return 0;
}

void menu_destroy(FormsState& fs, int32_t menu, bool free_native) {
  if (rec(fs, menu)) destroy_tree(fs, menu, true, free_native);
}

int32_t menu_destroy_by_macro(FormsState& fs, int32_t menu) {
  MenuRec* m = rec(fs, menu);
  if (!m) return ERR_INVALID_MENU_HANDLE;
  // Attached menus and submenus (kind 0) cannot be destroyed by a macro.
  if (m->window || !(m->kind & (kKindBar | kKindPopup))) return ERR_INVALID_ARGUMENT;
  if (m->kind == kKindPopup) {
    menu_ops(fs).post_destroy(fs, menu);  // it may still be on screen
    return 0;
  }
  menu_destroy(fs, menu, true);
  return 0;
}

void menu_destroy_deferred(FormsState& fs, int32_t menu) {
  // The menu is destroyed only when it is still unattached; an attach in between keeps it.
  if (MenuRec* m = rec(fs, menu); m && !m->window) menu_destroy(fs, menu, true);
}

void menu_destroy_unattached(FormsState& fs) {
  MenuState& ms = *fs.menus;
  // Destroys every live bar and popup not attached to an object; submenus go with their top menu.
  for (int32_t h = 1; h < static_cast<int32_t>(ms.pool.size()); ++h)
    if (MenuRec* m = rec(fs, h); m && (m->kind & (kKindBar | kKindPopup)) && !m->window) menu_destroy(fs, h, true);
}

int32_t menu_attach(FormsState& fs, WindowObject* obj, int32_t menu) {
  if (!obj) return ERR_NOT_ALLOWED_ON_OBJECT;
  MenuRec* m = nullptr;
  // A menu of 0 detaches whatever menu the object has.
  if (menu != 0) {
    m = rec(fs, menu);
    if (!m) return ERR_INVALID_MENU_HANDLE;
    if (m->kind != kKindBar) return ERR_MENU_CANNOT_BE_POPUP;
    // Attaching the menu that is already attached does nothing.
    if (form_object(obj).menu == menu) return 0;
    if (m->window && m->window != obj->handle) return ERR_MENU_ALREADY_ATTACHED;
  }
  // For the frame object's bar, the native layer is also handed the "&Window" submenu when there
  // is one.
  XfMenu* list = m && obj == obj_frame_object(fs) ? submenu_by_caption(fs, menu, "&Window") : nullptr;
  menu_ops(fs).attach(fs, obj, m ? m->native : nullptr, list);
  menu_ops(fs).relayout(fs, obj);
  // The object's former menu is marked unattached only after the native attach, and only when it
  // is a different menu.
  if (MenuRec* old = rec(fs, form_object(obj).menu); old && form_object(obj).menu != menu) old->window = 0;
  if (m) m->window = obj->handle;
  form_object(obj).menu = menu;
  return 0;
}

int32_t menu_track_popup(FormsState& fs, WindowObject* obj, int32_t menu, uint32_t flags, int32_t x, int32_t y) {
  MenuState& ms = *fs.menus;
  MenuRec* m = rec(fs, menu);
  if (!m) return ERR_INVALID_MENU_HANDLE;
  if (m->kind != kKindPopup) return ERR_MENU_MUST_BE_POPUP;
  // While tracking, offset_of passes positions unchanged and menu_popup_tracking reports the
  // object and menu.
  ms.tracking = true;
  ms.track_object = obj ? obj->handle : 0;
  ms.track_menu = menu;
  const int ok = menu_ops(fs).track(fs, m->native, flags, x, y);
  ms.tracking = false;
  // The tracking flag is cleared before the result is returned.
  return ok ? 0 : ERR_UNABLE_TO_DISPLAY_POPUP;
}

bool menu_popup_tracking(FormsState& fs, int32_t* object, int32_t* menu) {
  MenuState& ms = *fs.menus;
  if (object) *object = ms.track_object;
  if (menu) *menu = ms.track_menu;
  return ms.tracking;
}

int32_t menu_item_count(FormsState& fs, int32_t menu) {
  MenuRec* m = rec(fs, menu);
  if (!m) return ERR_INVALID_MENU_HANDLE;
  return static_cast<int32_t>(m->items.size());
}

std::string menu_item_select_help(FormsState& fs, int32_t menu, uint32_t id) {
  // By command: minimise, maximise, restore, size, move, next, close, task list.
  static constexpr ErrorCode kSystemHelp[] = {-2065, -2066, -2068, -2062, -2063, -2067, -2064, -2069};
  constexpr uint32_t kFirstSystem = 16385;
  // Ids from 16385 up to the table's end take the table's texts in order; for example, 16386 gives
  // the second text.
  if (id >= kFirstSystem && id < kFirstSystem + std::size(kSystemHelp)) {
    MessageArgs none;  // these texts take no argument
    return std::string(msg_text(none, kSystemHelp[id - kFirstSystem]));
  }
  MenuStrings s;
  // Menu 0 or an unknown id gives an empty help text.
  if (!menu || menu_get_item_info(fs, menu, id, &s) != 0) return std::string();
  return s.help_message;
}

int32_t menu_get_item_info(FormsState& fs, int32_t menu, uint32_t id, MenuStrings* out) {
  MenuState& ms = *fs.menus;
  *out = MenuStrings{};
  if (!rec(fs, menu)) return ERR_INVALID_MENU_HANDLE;
  int32_t in = 0, pos = 0;
  // Returns -1 when no item in the tree carries the id.
  if (!info_in(fs, menu, id, &in, &pos)) return -1;
  const Item& it = ms.pool[in].items[pos];
  // A cascade's command and categories are not reported.
  if (!it.submenu) {
    out->command = cut(command_name(it.s.command));
    out->categories = cut(it.s.categories);
  }
  out->caption = cut(it.s.caption);
  out->help_command = cut(it.s.help_command);
  out->help_message = cut(it.s.help_message);
  return 0;
}

int32_t menu_get_item_at(FormsState& fs, int32_t menu, int32_t position, uint32_t* flags, MenuStrings* out) {
  MenuRec* m = rec(fs, menu);
  if (!m) return ERR_INVALID_MENU_HANDLE;
  if (position < 0 || position >= static_cast<int32_t>(m->items.size())) return ERR_INVALID_ARGUMENT;
  const Item& it = m->items[position];
  *flags = it.flags | (it.submenu ? kMenuCascade : 0);
  out->caption = cut(it.s.caption);
  // For a cascade, the command is its submenu's handle in decimal, such as "7".
  out->command = it.submenu ? std::to_string(it.sub) : cut(it.s.command);
  out->categories = cut(it.s.categories);
  out->help_command = cut(it.s.help_command);
  out->help_message = cut(it.s.help_message);
  return 0;
}

int32_t menu_find_item(FormsState& fs, int32_t menu, std::string_view key, char option, int32_t* found_menu,
                       int32_t* position) {
  MenuRec* m = rec(fs, menu);
  if (!m) return ERR_INVALID_MENU_HANDLE;
  // 'P' reads key as a decimal position among the menu's own items, not those of its submenus.
  if (option == 'P') {
    int32_t p = 0;
    for (char c : key) {
      // The check before each step keeps p within int32: at most 100000000 * 10 + 9.
      if (c < '0' || c > '9' || p > 100000000) return ERR_INVALID_ARGUMENT;
      p = p * 10 + (c - '0');
    }
    // An empty key is refused as well; for example, "3" fails on a menu with 3 items.
    if (key.empty() || p >= static_cast<int32_t>(m->items.size())) return ERR_INVALID_ARGUMENT;
    *found_menu = menu, *position = p;
    return 0;
  }
  // Every other option searches the tree depth first through find_in.
  if (!find_in(fs, menu, key, option, found_menu, position)) return ERR_STRING_NOT_FOUND;
  return 0;
}

int32_t menu_get_item(FormsState& fs, int32_t menu, std::string_view key, char option, uint32_t* flags,
                      MenuStrings* out) {
  int32_t in = 0, pos = 0;
  if (const int32_t r = menu_find_item(fs, menu, key, option, &in, &pos); r < 0) return r;
  return menu_get_item_at(fs, in, pos, flags, out);
}

int32_t menu_set_state(FormsState& fs, int32_t menu, std::string_view key, uint32_t flags, char option,
                       const MenuStrings* s) {
  MenuState& ms = *fs.menus;
  // With 'C', a key containing '!' or '|' is a category pattern and walks the whole tree; a plain
  // key goes through the index.
  if (option == 'C' && key.find_first_of("!|") != std::string_view::npos) {
    if (!rec(fs, menu)) return ERR_INVALID_MENU_HANDLE;
    bool redraw = false;
    // The menu is both the named menu and the walk's starting point.
    const bool found = pattern_walk(fs, menu, menu, key, flags, s, &redraw);
    if (redraw) redraw_bar(fs, menu);
    return found ? 0 : ERR_STRING_NOT_FOUND;
  }
  MenuRec* m = rec(fs, menu);
  if (!m) return ERR_INVALID_MENU_HANDLE;
  if (option == 'P') {
    int32_t in = 0, pos = 0;
    if (const int32_t r = menu_find_item(fs, menu, key, 'P', &in, &pos); r < 0) return r;
    // The position found is on the menu itself, so the menu's own native menu applies.
    if (apply_state(fs, menu, menu, pos, m->native, flags, s)) redraw_bar(fs, menu);
    return 0;
  }
  // The index is built on first use and rebuilt when string changes have marked it dirty.
  if (!m->index) {
    index_build(fs, *m, menu);
  } else if (m->dirty) {
    index_clear(*m, true);
    index_build(fs, *m, menu);
  }
  if (m->items.empty()) return ERR_STRING_NOT_FOUND;
  // The bucket is copied: a change of strings marks the index dirty but
  // leaves it in place until the next lookup.
  const std::vector<Node> chain = (*m->index)[bucket_of(key)];
  bool found = false, redraw = false;
  for (auto n = chain.rbegin(); n != chain.rend(); ++n) {  // newest first, as pushed at the head
    // Entries can be stale or belong to another key in the same bucket; stale handles and
    // positions are skipped, and item_matches filters the rest.
    if (!rec(fs, n->menu) || n->position >= static_cast<int32_t>(ms.pool[n->menu].items.size())) continue;
    if (!item_matches(ms.pool[n->menu].items[n->position], key, option)) continue;
    found = true;
    // Every match is applied, not just the first.
    if (apply_state(fs, menu, n->menu, n->position, n->native, flags, s)) redraw = true;
  }
  if (redraw) redraw_bar(fs, menu);
  return found ? 0 : ERR_STRING_NOT_FOUND;
}

int32_t menu_set_key_text(FormsState& fs, int32_t menu, std::string_view command, std::string_view key_text,
                          char option) {
  if (!rec(fs, menu)) return ERR_INVALID_MENU_HANDLE;
  // Key texts change across the whole tree, and the bar is redrawn once afterwards.
  key_texts(fs, menu, command, key_text, option);
  redraw_bar(fs, menu);
  return 0;
}

int32_t menu_get_font(FormsState& fs, XfSystem& xs, int32_t menu, std::string* face, int32_t* tenths, uint32_t* style) {
  // The face is cleared first, so an invalid handle returns an empty face.
  face->clear();
  if (!rec(fs, menu)) return ERR_INVALID_MENU_HANDLE;
  menu_ops(fs).get_font(fs, xs, face, tenths, style);
  return 0;
}

int32_t menu_set_font(FormsState& fs, XfSystem& xs, int32_t menu, std::string_view face, int32_t tenths,
                      uint32_t style) {
  if (!rec(fs, menu)) return ERR_INVALID_MENU_HANDLE;
  // Only the low three style bits are passed on.
  menu_ops(fs).set_font(fs, xs, std::string(face).c_str(), tenths, style & 7);
  return 0;
}

XfMenu* menu_native(FormsState& fs, int32_t menu) {
  MenuRec* m = rec(fs, menu);
  return m ? m->native : nullptr;
}

XfMenu* menu_find_submenu_by_caption(FormsState& fs, int32_t menu, std::string_view caption) {
  return rec(fs, menu) ? submenu_by_caption(fs, menu, caption) : nullptr;
}

int32_t menus_live(FormsState& fs) {
  MenuState& ms = *fs.menus;
  int32_t n = 0;
  // Record 0 is never live, so the count starts at handle 1.
  for (int32_t h = 1; h < static_cast<int32_t>(ms.pool.size()); ++h) n += ms.pool[h].live;
  return n;
}
