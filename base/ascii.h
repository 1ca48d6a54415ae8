// The ASCII case and blank tests the layers share: the same in every locale,
// and bytes outside ASCII are left as they are.
#pragma once

constexpr char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// A space or a tab.
constexpr bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }
