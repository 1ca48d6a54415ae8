// The window API without a server: class word blocks and the common offset,
// window longs through the standard procedure's sub-classing, icon and
// restore words, rectangles, and the mouse routing by hit code.
#include "winsys_fixture.h"

#include "winsys/classes.h"
#include "winsys/winapi.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/winsys_state.h"

namespace wstest {
namespace {

using WinApi = WinsysTest;

// Number and mp1 of each mouse message the client procedure saw. It is global, so each test clears
// it before reading it.
std::vector<std::pair<uint32_t, intptr_t>> g_client_log;
// A nonzero value replaces the hit-test answer; zero lets the default procedure answer.
intptr_t g_hit_answer = 0;  // 0: the default answer
// The value winapi_client_proc returns for ZWM_MOUSEACTIVATE.
intptr_t g_activate_answer = 1;

// Answers hit testing and activation from the globals above, and logs every message from
// ZWM_MOUSEMOVE to ZWM_MBUTTONDBLCLK before passing it to the default procedure. The log therefore
// shows exactly which mouse messages got through the routing.
intptr_t winapi_client_proc(XfWindow* w, uint32_t n, intptr_t mp1, intptr_t mp2) {
  if (n == ZWM_HITTEST && g_hit_answer) return g_hit_answer;
  if (n == ZWM_MOUSEACTIVATE) return g_activate_answer;
  if (n >= ZWM_MOUSEMOVE && n <= ZWM_MBUTTONDBLCLK) g_client_log.emplace_back(n, mp1);
  return WinDefWindowProc(w, n, mp1, mp2);
}
// Answers 42 to every message, so a reply of 42 shows this procedure ran.
intptr_t other_proc(XfWindow*, uint32_t, intptr_t, intptr_t) { return 42; }

TEST_F(WinApi, ClassBlocksCoverTheSavedProcedureAndTheFormsSlots) {
  XfClassInfo builtin{};
  ASSERT_TRUE(xfQueryClassInfo(sys(), kButtonClass, &builtin));
  uint32_t common = WinCommonOffset(sys());
  // 8 bytes above the button's words covers the saved procedure the common offset must stay clear
  // of.
  EXPECT_GE(common, builtin.word_bytes + 8) << "clear of every built-in word";
  EXPECT_EQ(common % kWinWordSlot, 0u);
  // The asked-for word size is 0; the class still gets the full block, which is what the forms
  // slots below rely on.
  WinRegisterClass(sys(), "Tiny", winapi_client_proc, 0, 0);
  WinClassInfo info{};
  ASSERT_TRUE(WinQueryClassInfo(sys(), "Tiny", &info));
  EXPECT_EQ(info.word_bytes, WinClassWordBytes(sys())) << "the asked-for size 0 is ignored";
  EXPECT_EQ(info.style & 0x80000, 0x80000);
  // Each slot's last byte must fall inside the class block, or writes there would miss it.
  for (int slot = 0; slot < kFormsWordSlots; ++slot)
    EXPECT_LE(WinFormsWordOffset(sys(), slot) + kWinWordSlot, info.word_bytes) << "forms slot " << slot;
  XfWindow* w = WinCreateStdWindow(kCreateChild, 0, "Tiny", "", 0, 0, 0, 10, 10, nullptr, 3, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  // A word written in the last forms slot reads back: it lies inside the block.
  xfSetWindowULong(w, WinFormsWordOffset(sys(), kFormsWordSlots - 1), 0x1234567);
  EXPECT_EQ(xfQueryWindowULong(w, WinFormsWordOffset(sys(), kFormsWordSlots - 1)), 0x1234567);
}

TEST_F(WinApi, WindowLongZeroIsTheProcedureBehindTheStandardOne) {
  WinRegisterClass(sys(), "Client", winapi_client_proc, 0, 0);
  XfWindow* w = WinCreateStdWindow(kCreateChild, 0, "Client", "", 0, 0, 0, 10, 10, nullptr, 3, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  // The standard procedure is installed on the window, and the class procedure is kept behind it.
  EXPECT_EQ(w->proc, WinStdWindowProc);
  EXPECT_EQ(WinQueryWindowLong(w, 0), reinterpret_cast<intptr_t>(winapi_client_proc));
  EXPECT_EQ(WinQueryWindowLong(w, 2), reinterpret_cast<intptr_t>(WinStdWindowProc));
  // Index 0 replaces only the saved inner procedure; the outer one is untouched.
  WinSetWindowLong(w, 0, reinterpret_cast<intptr_t>(other_proc));
  EXPECT_EQ(w->proc, WinStdWindowProc) << "the standard procedure stays installed";
  EXPECT_EQ(WinSendMsg(w, ZWM_COMMAND, 0, 0), 42) << "and passes to the new inner one";
  WinSetWindowLong(w, 1, 0x12345);
  // Index 1 keeps only the low 16 bits: 0x12345 reads back as 0x2345.
  EXPECT_EQ(WinQueryWindowLong(w, 1), 0x2345);
  // Index 9 is not a known index and answers 0.
  EXPECT_EQ(WinQueryWindowLong(w, 9), 0);
  XfWindow* plain = window();
  WinSetWindowLong(plain, 0, reinterpret_cast<intptr_t>(other_proc));
  // A window without the standard procedure has nothing to wrap, so index 0 becomes its procedure.
  EXPECT_EQ(plain->proc, other_proc) << "without the standard procedure index 0 installs";
}

TEST_F(WinApi, IconAndRestoreWords) {
  XfWindow* w = window(nullptr, XFTYPE_STDFRAME);
  struct Case {
    int32_t x, y, want_x, want_y;
  } cases[] = {{-1, 50, 65535, -1}, {10, -1, 10, 0}, {30, 40, 30, 40}};
  for (const Case& c : cases) {
    // The first case shows x stored as unsigned 16 bits: -1 reads back as 65535.
    WinSetIconPos(w, c.x, c.y);
    int32_t x = 0, y = 0;
    WinQueryIconPos(w, &x, &y);
    EXPECT_EQ(x, c.want_x) << c.x << "," << c.y;
    EXPECT_EQ(y, c.want_y) << c.x << "," << c.y;
  }
  WinSetRestoreRect(w, -5, 7, 100, 60);
  WinRect r{};
  WinQueryRestoreRect(w, &r);
  EXPECT_EQ(r.left, -5);
  EXPECT_EQ(r.top, 7);
  // The restore rectangle is given as left, top, width and height: -5 + 100 = 95 and 7 + 60 = 67.
  EXPECT_EQ(r.right, 95);
  EXPECT_EQ(r.bottom, 67);
}

TEST_F(WinApi, RectanglesAndValues) {
  WinRect r{10, 20, 30, 40};
  struct Case {
    int32_t x, y, in;
  } cases[] = {{10, 20, 1}, {29, 39, 1}, {30, 25, 0}, {15, 40, 0}, {9, 25, 0}};
  // Left and top edges are inside and right and bottom edges are outside: (29,39) is in, while
  // (30,25) and (15,40) are out.
  for (const Case& c : cases) EXPECT_EQ(WinPtInRect(&r, c.x, c.y), c.in) << c.x << "," << c.y;
  XfWindow* w = window();
  WinRect u{1, 1, 1, 1};
  // With nothing invalid the query answers 0 and zeroes the rectangle, replacing the 1s.
  EXPECT_EQ(WinQueryUpdateRect(w, &u), 0);
  EXPECT_EQ(u.left + u.top + u.right + u.bottom, 0);
  WinRect part{2, 3, 12, 8};
  WinInvalidateRect(w, &part);
  WinQueryUpdateRect(w, &u);
  EXPECT_EQ(u.left, 2);
  EXPECT_EQ(u.top, 3);
  EXPECT_EQ(u.right, 12);
  EXPECT_EQ(u.bottom, 8);
  // Only 0x803 has a nonzero value among these three.
  EXPECT_EQ(WinQuerySysValue(0x20), 0);
  EXPECT_EQ(WinQuerySysValue(1), 0);
  EXPECT_EQ(WinQuerySysValue(0x803), 500);
}

TEST_F(WinApi, MouseFollowsTheClientsHitAnswer) {
  WinRegisterClass(sys(), "Routed", winapi_client_proc, 0, 0);
  XfWindow* client =
      WinCreateStdWindow(kCreateChild, 0, "Routed", "", 0, 0, 0, 40, 40, nullptr, kPartClient, nullptr, nullptr);
  ASSERT_NE(client, nullptr);
  g_client_log.clear();
  g_hit_answer = 0;
  g_activate_answer = 1;
  // The position (3,4) travels packed in mp1. The hit answer 0 leaves the default hit code, which
  // routes the press to the client.
  WinSendMsg(client, ZWM_LBUTTONDOWN, xf_pack(3, 4), 0);
  ASSERT_FALSE(g_client_log.empty()) << "hit code 1 by default reaches the client";
  EXPECT_EQ(g_client_log.back().first, ZWM_LBUTTONDOWN);
  g_client_log.clear();
  // The activation answer is asked for each press, so changing the global takes effect on the next
  // send.
  g_activate_answer = 4;
  WinSendMsg(client, ZWM_LBUTTONDOWN, 0, 0);
  EXPECT_TRUE(g_client_log.empty()) << "activation answer 4 drops the press";
  g_activate_answer = 3;
  WinSendMsg(client, ZWM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(g_client_log.size(), 1u) << "3 delivers without moving the focus";
  g_client_log.clear();
  // Every hit answer here is negative or outside the known codes, so none of the three releases is
  // delivered.
  for (intptr_t hit : {intptr_t{-2}, intptr_t{-7}, intptr_t{99}}) {
    g_hit_answer = hit;
    WinSendMsg(client, ZWM_LBUTTONUP, 0, 0);
  }
  EXPECT_TRUE(g_client_log.empty()) << "negative or unknown hit codes drop the message";
  g_hit_answer = 0;
  // The hit answer is back to the default, so only the disabled flag can stop this press.
  client->enabled = false;
  WinSendMsg(client, ZWM_LBUTTONDOWN, 0, 0);
  EXPECT_TRUE(g_client_log.empty()) << "a disabled client gets no mouse input";
}

// The value answering_frame_proc returns for every message. It is reset at the end of the test so
// later tests see 0.
intptr_t g_frame_answer = 0;
// Records each message through the fixture and then answers g_frame_answer, standing in for the
// frame's saved procedure.
intptr_t answering_frame_proc(XfWindow* w, uint32_t n, intptr_t mp1, intptr_t mp2) {
  recording_proc(w, n, mp1, mp2);
  return g_frame_answer;
}

// A sub-classed frame hands the client its text, a disabled top-level
// frame keeps its place in the stack, and message 31 reaches the client as
// 0x100A; each message then goes on to the saved frame procedure.
TEST_F(WinApi, FrameSubclassPassesParamsPositionAndNotice) {
  XfWindow* frame = window(nullptr, XFTYPE_STDFRAME);
  frame->proc = answering_frame_proc;
  XfWindow* client = window(frame);
  client->id = kPartClient;
  // The subclass finds the client through this link, so it must be set before messages are sent.
  frame->k.frame.client = client;
  WinSubclassFrame(frame);
  ASSERT_EQ(frame->proc, WinFrameSubclassProc);

  WinWindowParams with_text{kWindowParamsText, 5, "Title"};
  WinSendMsg(frame, ZWM_SETWINDOWPARAMS, reinterpret_cast<intptr_t>(&with_text), 0);
  ASSERT_EQ(numbers_for(client), std::vector<uint32_t>{ZWM_SETTEXT});
  // The client's ZWM_SETTEXT is recorded first, so front() is that message. mp2 is the very
  // pointer from the parameters.
  EXPECT_EQ(seen().front().mp1, 0);
  EXPECT_EQ(seen().front().mp2, reinterpret_cast<intptr_t>(with_text.text));
  EXPECT_EQ(numbers_for(frame), std::vector<uint32_t>{ZWM_SETWINDOWPARAMS}) << "then the frame's own procedure";
  seen().clear();
  // Flag 0x1 without kWindowParamsText carries text that must not reach the client.
  WinWindowParams no_text{0x1, 5, "Other"};
  WinSendMsg(frame, ZWM_SETWINDOWPARAMS, reinterpret_cast<intptr_t>(&no_text), 0);
  EXPECT_TRUE(numbers_for(client).empty()) << "without the text flag the client hears nothing";
  EXPECT_EQ(numbers_for(frame), std::vector<uint32_t>{ZWM_SETWINDOWPARAMS});

  seen().clear();
  // Message 31 goes to the client as ZWM_FORWARDED_BY_FRAME with both parameters unchanged, then
  // to the frame itself.
  WinSendMsg(frame, ZWM_FRAME_FORWARD, 7, 9);
  ASSERT_EQ(numbers_for(client), std::vector<uint32_t>{ZWM_FORWARDED_BY_FRAME});
  EXPECT_EQ(seen().front().mp1, 7);
  EXPECT_EQ(seen().front().mp2, 9);
  EXPECT_EQ(numbers_for(frame), std::vector<uint32_t>{ZWM_FRAME_FORWARD});

  struct Case {
    bool enabled;
    uint32_t flags;
    XfWindow* behind;
    XfWindow* want_behind;
    intptr_t want;
  } cases[] = {
      {false, kWinPosZOrder | 3, kWinBehindTop, nullptr, 0x3FF & ~0x100},  // kept below the modal window
      {true, kWinPosZOrder | 3, kWinBehindTop, kWinBehindTop, 0x3FF},
      {false, 3, kWinBehindTop, kWinBehindTop, 0x3FF},
      {false, kWinPosZOrder, frame, frame, 0x3FF},
  };
  // Only the first case changes anything: a disabled frame asking to go to the top has
  // insert_behind cleared, and bit 0x100 is taken out of the saved procedure's answer 0x3FF.
  // Enabled frames, moves without kWinPosZOrder and moves behind a given window pass through as
  // they are.
  g_frame_answer = 0x3FF;
  for (const Case& c : cases) {
    frame->enabled = c.enabled;
    WinWindowPos pos{c.flags, 10, 20, 30, 40, c.behind, frame};
    seen().clear();
    EXPECT_EQ(WinSendMsg(frame, ZWM_ADJUSTWINDOWPOS, reinterpret_cast<intptr_t>(&pos), 0), c.want)
        << c.enabled << " " << c.flags;
    EXPECT_EQ(pos.insert_behind, c.want_behind) << c.enabled << " " << c.flags;
    EXPECT_EQ(numbers_for(frame), std::vector<uint32_t>{ZWM_ADJUSTWINDOWPOS});
  }
  // A frame two levels down is never held back.
  XfWindow* outer = window(nullptr, XFTYPE_ANY);
  // This frame's parent is not the root, so the first case's rule does not apply.
  XfWindow* middle = window(outer, XFTYPE_ANY);
  XfWindow* inner = window(middle, XFTYPE_STDFRAME);
  inner->proc = answering_frame_proc;
  WinSubclassFrame(inner);
  inner->enabled = false;
  WinWindowPos pos{kWinPosZOrder, 0, 0, 0, 0, kWinBehindTop, inner};
  // Disabled, with the z-order flag and behind top, this is the same request that was held back
  // for the top-level frame.
  EXPECT_EQ(WinSendMsg(inner, ZWM_ADJUSTWINDOWPOS, reinterpret_cast<intptr_t>(&pos), 0), 0x3FF);
  EXPECT_EQ(pos.insert_behind, kWinBehindTop);
  // Reset, since the global outlives this test.
  g_frame_answer = 0;
}

}  // namespace
}  // namespace wstest
