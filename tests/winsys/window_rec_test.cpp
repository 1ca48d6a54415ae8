// Window records: the pool, the X-id hash with move to front, the stacking
// tree, absolute positions and the window text's growth.
#include "winsys_fixture.h"

#include "winsys/window.h"
#include "winsys/winsys_state.h"
#include "winsys/xwindows.h"

namespace wstest {
namespace {

using Records = WinsysTest;

// Takes a record from the pool and initialises it as XFTYPE_ANY at (0,0) with size 1x1, passing
// the same parent in both parent slots. The tests below show that init also puts the record into
// the X-id hash and, given a parent, into that parent's child list.
XfWindow* record(XfSystem& xs, Window xid, XfWindow* parent = nullptr) {
  XfWindow* w = xfNewWindowRecord(xs);
  xfInitWindowRecord(w, XFTYPE_ANY, xid, parent, parent, 0, 0, 1, 1);
  return w;
}

// Both ids fall in hash bucket 0x005, as the asserts index it. A new record goes in at the head,
// so b heads the bucket after creation. Each successful find moves the hit to the head, so the
// head goes from b to a and back to b.
TEST_F(Records, IdsSharingABucketMoveToFrontOnEveryHit) {
  XfWindow* a = record(sys(), 0x1005);
  XfWindow* b = record(sys(), 0x2005);  // same bucket, inserted at the head
  ASSERT_EQ(sys().windows.hash[0x005], b);
  EXPECT_EQ(xfFindWindow(sys(), 0x1005), a);
  EXPECT_EQ(sys().windows.hash[0x005], a);
  EXPECT_EQ(xfFindWindow(sys(), 0x2005), b);
  EXPECT_EQ(sys().windows.hash[0x005], b);
  // A miss in a bucket that holds records returns null rather than the nearest entry.
  EXPECT_EQ(xfFindWindow(sys(), 0x3005), nullptr);
  // Unhashing a keeps the chain linked around it, so b, which sat behind a, can still be found.
  xfHashRemove(a);
  EXPECT_EQ(xfFindWindow(sys(), 0x1005), nullptr);
  EXPECT_EQ(xfFindWindow(sys(), 0x2005), b);
}

// Creating kWindowBlock + 1 records fills the first block exactly, so the last record forces a
// second block.
TEST_F(Records, The501stRecordStartsANewBlockAndFreedRecordsComeBackFirst) {
  std::vector<XfWindow*> all;
  for (int i = 0; i < kWindowBlock + 1; ++i) all.push_back(record(sys(), 0x100 + static_cast<Window>(i)));
  EXPECT_EQ(sys().windows.blocks.size(), 2u);
  // The first record handed out from a new block sits at the block's start address.
  EXPECT_EQ(all[kWindowBlock], sys().windows.blocks[1]);
  // The record is taken out of the hash before it goes back to the pool. The next allocation
  // returns that freed record ahead of the unused slots in the second block.
  xfHashRemove(all[7]);
  xfFreeWindowRecord(all[7]);
  EXPECT_EQ(xfNewWindowRecord(sys()), all[7]);
}

// A new child becomes its parent's first_child, so creating a, b, c leaves the stack ordered c, b,
// a.
TEST_F(Records, NewChildrenGoOnTopAndTheTreeFollowsRestacking) {
  XfWindow* p = record(sys(), 1);
  XfWindow* a = record(sys(), 2, p);
  XfWindow* b = record(sys(), 3, p);
  XfWindow* c = record(sys(), 4, p);
  auto order = [&] {
    std::vector<XfWindow*> v;
    for (XfWindow* w = p->first_child; w; w = w->next_sibling) v.push_back(w);
    return v;
  };
  EXPECT_EQ(order(), (std::vector<XfWindow*>{c, b, a}));
  EXPECT_EQ(p->child_count, 3);
  xfMoveToFront(c);  // already first: nothing
  EXPECT_EQ(order(), (std::vector<XfWindow*>{c, b, a}));
  xfMoveToBack(c);
  EXPECT_EQ(order(), (std::vector<XfWindow*>{b, a, c}));
  // b goes directly after c: b, a, c becomes a, c, b.
  xfMoveAfterSibling(b, c);
  EXPECT_EQ(order(), (std::vector<XfWindow*>{a, c, b}));
  xfMoveAfterSibling(b, b);  // itself: nothing
  xfMoveAfterSibling(b, p);  // not a sibling: nothing
  EXPECT_EQ(order(), (std::vector<XfWindow*>{a, c, b}));
  // Moving the last child to the front leaves the others in their relative order.
  xfMoveToFront(b);
  EXPECT_EQ(order(), (std::vector<XfWindow*>{b, a, c}));
  // Restacking only relinks siblings: the count stays 3 and every prev_sibling still mirrors
  // next_sibling.
  EXPECT_EQ(p->child_count, 3);
  for (XfWindow* w = p->first_child; w; w = w->next_sibling) {
    if (w->next_sibling) {
      EXPECT_EQ(w->next_sibling->prev_sibling, w);
    }
  }
}

// The subtree is three levels deep, so the destroy must reach the grandchildren 12 and 13, not
// just p's direct children.
TEST_F(Records, DestroyingASubtreeTakesEveryRecordOutOfTheHash) {
  XfWindow* p = record(sys(), 10);
  XfWindow* c = record(sys(), 11, p);
  record(sys(), 12, c);
  record(sys(), 13, c);
  XfWindow* other = record(sys(), 20);
  // Every record under p leaves the hash and the pool's live count. The unrelated root 20 stays
  // findable and is the only live record left.
  xfDestroyXWindowTree(p);
  for (Window id : {10, 11, 12, 13}) EXPECT_EQ(xfFindWindow(sys(), id), nullptr) << id;
  EXPECT_EQ(xfFindWindow(sys(), 20), other);
  EXPECT_EQ(xf_live_window_count(sys()), 1);
}

// The absolute position is the sum of the frame origin and each child's offset: x = 100 + 5 + 10 +
// 0 = 115, y = 50 + 5 + 0 + 20 = 75.
TEST_F(Records, AbsolutePositionAddsUpToTheFrame) {
  XfWindow* frame =
      xfCreateFrameWindow(nullptr, nullptr, "f", "f", "Halvorn", 100, 50, 300, 200, 0, 0, 0, 0, 0, 0, false);
  XfWindow* a = xfCreateChildWindow(frame, 5, 5, 10, 10, 0, 'u');
  XfWindow* b = xfCreateChildWindow(a, 10, 0, 10, 10, 0, 'u');
  XfWindow* c = xfCreateChildWindow(b, 0, 20, 10, 10, 0, 'u');
  int32_t x = 0, y = 0;
  xfQueryAbsolutePos(c, &x, &y);
  EXPECT_EQ(x, 115);
  EXPECT_EQ(y, 75);
}

// The four values land in x, y, width and height as given.
TEST_F(Records, GeometrySettersRecordOnlyChanges) {
  XfWindow* w = record(sys(), 30);
  xfSetWindowGeometry(w, 4, 5, 6, 7);
  EXPECT_EQ(w->x, 4);
  EXPECT_EQ(w->y, 5);
  EXPECT_EQ(w->width, 6);
  EXPECT_EQ(w->height, 7);
}

// The buffer grows to twice the text length plus one. Ten characters give a capacity of 21.
TEST_F(Records, WindowTextGrowsToTwiceItsLengthOnlyWhenNeeded) {
  XfWindow* w = record(sys(), 40);
  xfSetWMName(w, "0123456789");
  EXPECT_EQ(w->text_capacity, 21);
  char* before = w->text;
  // Twenty characters plus the terminator fit in 21, so the same buffer is reused in place.
  xfSetWMName(w, "01234567890123456789");
  EXPECT_EQ(w->text_capacity, 21);
  EXPECT_EQ(w->text, before);
  EXPECT_STREQ(w->text, "01234567890123456789");
  // Twenty-one characters do not fit, so the buffer is reallocated at 2 * 21 + 1 = 43.
  xfSetWMName(w, "012345678901234567890");
  EXPECT_EQ(w->text_capacity, 43);
}

// A known kind maps to its enum name. Kinds without a name, such as 3 and 99, map to
// XFTYPE_UNKNOWN.
TEST_F(Records, KindNamesForDiagnostics) {
  EXPECT_STREQ(xf_kind_name(XFTYPE_MDICLIENT), "XFTYPE_MDICLIENT");
  EXPECT_STREQ(xf_kind_name(3), "XFTYPE_UNKNOWN");
  EXPECT_STREQ(xf_kind_name(99), "XFTYPE_UNKNOWN");
}

}  // namespace
}  // namespace wstest
