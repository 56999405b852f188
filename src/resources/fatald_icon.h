// The FATALD icon: one 32 by 32 image in 16 colours, a red stop sign with a white
// rim and a white exclamation mark.
//
// Each row is one text of 32 characters, top row first. A hexadecimal digit is an
// index into kIconPalette; '.' is a transparent pixel, where the screen shows
// through (the image's mask bit set, its colour bits 0).
#ifndef TALLYCAL_RESOURCES_FATALD_ICON_H
#define TALLYCAL_RESOURCES_FATALD_ICON_H

#include <cstdint>

#include "resources/fatald.h"

namespace tallycal::resources {

// The 16 standard colours as 0xRRGGBB, in palette order.
inline constexpr uint32_t kIconPalette[FATALD_ICON_COLOURS] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// clang-format off
inline constexpr const char* kFataldIconRows[FATALD_ICON_PIXELS] = {
    "................................",
    ".........00000000000000.........",
    "........0FFFFFFFFFFFFFF0........",
    ".......0FFFFFFFFFFFFFFFF0.......",
    "......0FFF999999999999FFF0......",
    ".....0FFF99999999999999FFF0.....",
    "....0FFF9999999999999999FFF0....",
    "...0FFF9999999FFFF9999999FFF0...",
    "..0FFF99999999FFFF99999999FFF0..",
    ".0FFF999999999FFFF999999999FFF0.",
    ".0FF9999999999FFFF9999999999FF0.",
    ".0FF9999999999FFFF9999999999FF0.",
    ".0FF9999999999FFFF9999999999FF0.",
    ".0FF9999999999FFFF9999999999FF0.",
    ".0FF9999999999FFFF9999999999FF0.",
    ".0FF9999999999FFFF9999999999FF0.",
    ".0FF9999999999FFFF9999999999FF0.",
    ".0FF9999999999FFFF9999999999FF0.",
    ".0FF9999999999FFFF9999999999FF0.",
    ".0FF999999999999999999999999FF0.",
    ".0FF999999999999999999999999FF0.",
    ".0FF9999999999FFFF9999999999FF0.",
    ".0FFF999999999FFFF999999999FFF0.",
    "..0FFF99999999FFFF99999999FFF0..",
    "...0FFF9999999FFFF9999999FFF0...",
    "....0FFF9999999999999999FFF0....",
    ".....0FFF99999999999999FFF0.....",
    "......0FFF999999999999FFF0......",
    ".......0FFFFFFFFFFFFFFFF0.......",
    "........0FFFFFFFFFFFFFF0........",
    ".........00000000000000.........",
    "................................",
};
// clang-format on

// Gives the palette index of an icon character, or -1 for a transparent pixel and
// for any character that is neither a hexadecimal digit nor '.'.
constexpr int IconPixelIndex(char pixel) {
  if (pixel >= '0' && pixel <= '9') return pixel - '0';
  if (pixel >= 'A' && pixel <= 'F') return pixel - 'A' + 10;
  return -1;
}

constexpr bool IconRowsWellFormed() {
  for (const char* row : kFataldIconRows) {
    int length = 0;
    for (; row[length] != '\0'; ++length) {
      if (row[length] != '.' && IconPixelIndex(row[length]) < 0) return false;
    }
    if (length != FATALD_ICON_PIXELS) return false;
  }
  return true;
}
static_assert(IconRowsWellFormed(), "every icon row holds 32 pixels written as 0-9, A-F or '.'");

}  // namespace tallycal::resources

#endif  // TALLYCAL_RESOURCES_FATALD_ICON_H
