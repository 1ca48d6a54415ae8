// The selection receiver against owners that tell the truth, lie about
// sizes, stall or send too much: what comes back is what arrived, within
// the cap, or a clean refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "winsys/sel_receive.h"

namespace {

// Three distinct atom values: kText is the type the receiver is asked for, kIncr is the INCR
// marker, and kOther is a type that is neither, unless it is passed as the alias.
constexpr Atom kText = 31, kIncr = 200, kOther = 77;

// One property reply as a scripted owner holds it. nitems is set on its own and need not match
// bytes.size(), so cases can make the two disagree.
struct Value {
  Atom type;
  int format;
  unsigned long nitems;
  std::vector<unsigned char> bytes;  // as Xlib would hold them
};

// A format-8 value whose item count equals its byte count. The type is kText unless given.
Value text(const std::string& s, Atom type = kText) {
  return {type, 8, s.size(), std::vector<unsigned char>(s.begin(), s.end())};
}
// A one-item format-32 INCR reply carrying the announced size in a native long. Xlib hands
// format-32 items back as longs, so this is the layout the receiver sees.
Value incr_header(long announced) {
  std::vector<unsigned char> b(sizeof(long));
  std::memcpy(b.data(), &announced, sizeof(long));
  return {kIncr, 32, 1, b};
}

// A scripted owner. values are served in order and at indexes the next one. begun records whether
// the receiver called begin, and refuse_begin makes that call fail.
struct Owner {
  std::vector<Value> values;
  size_t at = 0;
  bool begun = false;
  bool refuse_begin = false;
};

// Returns the next scripted value. out->data points into the Owner's own vector, so it stays valid
// only while that Owner lives. Returning false once the script runs out stands for an owner that
// never answers again.
bool owner_next(void* ctx, XfPropValue* out) {
  auto* o = static_cast<Owner*>(ctx);
  if (o->at >= o->values.size()) return false;  // the owner went quiet
  const Value& v = o->values[o->at++];
  out->type = v.type;
  out->format = v.format;
  out->nitems = v.nitems;
  out->data = v.bytes.data();
  out->bytes = v.bytes.size();
  return true;
}
// Records the call before answering, so a test can check that begin happened even when it is
// refused.
bool owner_begin(void* ctx) {
  auto* o = static_cast<Owner*>(ctx);
  o->begun = true;
  return !o->refuse_begin;
}

// Accepts without recording anything, for owners that have no begun field.
bool owner_begin_any(void*) { return true; }

// Asks for kText with kIncr as the INCR marker and no alias. Returns the receiver's status.
int receive(Owner& o, std::vector<uint8_t>* out) {
  return xf_receive_selection(XfPropertySource{owner_next, owner_begin, &o}, kText, kIncr, out);
}

// result is the expected return (0 or -1); data is what out must hold afterwards.
struct SelCase {
  const char* name;
  std::vector<Value> values;
  int result;
  std::string data;
};

TEST(SelReceive, OwnersHonestAndNot) {
  // The longs are copied in host layout, each taking sizeof(long) bytes. The format-32 case
  // expects 4 bytes per item, two items, so it checks that the receiver does not keep the whole
  // long.
  std::vector<long> longs{0x64636261, 0x68676665};
  std::vector<unsigned char> as_longs(longs.size() * sizeof(long));
  std::memcpy(as_longs.data(), longs.data(), as_longs.size());
  // The same for format 16: two shorts of 2 bytes each, expected to yield 4 bytes.
  std::vector<short> shorts{0x6261, 0x6463};
  std::vector<unsigned char> as_shorts(shorts.size() * sizeof(short));
  std::memcpy(as_shorts.data(), shorts.data(), as_shorts.size());
  // Worked example, "incr sends more than announced": the header says 2, then "abcdef" and "ghij"
  // arrive and the empty chunk ends the transfer, so 10 bytes come back. In "owner stalls" no
  // empty chunk ever arrives, and owner_next's false makes the transfer fail.
  const SelCase cases[] = {
      {"plain text", {text("hello")}, 0, "hello"},
      {"empty plain value", {text("")}, 0, ""},
      {"another type than asked", {text("hello", kOther)}, -1, ""},
      {"property None", {{0, 0, 0, {}}}, -1, ""},
      {"no answer at all", {}, -1, ""},
      {"format 32 travels 4 bytes an item", {{kText, 32, 2, as_longs}}, 0, "abcdefgh"},
      {"format 16 travels 2 bytes an item", {{kText, 16, 2, as_shorts}}, 0, "abcd"},
      {"unknown format", {{kText, 12, 2, {1, 2, 3, 4}}}, -1, ""},
      {"more items than bytes", {{kText, 8, 50, {'a', 'b'}}}, -1, ""},
      {"incr as announced", {incr_header(6), text("abc"), text("def"), text("")}, 0, "abcdef"},
      // The announced size is a lower bound: less and more both arrive whole.
      {"incr sends less than announced", {incr_header(100), text("abc"), text("")}, 0, "abc"},
      {"incr sends more than announced", {incr_header(2), text("abcdef"), text("ghij"), text("")}, 0, "abcdefghij"},
      {"incr announcing 4 GiB", {incr_header(0xFFFFFFFFL), text("xyz"), text("")}, 0, "xyz"},
      // xclip announces no size (no item) or 0: the data come all the same.
      {"incr announcing 0", {incr_header(0), text("abc"), text("")}, 0, "abc"},
      {"incr announcing nothing", {{kIncr, 32, 0, {}}, text("abc"), text("de"), text("")}, 0, "abcde"},
      {"incr with no data", {incr_header(5), text("")}, -1, ""},
      {"incr owner stalls", {incr_header(5), text("abc")}, -1, ""},
      {"incr chunk of another type", {incr_header(5), text("abc", kOther), text("")}, -1, ""},
      {"incr header of format 8", {{kIncr, 8, 4, {5, 0, 0, 0}}, text("abc"), text("")}, -1, ""},
      {"incr chunk deleted under us", {incr_header(5), text("ab"), {0, 0, 0, {}}}, -1, ""},
  };
  // Each case gets a fresh Owner copied from the table, with at at 0.
  for (const SelCase& c : cases) {
    Owner o{c.values};
    // out starts non-empty, so the expectations also show that success replaces its contents
    // rather than appending to them, and that a refusal leaves it empty.
    std::vector<uint8_t> out{9, 9};
    EXPECT_EQ(receive(o, &out), c.result) << c.name;
    EXPECT_EQ(std::string(out.begin(), out.end()), c.data) << c.name;
  }
}

TEST(SelReceive, AnAliasTypeIsAcceptedOnlyWhenGiven) {
  // A plain reply of kOther is accepted only because kOther is passed as the alias.
  Owner o{{text("hi", kOther)}};
  std::vector<uint8_t> out;
  EXPECT_EQ(xf_receive_selection(XfPropertySource{owner_next, owner_begin, &o}, kText, kIncr, &out, kOther), 0);
  EXPECT_EQ(std::string(out.begin(), out.end()), "hi");
  // out is reused here, and the expected "abcd" rather than "hiabcd" shows that it is replaced.
  // Chunks of kOther and kText may be mixed.
  Owner chunks{{incr_header(4), text("ab", kOther), text("cd"), text("")}};
  EXPECT_EQ(xf_receive_selection(XfPropertySource{owner_next, owner_begin, &chunks}, kText, kIncr, &out, kOther), 0);
  EXPECT_EQ(std::string(out.begin(), out.end()), "abcd");
}

// An INCR answer of the wrong type is still taken to its end (each chunk
// taken asks the owner for the next), so that the owner is not left
// waiting; then it is refused.
TEST(SelReceive, AWrongIncrAnswerIsReadToItsEnd) {
  // Every chunk is of the wrong type. o.at reaching the end shows that the terminating empty chunk
  // was pulled too.
  Owner o{{incr_header(9), text("abc", kOther), text("def", kOther), text("ghi", kOther), text("")}};
  std::vector<uint8_t> out;
  EXPECT_EQ(receive(o, &out), -1);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(o.at, o.values.size());
  // Only the middle chunk is wrong. The transfer is still read to its end before being refused.
  Owner types{{incr_header(9), text("abc"), text("def", kOther), text("ghi"), text("")}};
  EXPECT_EQ(receive(types, &out), -1);
  EXPECT_EQ(types.at, types.values.size());
}

TEST(SelReceive, IncrStartsOnlyAfterAGoodHeaderAndStopsWhenRefused) {
  // A plain reply must not trigger begin.
  Owner plain{{text("x")}};
  std::vector<uint8_t> out;
  receive(plain, &out);
  EXPECT_FALSE(plain.begun);
  // refuse_begin is set. The header is read and begin is asked, and its refusal yields -1 before
  // any chunk is read.
  Owner refused{{incr_header(3), text("abc"), text("")}, 0, false, true};
  EXPECT_EQ(receive(refused, &out), -1);
  EXPECT_TRUE(refused.begun);
  EXPECT_EQ(refused.at, 1u);  // no chunk was read
}

// An owner that sends `chunks` chunks of one MiB, then `extra` bytes, then the end.
struct BigOwner {
  // The announced 16 is far below what is sent, so the cap cannot come from the announcement.
  Value header = incr_header(16);
  // One shared 1 MiB value, served for every chunk index.
  Value chunk = text(std::string(1u << 20, 'q'));
  // extra is left with nitems 0 unless a test sets it, and big_next then skips it. end is the
  // empty chunk that closes the transfer.
  Value extra, end = text("");
  size_t chunks, sent = 0;
};
// Index 0 is the header, 1..chunks the chunk, chunks+1 the extra if it has items, and anything
// later the end. With chunks 3 and a non-empty extra: 0 header, 1–3 chunk, 4 extra, 5 and on end.
bool big_next(void* ctx, XfPropValue* out) {
  auto* o = static_cast<BigOwner*>(ctx);
  size_t i = o->sent++;
  const Value& v = i == 0                                    ? o->header
                   : i <= o->chunks                          ? o->chunk
                   : (i == o->chunks + 1 && o->extra.nitems) ? o->extra
                                                             : o->end;
  *out = XfPropValue{v.type, v.format, v.nitems, v.bytes.data(), v.bytes.size()};
  // The owner never goes quiet: after the end it keeps answering with the empty chunk.
  return true;
}

TEST(SelReceive, TheTotalIsCappedAtBothSidesOfTheLimit) {
  auto run = [](size_t extra) {
    BigOwner o;
    // Integer division. The first expectation requires this many whole MiB to total exactly
    // kMaxSelectionBytes.
    o.chunks = kMaxSelectionBytes / (1u << 20);
    o.extra = text(std::string(extra, 'r'));
    std::vector<uint8_t> out;
    int r = xf_receive_selection(XfPropertySource{big_next, owner_begin_any, &o}, kText, kIncr, &out);
    return std::make_pair(r, out.size());
  };
  // Exactly at the cap is accepted; a single byte past it refuses the whole transfer and leaves
  // out empty.
  EXPECT_EQ(run(0), std::make_pair(0, kMaxSelectionBytes));
  EXPECT_EQ(run(1), std::make_pair(-1, size_t{0}));
}

TEST(SelReceive, AppendRefusesPastItsCap) {
  std::vector<uint8_t> out{'a'};
  const unsigned char bytes[] = {'b', 'c'};
  XfPropValue v{kText, 8, 2, bytes, 2};
  // 'a' plus the two bytes makes 3, which is within cap 3. The next call would make 5 against cap
  // 4, so it fails and leaves out as "abc".
  EXPECT_TRUE(xf_prop_append(v, &out, 3));
  EXPECT_FALSE(xf_prop_append(v, &out, 4));
  EXPECT_EQ(std::string(out.begin(), out.end()), "abc");
}

}  // namespace

