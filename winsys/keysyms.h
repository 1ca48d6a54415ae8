// The keysyms and modifier bits the layers above compare key messages
// with (xf_key_keysym, xf_key_state), by name and without Xlib's headers.
// keyboard.cpp checks them against Xlib's own.
#pragma once

#include <cstdint>

// Keysyms and modifier bits as plain constants, so layers above can test a key's keysym or state
// without Xlib's headers. The keypad and alternate forms (KpUp, KpDown, KpEnter, IsoLeftTab) are
// separate entries, so a caller that accepts both forms must compare against both.
inline constexpr unsigned long kKeysymUp = 0xff52;
inline constexpr unsigned long kKeysymKpUp = 0xff97;
inline constexpr unsigned long kKeysymDown = 0xff54;
inline constexpr unsigned long kKeysymKpDown = 0xff99;
inline constexpr unsigned long kKeysymHome = 0xff50;
inline constexpr unsigned long kKeysymEnd = 0xff57;
inline constexpr unsigned long kKeysymPrior = 0xff55;
inline constexpr unsigned long kKeysymNext = 0xff56;
inline constexpr unsigned long kKeysymTab = 0xff09;
inline constexpr unsigned long kKeysymIsoLeftTab = 0xfe20;
inline constexpr unsigned long kKeysymSpace = 0x20;
inline constexpr unsigned long kKeysymReturn = 0xff0d;
inline constexpr unsigned long kKeysymKpEnter = 0xff8d;
inline constexpr unsigned long kKeysymEscape = 0xff1b;
inline constexpr unsigned long kKeysymBackSpace = 0xff08;
inline constexpr unsigned long kKeysymAltL = 0xffe9;
inline constexpr unsigned long kKeysymAltR = 0xffea;
inline constexpr unsigned long kKeysymMetaL = 0xffe7;
inline constexpr unsigned long kKeysymMetaR = 0xffe8;
inline constexpr unsigned long kKeysymModeSwitch = 0xff7e;
inline constexpr unsigned long kKeysymF10 = 0xffc7;
inline constexpr unsigned long kKeysymNumLock = 0xff7f;

// Each mask is a single bit, tested against a key state with &, so Shift and Control can be set
// together.
inline constexpr uint32_t kXfShiftMask = 1u << 0;
inline constexpr uint32_t kXfControlMask = 1u << 2;
