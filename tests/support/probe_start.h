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

// Starts the probe and waits for its note `key`: nullptr, the test failed
// with what the editor left, when either does not come.
inline std::unique_ptr<Probe> start_noting(const ProbeSpec& spec, const std::string& key) {
  std::unique_ptr<Probe> p = start(spec);
  if (p && !p->wait_note(key)) {
    ADD_FAILURE() << "the probe did not note \"" << key << "\"\n" << p->finish(std::chrono::seconds(2)).describe();
    return nullptr;
  }
  return p;
}

// A probe that says it is ready (probe_macros.h's note_ready), once it has.
inline std::unique_ptr<Probe> start_ready(const ProbeSpec& spec) { return start_noting(spec, "ready"); }

// A paced probe (probe_macros.h's paced_probe), once it has seen to
// everything before its step and waits for "go".
inline std::unique_ptr<Probe> start_paced(const ProbeSpec& spec) { return start_noting(spec, "before"); }

// Makes the file a paced probe spins on (spin_until): "go" lets it take
// its step once the test has seen the screen before.
inline void let_go(Probe& p, const std::string& file = "go") { std::ofstream(p.path(file)) << file; }

// Makes "done", once the test has seen the screen after, and expects the
// paced probe to end by itself. What it left.
inline ProbeResult paced_done(Probe& p) {
  let_go(p, "done");
  ProbeResult r = p.finish();
  EXPECT_TRUE(r.ended) << r.describe();
  return r;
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
