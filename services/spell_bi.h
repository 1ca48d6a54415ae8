// The spell checker's macro built-ins (spell_check to spell_save_dict, and
// spell_delete_word) and the state
// they share: one checker opened on first use, the option word, the four
// dictionary names, the saved flag and the last checked word.
//
// The four dictionary names are global macro variables ("spell-common-list",
// "spell-main-dictionary", "spell-user-dictionary-1",
// "spell-user-dictionary-2") whose names indexes the settings block's spell
// words hold (0 = unset), so they are kept with the state and a macro or
// the start-up configuration may set them. Without its variable a name is
// the start-up default ("scommon.lst", "smain.dct", "userdct1.lst",
// "userdct2.lst").
#pragma once

#include <array>
#include <optional>
#include <string>

#include "macro/interpreter.h"
#include "macro/opcodes.h"
#include "services/spell.h"

struct SpellBiState {
  SpellChecker checker;
  int32_t options = 0;  // 1 R, 2 U
  bool opened = false;
  bool saved = false;
  std::string last_word;
  // Words added to the user dictionaries and not saved yet, kept when a
  // failed dictionary change closed the checker; the next open takes them.
  std::optional<std::array<WordList, 2>> unsaved_user;
};

// The name of dictionary 'C', 'M', '1' or '2' (see above).
std::string spell_dict_name(Interp& in, char letter);
// Sets it, creating its variable when the setting is unset: 0, or the
// code of a variable that could not be made.
int32_t spell_set_dict_name(Interp& in, char letter, std::string_view name);

// spell_check to spell_save_dict, spell_delete_word.
void bi_spell_check(Interp& in);
void bi_spell_check_word(Interp& in);
void bi_spell_suggest(Interp& in);
void bi_spell_option(Interp& in);
void bi_spell_clear(Interp& in);
void bi_spell_add_word(Interp& in);
void bi_spell_add_history(Interp& in);
void bi_spell_save_dict(Interp& in);
void bi_spell_delete_word(Interp& in);

// Binds the spell checker's built-ins.
BindResult spell_register_opcodes(OpcodeDispatch& d);
