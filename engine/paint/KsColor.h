#pragma once
// The engine's colour: red, green, blue and alpha bytes. Alpha 0 means "no fill" to the items that
// test it. GDI+ takes it as one ARGB word.

#include <cstdint>

struct KsColor {
  std::uint8_t red { 0 };
  std::uint8_t green { 0 };
  std::uint8_t blue { 0 };
  std::uint8_t alpha { 255 };

  // Opaque black.
  KsColor() = default;
  KsColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) : red(r), green(g), blue(b), alpha(a) {}

  // alpha << 24 | red << 16 | green << 8 | blue
  std::uint32_t toArgb() const {
    return static_cast<std::uint32_t>(alpha) << 24 | static_cast<std::uint32_t>(red) << 16 |
           static_cast<std::uint32_t>(green) << 8 | blue;
  }
  bool operator==(const KsColor& other) const {
    return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha;
  }
  bool operator!=(const KsColor& other) const { return !(*this == other); }
};