namespace {

std::string latin1_of(const std::string& utf8, XfUtf8Loss* loss = nullptr) {
  // out starts with 'z', and the expected results never contain it, so the conversion replaces
  // out's contents.
  std::vector<uint8_t> out{'z'};
  const XfUtf8Loss l = xf_utf8_to_latin1(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), &out);
  if (loss) *loss = l;
  return std::string(out.begin(), out.end());
}

// Every byte goes out as UTF-8 and comes back as itself.
TEST(SelText, EveryLatin1ByteRoundTripsThroughUtf8) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  const std::vector<uint8_t> utf8 = xf_latin1_to_utf8(reinterpret_cast<const uint8_t*>(all.data()), all.size());
  // The 128 ASCII bytes take one byte each and the upper 128 take two each, giving 384.
  EXPECT_EQ(utf8.size(), 128u + 2 * 128u);
  XfUtf8Loss loss;
  EXPECT_EQ(latin1_of(std::string(utf8.begin(), utf8.end()), &loss), all);
  EXPECT_FALSE(loss.unheld || loss.invalid);
}

// What Latin-1 cannot hold becomes '?', one sign per character; a byte
// that belongs to no well-formed sequence stands for itself.
TEST(SelText, Utf8ToLatin1MarksWhatItCannotHoldAndKeepsStrayBytes) {
  // unheld is set for a well-formed character above Latin-1, written as one '?' (the Euro sign and
  // the four-byte emoji each give a single '?'). invalid is set for malformed input, whose bytes
  // pass through unchanged. NUL bytes are ordinary data.
  const struct {
    const char* name;
    std::string in, out;
    bool unheld, invalid;
  } cases[] = {
      {"Latin-1 letters", "gr\xC3\xBCn \xC3\xBF", "gr\xFCn \xFF", false, false},
      {"a Euro sign and an emoji", "\xE2\x82\xAC \xF0\x9F\x98\x80", "? ?", true, false},
      {"Latin-1 called UTF-8", "gr\xFCn", "gr\xFCn", false, true},
      {"an overlong slash", "\xC0\xAF", "\xC0\xAF", false, true},
      {"an overlong three-byte NUL", "\xE0\x80\x80", "\xE0\x80\x80", false, true},
      {"a surrogate", "\xED\xA0\x80", "\xED\xA0\x80", false, true},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80", false, true},
      {"cut short at the end", "a\xC3", "a\xC3", false, true},
      {"cut short by ASCII", "\xE2\x82x", "\xE2\x82x", false, true},
      {"zero bytes", std::string("a\0b", 3), std::string("a\0b", 3), false, false},
  };
  for (const auto& c : cases) {
    XfUtf8Loss loss;
    EXPECT_EQ(latin1_of(c.in, &loss), c.out) << c.name;
    EXPECT_EQ(loss.unheld, c.unheld) << c.name;
    EXPECT_EQ(loss.invalid, c.invalid) << c.name;
  }
}

