/*
 * Checks buffer-local variable lists without real buffers. var_list_init fills a VarList with the
 * declared defaults and the current mode and key table. var_list_save copies the current slot
 * values into a list, and var_list_load writes a list back into the slots. Each of two lists holds
 * one buffer's values, so a list must be saved before the other is loaded, or the change made
 * meanwhile is lost.
 */
#include "macro/buflocal.h"

#include "macro_fixture.h"

namespace {

using BufLocalTest = MacroFilesTest;

TEST_F(BufLocalTest, NewBufferStartsWithTheDefaultAndSwitchingRestoresValues) {
  write_file(path("a.ex"), sample_module().file());  // declares tab-width = "8"
  uint32_t i;
  bool mf;
  ASSERT_EQ(mod_load_file(interp_, path("a.ex"), &i, &mf, false), 0);
  uint32_t var = name_find(interp_, "tab-width", NF_BUFLOCAL);
  int32_t slot = var_slot_of(interp_, var);

  VarList a, b;
  ASSERT_EQ(var_list_init(interp_, a, NF_BUFLOCAL), ERR_OK);
  ASSERT_EQ(a.entries.size(), 1u);
  EXPECT_EQ(a.entries[0].value, "8");
  EXPECT_EQ(a.mode_name, "Fundamental");
  EXPECT_EQ(a.event_table, name_find(interp_, "default-keys", NF_EVENT_TABLE));

  // A is current and changes its value; switch to B, which changes it too.
  var_assign_slot(interp_, slot, "4");
  ASSERT_EQ(var_list_save(interp_, a), ERR_OK);
  ASSERT_EQ(var_list_init(interp_, b, NF_BUFLOCAL), ERR_OK);
  var_list_load(interp_, b);
  EXPECT_EQ(var_slot_value(interp_, slot), "8");
  var_assign_slot(interp_, slot, "2");
  ASSERT_EQ(var_list_save(interp_, b), ERR_OK);
  var_list_load(interp_, a);
  EXPECT_EQ(var_slot_value(interp_, slot), "4");
  var_list_load(interp_, b);
  EXPECT_EQ(var_slot_value(interp_, slot), "2");

  // A default-constructed list can be freed and stays empty.
  VarList empty;
  var_list_free(empty);
  EXPECT_TRUE(empty.entries.empty());
}

}  // namespace
