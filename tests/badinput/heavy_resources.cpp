// Writes a 32-bit DLL whose resources ask a reader for far more memory than
// the file holds. Nothing else in its resources is wrong.
//   shared:  one bitmap in 4,094 languages whose data entries all point at one
//            256 kB block: about 360 kB on disk, a gigabyte to a reader that
//            copies each entry's data out.
//   bitmaps: two 4096 x 4096 one-bit bitmaps: 4 MB on disk, 400 MB once drawn
//            in three looks of four bytes a pixel.
//
// usage: heavy_resources shared|bitmaps OUT.gau
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kImageBase = 0x10000000, kSectionRva = 0x1000, kFileAlignment = 0x200;
constexpr uint32_t kHeaders = 0x200;  // DOS, PE and optional headers and the section table, padded

class Writer {
 public:
  void u16(uint32_t at, uint16_t value) { put(at, value, 2); }
  void u32(uint32_t at, uint32_t value) { put(at, value, 4); }
  void text(uint32_t at, const char* text) {
    for (uint32_t i = 0; text[i]; ++i) byte(at + i) = uint8_t(text[i]);
  }
  void grow(uint32_t size) { bytes.resize(size); }
  std::vector<uint8_t> bytes;

 private:
  uint8_t& byte(uint32_t at) {
    if (at >= bytes.size()) bytes.resize(at + 1);
    return bytes[at];
  }
  void put(uint32_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) byte(at + uint32_t(i)) = uint8_t(value >> (8 * i));
  }
};

// One bitmap resource in each language: where its data lies in the block that
// follows the directories, and how long it is.
struct Entry {
  uint32_t offset, size;
};

// The PE headers and a .rsrc section: bitmap 0x100 in as many languages as
// there are entries, each entry's data a range of `block`.
std::vector<uint8_t> module_with(const std::vector<Entry>& entries, const std::vector<uint8_t>& block) {
  const uint32_t count = uint32_t(entries.size());
  // Offsets in the section: the type level (bitmaps), the name level (one
  // bitmap), its languages, their data entries, the block.
  const uint32_t names = 24, languages = names + 24, data_entries = languages + 16 + 8 * count;
  const uint32_t block_at = (data_entries + 16 * count + 15) & ~15u, section_size = block_at + uint32_t(block.size());

  Writer w;
  w.text(0, "MZ");
  w.u32(0x3C, 0x40);
  const uint32_t pe = 0x40, optional = pe + 24, table = optional + 224;
  w.text(pe, "PE");
  w.u16(pe + 4, 0x14C);    // i386
  w.u16(pe + 6, 1);        // one section
  w.u16(pe + 20, 224);     // optional header size
  w.u16(pe + 22, 0x2102);  // a 32-bit executable DLL
  w.u16(optional, 0x10B);  // PE32
  w.u32(optional + 28, kImageBase);
  w.u32(optional + 32, 0x1000);  // section alignment
  w.u32(optional + 36, kFileAlignment);
  w.u32(optional + 56, kSectionRva + ((section_size + 0xFFF) & ~0xFFFu));  // image size
  w.u32(optional + 60, kHeaders);
  w.u32(optional + 92, 16);  // data directories
  w.u32(optional + 96 + 2 * 8, kSectionRva);
  w.u32(optional + 100 + 2 * 8, data_entries + 16 * count);
  w.text(table, ".rsrc");
  w.u32(table + 8, section_size);
  w.u32(table + 12, kSectionRva);
  w.u32(table + 16, section_size);
  w.u32(table + 20, kHeaders);
  w.u32(table + 36, 0x40000040);  // initialised, readable data

  const uint32_t rsrc = kHeaders;
  w.u16(rsrc + 14, 1);  // one type
  w.u32(rsrc + 16, 2);  // bitmaps
  w.u32(rsrc + 20, 0x80000000u | names);
  w.u16(rsrc + names + 14, 1);
  w.u32(rsrc + names + 16, 0x100);
  w.u32(rsrc + names + 20, 0x80000000u | languages);
  w.u16(rsrc + languages + 14, uint16_t(count));
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t data = data_entries + 16 * i;
    w.u32(rsrc + languages + 16 + 8 * i, 0x0400 + i);
    w.u32(rsrc + languages + 20 + 8 * i, data);
    w.u32(rsrc + data, kSectionRva + block_at + entries[i].offset);
    w.u32(rsrc + data + 4, entries[i].size);
  }
  w.grow(rsrc + block_at);
  w.bytes.insert(w.bytes.end(), block.begin(), block.end());
  return w.bytes;
}

std::vector<uint8_t> shared() {
  constexpr uint32_t kBlockSize = 256 << 10;
  return module_with(std::vector<Entry>(4094, Entry{0, kBlockSize}), std::vector<uint8_t>(kBlockSize));
}

std::vector<uint8_t> bitmaps() {
  constexpr uint32_t kSide = 4096, kHeader = 40, kPalette = 8, kPixels = kSide / 8 * kSide;
  std::vector<uint8_t> bitmap(kHeader + kPalette + kPixels, 0x55);
  Writer header;
  header.u32(0, kHeader);
  header.u32(4, kSide);
  header.u32(8, kSide);
  header.u16(12, 1);  // planes
  header.u16(14, 1);  // bits per pixel
  header.u32(16, 0);  // uncompressed
  header.u32(20, kPixels);
  header.u32(32, 2);  // colours
  header.u32(36, 0);
  header.u32(kHeader, 0x000000);
  header.u32(kHeader + 4, 0xFFFFFF);
  std::copy(header.bytes.begin(), header.bytes.end(), bitmap.begin());
  std::vector<uint8_t> block = bitmap;
  block.insert(block.end(), bitmap.begin(), bitmap.end());
  const uint32_t size = uint32_t(bitmap.size());
  return module_with({{0, size}, {size, size}}, block);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc == 3 ? argv[1] : "";
  if (kind != "shared" && kind != "bitmaps") {
    std::fprintf(stderr, "usage: heavy_resources shared|bitmaps OUT.gau\n");
    return 2;
  }
  const std::vector<uint8_t> bytes = kind == "shared" ? shared() : bitmaps();
  FILE* out = std::fopen(argv[2], "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
