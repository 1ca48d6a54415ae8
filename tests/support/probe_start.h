// How a probe test starts a probe, waits for it and reads what it left: a
// probe whose module zozu refuses, or whose editor cannot start, fails the
// test with the reason.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "tests/file_text.h"
#include "tests/support/probe.h"

namespace probe {

inline std::unique_ptr<Probe> start(const ProbeSpec& spec) {
  std::string why;
  std::unique_ptr<Probe> p = Probe::start(spec, &why);
  EXPECT_TRUE(p) << why;
  return p;
}

// Starts the probe and waits for its note "ready" (probe_macros.h's
// note_ready): nullptr, the test failed with what the editor left, when
// either does not come.
inline std::unique_ptr<Probe> start_ready(const ProbeSpec& spec) {
  std::unique_ptr<Probe> p = start(spec);
  if (p && !p->wait_note("ready")) {
    ADD_FAILURE() << "the probe did not get ready\n" << p->finish(std::chrono::seconds(2)).describe();
    return nullptr;
  }
  return p;
}

// Starts the probe and waits for its end, for a test that only reads what
// it left. One that cannot start has failed the test already, and reads as
// an editor that did not end.
inline ProbeResult run_to_end(const ProbeSpec& spec, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  std::unique_ptr<Probe> p = start(spec);
  return p ? p->finish(limit) : ProbeResult{};
}

// Ends a probe that waits for its quit key: sends `key` to the window w and
// expects the editor to end by itself. What the editor left.
inline ProbeResult end_with_key(Probe& p, Window w, const std::string& key = "F12") {
  EXPECT_TRUE(p.keys(w, {key})) << key << " did not reach the editor";
  ProbeResult r = p.finish();
  EXPECT_TRUE(r.ended) << r.describe();
  return r;
}

// Expects each note `key` of the table to hold its value.
inline void expect_notes(const ProbeResult& r, std::initializer_list<std::pair<const char*, const char*>> want) {
  for (const auto& [key, value] : want) EXPECT_EQ(r.note(key), value) << "note " << key << "\n" << r.describe();
}

using ::slurp;  // a file's bytes ("" when it cannot be read): tests/file_text.h

}  // namespace probe
