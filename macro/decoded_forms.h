// The decoded forms of the procedures one interpreter ran, and what its
// run loop keeps of them between calls and returns (interp_decoded.cpp).
//
// Invariant: a form or record remembered under a serial other than
// `serial` is never used before it is looked up again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct DecodedKept;    // the forms by image address, image size and procedure
struct DecodedReturn;  // where a fast call left its caller

struct DecodedForms {
  std::unique_ptr<DecodedKept> kept;   // made at the first decode
  std::vector<DecodedReturn> returns;  // by frame depth
  uint64_t decodes = 0;                // forms decoded so far (tests)
  // Raised as every run starts and whenever a form is freed: a form
  // remembered under an older serial (in a call's record, for a return, by
  // a run a handler or a poll interrupted) is looked up again, so one whose
  // image changed between runs, or one freed since, is never used.
  uint64_t serial = 0;
  // Raised whenever other code may have run in a run of the records (a
  // handler, a poll that runs code, a nested run): in between, only records
  // and polls that run nothing, so the names table and the code cache stay
  // as they are, and a call by names index that found its callee in this
  // stretch finds the same one again, with its module at the head of the
  // cache's ring while no call resolved into another module since.
  uint64_t quiet = 0;

  DecodedForms();
  ~DecodedForms();
  DecodedForms(const DecodedForms&) = delete;
  DecodedForms& operator=(const DecodedForms&) = delete;
};
