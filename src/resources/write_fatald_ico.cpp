// Writes the FATALD icon as an .ico file for the resource compiler: one 32 by 32
// image in 16 colours (4 bits per pixel) with its transparency mask, from the rows
// and palette in resources/fatald_icon.h. Built and run on the build machine.
//
//   write_fatald_ico <output.ico>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "resources/fatald_icon.h"

namespace {

using tallycal::resources::IconPixelIndex;
using tallycal::resources::kFataldIconRows;
using tallycal::resources::kIconPalette;

constexpr int kSize = FATALD_ICON_PIXELS;
constexpr int kColours = FATALD_ICON_COLOURS;
constexpr uint32_t kHeaderBytes = 40;
constexpr uint32_t kPaletteBytes = 4 * kColours;
constexpr uint32_t kColourRowBytes = kSize / 2;              // 4 bits a pixel, a multiple of 4
constexpr uint32_t kMaskRowBytes = ((kSize + 31) / 32) * 4;  // 1 bit a pixel, padded to 4
constexpr uint32_t kImageBytes =
    kHeaderBytes + kPaletteBytes + kSize * (kColourRowBytes + kMaskRowBytes);
constexpr uint32_t kDirectoryBytes = 6 + 16;

void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

std::vector<uint8_t> IconFile() {
  std::vector<uint8_t> out;
  // The icon directory: reserved, type 1 (icon), one image.
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, 1);
  // Its one entry: width, height, colours, reserved, planes, bits per pixel, bytes,
  // offset.
  out.push_back(kSize);
  out.push_back(kSize);
  out.push_back(kColours);
  out.push_back(0);
  Put16(out, 1);
  Put16(out, 4);
  Put32(out, kImageBytes);
  Put32(out, kDirectoryBytes);

  // The image: a BITMAPINFOHEADER whose height counts the colour rows and the mask
  // rows, the palette, then both bitmaps bottom row first.
  Put32(out, kHeaderBytes);
  Put32(out, kSize);
  Put32(out, 2 * kSize);
  Put16(out, 1);
  Put16(out, 4);
  Put32(out, 0);  // no compression
  Put32(out, kSize * (kColourRowBytes + kMaskRowBytes));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, kColours);
  Put32(out, 0);
  for (uint32_t rgb : kIconPalette) {
    out.push_back(static_cast<uint8_t>(rgb));
    out.push_back(static_cast<uint8_t>(rgb >> 8));
    out.push_back(static_cast<uint8_t>(rgb >> 16));
    out.push_back(0);
  }
  for (int y = kSize - 1; y >= 0; --y) {
    for (int x = 0; x < kSize; x += 2) {
      const int left = IconPixelIndex(kFataldIconRows[y][x]);
      const int right = IconPixelIndex(kFataldIconRows[y][x + 1]);
      out.push_back(static_cast<uint8_t>(((left < 0 ? 0 : left) << 4) | (right < 0 ? 0 : right)));
    }
  }
  for (int y = kSize - 1; y >= 0; --y) {
    uint8_t bits[kMaskRowBytes] = {};
    for (int x = 0; x < kSize; ++x) {
      if (IconPixelIndex(kFataldIconRows[y][x]) < 0)
        bits[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), bits, bits + kMaskRowBytes);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_fatald_ico <output.ico>\n");
    return 2;
  }
  const std::vector<uint8_t> bytes = IconFile();
  if (bytes.size() != kDirectoryBytes + kImageBytes) {
    std::fprintf(stderr, "write_fatald_ico: %zu bytes instead of %u\n", bytes.size(),
                 kDirectoryBytes + kImageBytes);
    return 1;
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