TEST(SelText, TheTypeTheDataCameAsIsReported) {
  // type starts at 1, so each check shows that the receiver overwrote it.
  Atom type = 1;
  std::vector<uint8_t> out;
  Owner plain{{text("hi", kOther)}};
  EXPECT_EQ(xf_receive_selection(XfPropertySource{owner_next, owner_begin, &plain}, kText, kIncr, &out, kOther, &type),
            0);
  EXPECT_EQ(type, kOther);
  // The reported type is kText even though a later chunk came as kOther.
  Owner chunks{{incr_header(4), text("ab"), text("cd", kOther), text("")}};
  EXPECT_EQ(xf_receive_selection(XfPropertySource{owner_next, owner_begin, &chunks}, kText, kIncr, &out, kOther, &type),
            0);
  EXPECT_EQ(type, kText);
  // With alias 0 the kOther reply is refused, and the reported type is set to 0.
  Owner refused{{text("hi", kOther)}};
  EXPECT_EQ(xf_receive_selection(XfPropertySource{owner_next, owner_begin, &refused}, kText, kIncr, &out, 0, &type),
            -1);
  EXPECT_EQ(type, 0u);
}

// A MULTIPLE request's pairs: 32-bit items in pairs, as many as the data
// hold, no more than the limit.
TEST(SelText, AtomPairsAreReadOnlyFromAWellFormedList) {
  // The memcpy is skipped for an empty vector.
  auto longs = [](std::vector<long> v) {
    std::vector<unsigned char> b(v.size() * sizeof(long));
    if (!v.empty()) std::memcpy(b.data(), v.data(), b.size());
    return b;
  };
  const std::vector<unsigned char> four = longs({5, 6, 7, 8});
  // Enough longs for the past-the-limit case, one pair over.
  const std::vector<unsigned char> many = longs(std::vector<long>(2 * kMaxMultiplePairs + 2, 9));
  const struct {
    const char* name;
    XfPropValue v;
    bool ok;
    size_t atoms;
  } cases[] = {
      {"two pairs", {kText, 32, 4, four.data(), four.size()}, true, 4},
      {"an odd count", {kText, 32, 3, four.data(), four.size()}, false, 0},
      {"8-bit items", {kText, 8, 4, four.data(), four.size()}, false, 0},
      {"items past the data", {kText, 32, 6, four.data(), four.size()}, false, 0},
      {"past the limit", {kText, 32, 2 * kMaxMultiplePairs + 2, many.data(), many.size()}, false, 0},
      {"at the limit", {kText, 32, 2 * kMaxMultiplePairs, many.data(), many.size()}, true, 2 * kMaxMultiplePairs},
  };
  for (const auto& c : cases) {
    // out starts with one atom. The failure cases expect size 0, so out is cleared on refusal and
    // replaced on success.
    std::vector<Atom> out{1};
    EXPECT_EQ(xf_atom_pairs(c.v, &out), c.ok) << c.name;
    EXPECT_EQ(out.size(), c.atoms) << c.name;
  }
  // Checks that the atoms come out in order, not only in the right count.
  std::vector<Atom> out;
  ASSERT_TRUE(xf_atom_pairs(cases[0].v, &out));
  EXPECT_EQ(out, (std::vector<Atom>{5, 6, 7, 8}));
}

}  // namespace
