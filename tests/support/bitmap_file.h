// Picture files the probes put beside a form that loads them.
#pragma once

#include <functional>
#include <string>

namespace probe {

// A 24-bit bitmap file with a 40-byte header: w x h pixels, column x of
// colour(x) (0xRRGGBB).
inline std::string bitmap_file(int w, int h, const std::function<unsigned(int)>& colour) {
  const int row = (w * 3 + 3) / 4 * 4;
  const int size = 54 + row * h;
  std::string b(static_cast<size_t>(size), '\0');
  auto put = [&](int at, unsigned v, int n) {
    for (int i = 0; i < n; ++i) b[static_cast<size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B', b[1] = 'M';
  put(2, static_cast<unsigned>(size), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<unsigned>(w), 4);
  put(22, static_cast<unsigned>(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, static_cast<unsigned>(row * h), 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) put(54 + y * row + 3 * x, colour(x), 3);  // blue, green, red: 0xRRGGBB little-endian
  return b;
}

}  // namespace probe
