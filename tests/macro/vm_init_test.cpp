// Start-up of the runtime from a module file read in place of the state
// file: names "rc", "key-not-defined" and "default-keys", and the entry
// procedures scheduled and run.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "macro/interpreter.h"
#include "macro/module_build.h"
#include "macro/names.h"
#include "macro/names_vm.h"
#include "tests/macro/vm_fixture.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Adds a temporary directory to the interpreter fixture, and each case writes its module files
// into it.
class VmInit : public vmtest::VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    dir_ = tmp_.path();
  }
  void TearDown() override { VmTest::TearDown(); }
  // Writes the bytes as a file under the case's directory and returns the full path, which is the
  // form the loaders take.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }
  std::string global(std::string_view name) {
    const uint32_t i = name_find(interp_, name, NF_GLOBAL);
    return i ? value(name_entry(interp_, i)->data) : "<none>";
  }
  zvxtest::TempDir tmp_{"zvx-vminit"};
  fs::path dir_;
};

// Appends one instruction to the module's code: the extension prefix when the opcode table marks
// the mnemonic as extended, then the opcode's slot, then each operand as two bytes, low byte
// first. For example, 0x1234 is written as 0x34, 0x12.
void op(ModuleBuilder& m, std::string_view mnemonic, std::initializer_list<uint16_t> u16s) {
  auto r = opcode_find(mnemonic);
  if (r->ext) m.code.push_back(kExtPrefix);
  m.code.push_back(r->slot);
  for (uint16_t v : u16s) {
    m.code.push_back(static_cast<uint8_t>(v));
    m.code.push_back(static_cast<uint8_t>(v >> 8));
  }
}

// The main entry copies its one parameter into "got-arg", and the init entry stores "yes" in
// "inited". vm_init only schedules both entries, so the globals are read after vm_run.
TEST_F(VmInit, ModuleFileBootRunsMainAndInitEntries) {
  Interp& in = interp_;
  ModuleBuilder m;
  const uint16_t got = m.add_link(LK_GLOBAL, m.add_string("got-arg"));
  const uint16_t inited = m.add_link(LK_GLOBAL, m.add_string("inited"));
  m.main_entry = static_cast<uint16_t>(m.here());
  m.code.insert(m.code.end(), {0, 1, 1, 0});  // no locals, one by-value parameter
  op(m, "push_var", {9000});
  op(m, "assign", {got});
  op(m, "return", {});
  m.init_entry = static_cast<uint16_t>(m.here());
  m.code.insert(m.code.end(), {0, 0, 0, 0});
  op(m, "push_const", {m.add_constant("yes")});
  op(m, "assign", {inited});
  op(m, "return", {});
  const std::string path = write("boot.ex", m.file());

  std::string arg = "file.txt";
  // vm_init takes the argument out of arg, leaving it empty, and the run later shows it arriving
  // as the main entry's parameter.
  ASSERT_EQ(vm_init(in, &arg, path, 0), ERR_OK);
  EXPECT_TRUE(arg.empty());
  // "rc" must be global name 1 with data slot 1, which is the slot the fixture's rc() reads.
  EXPECT_EQ(name_find(in, "rc", NF_GLOBAL), 1u);
  EXPECT_EQ(name_entry(in, 1)->data, 1u);
  EXPECT_GT(in.key_not_defined_index, 0);
  EXPECT_EQ(name_text(in, static_cast<uint32_t>(in.key_not_defined_index)), "key-not-defined");
  EXPECT_EQ(in.default_keys_index, static_cast<int32_t>(name_find(in, "default-keys", NF_EVENT_TABLE)));
  EXPECT_GT(in.vm.frame_depth, in.vm.target_depth);  // scheduled, not yet run
  vm_run(in);
  EXPECT_EQ(global("got-arg"), "file.txt");
  EXPECT_EQ(global("inited"), "yes");
  // Equal depths mean every scheduled frame has returned.
  EXPECT_EQ(in.vm.frame_depth, in.vm.target_depth);
}

// A module whose init entry sets the global "version" to `v`.
std::vector<uint8_t> versioned_module(const char* v) {
  ModuleBuilder m;
  const uint16_t g = m.add_link(LK_GLOBAL, m.add_string("version"));
  m.init_entry = static_cast<uint16_t>(m.here());
  m.code.insert(m.code.end(), {0, 0, 0, 0});
  op(m, "push_const", {m.add_constant(v)});
  op(m, "assign", {g});
  op(m, "return", {});
  return m.file();
}

// mod_unload with a replacement file only queues the swap. The swap happens when a run ends, so an
// empty procedure is run here just to end one.
TEST_F(VmInit, ReloadedModuleIsReplacedWhenTheRunEnds) {
  // No vm_init ran in this case, so the name pool and its link to the runtime are set up here
  // before any module is loaded.
  ASSERT_EQ(name_pool_init(interp_), 0);
  names_attach_vm(interp_);
  const std::string a = write("a.ex", versioned_module("old"));
  const std::string b = write("b.ex", versioned_module("new"));
  uint32_t ia = 0;
  ASSERT_EQ(mod_load_and_init(interp_, a, &ia, std::nullopt), 0);
  EXPECT_EQ(global("version"), "old");
  ASSERT_EQ(mod_unload(interp_, ia, true, b), 0);
  EXPECT_EQ(global("version"), "old");  // only queued
  bc::ImageBuilder any;
  const uint16_t p = any.proc(0, 0, 0);
  any.op("return");
  ASSERT_EQ(run(any, p), ERR_OK);
  EXPECT_TRUE(mod_pending(interp_).empty());
  EXPECT_EQ(global("version"), "new");
  // A negative answer from mod_find means the module is not loaded: the old file's module is gone
  // and the new one stands in its place.
  EXPECT_LT(mod_find(interp_, "a.ex"), 0);
  EXPECT_GT(mod_find(interp_, "b.ex"), 0);
}

// A module run (a macro file run by name) unloads its module when the run
// ends, whether it returned or stopped at an error.
TEST_F(VmInit, AModuleRunUnloadsItsModuleWhenItEnds) {
  Interp& in = interp_;
  ASSERT_EQ(name_pool_init(in), 0);
  names_attach_vm(interp_);
  ASSERT_EQ(vm_push_catch(in), ERR_OK);  // context 0, which start-up leaves open
  struct Case {
    const char* file;
    bool stops;  // the main entry runs into an illegal opcode
  };
  // Each case loads a fresh module and runs its main entry with "hello". In both cases the module
  // must be unloaded and the catch depth restored, whether the entry returned or stopped.
  for (const Case& c : {Case{"returns.ex", false}, Case{"stops.ex", true}}) {
    SCOPED_TRACE(c.file);
    ModuleBuilder m;
    const uint16_t got = m.add_link(LK_GLOBAL, m.add_string("got-arg"));
    m.main_entry = static_cast<uint16_t>(m.here());
    m.code.insert(m.code.end(), {0, 1, 1, 0});  // no locals, one by-value parameter
    op(m, "push_var", {9000});
    op(m, "assign", {got});
    // Only the stopping case gets this byte before the return, and its run must record
    // ERR_ILLEGAL_OPCODE as last_stop.
    if (c.stops) m.code.push_back(109);
    op(m, "return", {});
    const std::string path = write(c.file, m.file());
    uint32_t index = 0;
    bool module_file = false;
    ASSERT_EQ(mod_load_file(interp_, path, &index, &module_file, false), 0);
    ASSERT_GT(mod_find(in, c.file), 0);
    // The depth before the run, used afterwards to show that the run closed its own catch context.
    const int32_t depth = in.catches.depth;
    // mod_run_init only schedules the main entry with "hello" as its argument; vm_run then runs
    // it.
    ASSERT_EQ(mod_run_init(in, "hello", static_cast<int32_t>(index), false), ERR_OK);
    vm_run(in);
    EXPECT_EQ(global("got-arg"), "hello");
    EXPECT_EQ(mod_find(in, c.file), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(in.catches.depth, depth);
    EXPECT_EQ(in.catches.last_stop, c.stops ? ERR_ILLEGAL_OPCODE : 0);
  }
}

// A state file path that does not exist makes vm_init fail with ERR_FILE_NOT_FOUND.
TEST_F(VmInit, MissingStateFileIsReported) {
  Interp& in = interp_;
  std::string arg;
  EXPECT_EQ(vm_init(in, &arg, (dir_ / "absent.stu").string(), 0), ERR_FILE_NOT_FOUND);
}

}  // namespace
