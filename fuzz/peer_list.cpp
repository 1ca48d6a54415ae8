// Fuzz target: what another client puts where the editor reads peers: the
// window list of the TC_DATABUFFER property (a count that may lie about
// the items behind it) and TC_COMMAND client messages. Each list lies in a
// block of exactly its items, so a read past the end shows under the
// address sanitizer.
//
// Input: one byte of how many leading bytes form client messages (five
// 32-bit items each, format in the first), then the list's 32-bit items.
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "winsys/peer.h"
#include "winsys/xevents.h"
#include "winsys/xfsys.h"

namespace {

uint32_t word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 14)) return 0;
  size_t events = std::min<size_t>(data[0], size - 1);
  const uint8_t* p = data + 1;
  for (; events >= 24; events -= 24, p += 24) {
    XClientMessageEvent e{};
    e.type = ClientMessage;
    e.format = static_cast<int>(word(p) & 0x3F);
    for (int i = 0; i < 5; ++i) e.data.l[i] = static_cast<long>(static_cast<int32_t>(word(p + 4 + 4 * i)));
    uint32_t number = 0;
    intptr_t mp1 = 0, mp2 = 0;
    if (xfPeerDecodeCommand(&e, &number, &mp1, &mp2)) {
      if (!xf_peer_command_allowed(number)) std::abort();
      // Parameters are 32-bit on the wire: never a wider value to follow.
      if (static_cast<uintptr_t>(mp1) > 0xFFFFFFFFu || static_cast<uintptr_t>(mp2) > 0xFFFFFFFFu) std::abort();
    }
  }
  p += events;
  // The editor reads at most 1024 items of the property.
  const size_t n = std::min<size_t>((data + size - p) / 4, 1024);
  std::unique_ptr<long[]> items(new long[n ? n : 1]);
  for (size_t i = 0; i < n; ++i) items[i] = static_cast<long>(static_cast<int32_t>(word(p + 4 * i)));
  XfSystem& xs = xf();
  xs.peer.list.count = 0;
  xs.peer.listed.clear();
  // Which ids are editor frames stands in for the server's answer: the odd
  // ones. The merge may ask about a bounded number only.
  int asked = 0;
  const auto is_frame = [&](uint32_t id) {
    ++asked;
    return (id & 1) != 0;
  };
  // Twice, as a peer that sends the same list again would.
  for (int round = 0; round < 2; ++round) {
    asked = 0;
    xf_peer_merge(xs, std::span<const long>(items.get(), n), is_frame);
    if (asked > kPeerChecksPerRead) std::abort();
  }
  const std::span<const uint32_t> list = xf_peer_list(xs);
  if (list.size() > n || list.size() > static_cast<size_t>(kPeerListMax)) std::abort();
  if (xs.peer.listed.size() != list.size()) std::abort();
  for (size_t i = 0; i < list.size(); ++i) {
    if ((list[i] & 1) == 0 || !xs.peer.listed.contains(list[i])) std::abort();  // only frames
    for (size_t j = i + 1; j < list.size(); ++j)
      if (list[i] == list[j]) std::abort();  // each window once
  }
  return 0;
}
