// Whether the headless break key's source (uitest::ui.break_source) may
// change macro state when polled: it may unless a test says its source
// only answers.
#pragma once

namespace uitest {

inline bool source_runs_code = true;

}  // namespace uitest
