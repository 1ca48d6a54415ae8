// The services layer's own state, in one record: the spell checker's
// built-ins, the help-control objects' viewers without a window, the tag
// parser. The program makes one (app/main.cpp) and installs it; a test
// makes a fresh one for each case instead of resetting what an earlier
// case left.
//
// Invariants: the checker is open exactly when `spell.opened` is set, and
// its R and U options mirror `spell.options` (spell_bi.h); a headless help
// viewer is used only while its serial is its object's (help_view_host.h).
#pragma once

#include "services/help_view_host.h"
#include "services/spell_bi.h"
#include "services/tag_parse.h"

struct ServicesState {
  SpellBiState spell;
  HelpViews help_views;
  TagParserPtr tags = tag_parser_new();  // never null
};

// Transitional: the services state of the code that is not handed one yet.
// It points at the record the program (or a test) installed last; it goes
// once every function that needs the state takes it.
extern ServicesState* services_installed;
inline ServicesState& services_state() { return *services_installed; }
// Makes st the record services_state answers.
void services_install(ServicesState& st);
