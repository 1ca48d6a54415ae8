// The macro clipboard: selected text, and controls of the form designer.
//
// Text goes under the window system's plain text format (the text, lines
// ended by LF, then one NUL kept with the data) and under "Zorvex Text" (one
// NUL-terminated header line: "pid=N line", "pid=N char" or "pid=N block W").
// Controls go under "Zorvex Controls" as one block, every word little-endian
// 32-bit:
//
//   0        object count N (top-level objects)
//   4        records offset R = 16 + 4N
//   8        record count C
//   12 + 4i  first record of object i
//   12 + 4N  a spare word
//   R        C records of 120 bytes (the objects' property blocks; next and
//            child are record numbers relative to the object's first
//            record; each of the ten string properties holds the offset of
//            its string from the start of the block)
//   R + 120C the string area: per record, per string property, a 32-bit
//            length and the bytes, padded to a multiple of 4
//   end      one NUL
//
// The data travel over the X selections PRIMARY and CLIPBOARD while the
// window system has its display; a program without one keeps them in
// memory, as it has nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/prop_block.h"
#include "forms/prop_table.h"
#include "macro/opcodes.h"
#include "macro/window_port.h"

struct Interp;

enum class ClipFormat : uint8_t { Text = 1, ZorvexText = 2, ZorvexControls = 3 };

// The calls below reach the clipboard through in's window system, or its
// forms record without a display.
// Empties the clipboard, then stores each format's data (taken whole).
// 0, or -2085 "Unable to get clipboard data" when it cannot be owned.
int32_t clip_put(Interp& in, std::span<const std::pair<ClipFormat, std::string>> data);

// The clipboard's own state (in the forms state, forms/forms_state.h).
struct ClipboardState {
  std::map<ClipFormat, std::string> held;  // without a display
  // Set when a selection's owner left a request unanswered, so that a
  // paste that found nothing says the clipboard could not be read.
  bool owner_stalled = false;
  // Set while a paste takes the primary selection alone (the middle button).
  bool primary_only = false;
  // Where the selection offered as PRIMARY lies: a new place is a new
  // selection.
  std::array<int64_t, 6> offered{};
};
// The data of a format: 0 with *out filled, or -2085 when there is none.
int32_t clip_get(Interp& in, ClipFormat format, std::string* out);
bool clip_available(Interp& in, ClipFormat format);

// Putting a copied selection's text with its header line (clip_put_text)
// is the text built-ins' port, macro/window_port.h: 0 or clip_put's error.

// Puts a control block (clip_write_controls) under "Zorvex Controls".
// 0 or clip_put's error.
int32_t clip_put_controls(Interp& in, std::span<const uint8_t> block);

// Pastes the plain text at the cursor of the current window's view: CR
// dropped, a line ended by LF or on reaching 1021 bytes; the first pasted
// line joins the text before the cursor, the last the text after it, and
// the cursor lands after the pasted text. A column selection's copy (its
// header says "block" and the width) goes in as a rectangle instead, each
// line at the cursor's column of one line after another. 0, or clip_get's
// error; -2073 without a view.
int32_t clip_paste_text(Interp& in);

// The first line of the clipboard's text, or with `primary` of the primary
// selection's (what a one-line field pastes): 0 with *out filled, -2085
// when there is no text, -2147 when its owner did not answer.
int32_t clip_first_line(Interp& in, bool primary, std::string* out);

// The string properties a control record carries, in block order.
inline constexpr std::array<uint32_t, 10> kClipStringProps = {
    Prop::Tag,  Prop::TextTag,    Prop::Name,    Prop::Caption,     Prop::FontName,
    Prop::Text, Prop::ListString, Prop::Command, Prop::HelpMessage, Prop::HelpCommand};
inline constexpr uint32_t kClipRecordBytes = 120;

// One copied object and its subtree, records in depth-first order.
struct ClipRecord {
  PropertyBlock block{};                // next and child relative to the object's first record
  std::array<std::string, 10> strings;  // the values of kClipStringProps
};
struct ClipObject {
  std::vector<ClipRecord> records;
};

// The control block of the objects; empty when its string area would reach
// past the 64 KB that the 16-bit string fields can address.
std::vector<uint8_t> clip_write_controls(std::span<const ClipObject> objects);
// Reads a control block: 0 with *out filled, or -2085 for a block that is
// malformed (a count, offset, link or string that does not fit it). Nothing
// is read past the block's end.
int32_t clip_read_controls(std::span<const uint8_t> block, std::vector<ClipObject>* out);

// Binds the built-ins (paste, format queries) and installs the text
// copy's clipboard seam.
BindResult clip_register_opcodes(OpcodeDispatch& d);
