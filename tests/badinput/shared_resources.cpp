// Writes a 32-bit DLL with one bitmap in 4,094 languages whose data entries
// all point at one 256 kB block: about 360 kB on disk, a gigabyte to a reader
// that copies each entry's data out. Nothing else in its resources is wrong.
//
// usage: shared_resources OUT.gau
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kLanguages = 4094;  // with the type and the name, 4,096 directory entries
constexpr uint32_t kBlockSize = 256 << 10;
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

// A resource directory header with `count` numbered entries.
void directory(Writer& w, uint32_t at, uint32_t count) { w.u16(at + 14, uint16_t(count)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: shared_resources OUT.gau\n");
    return 2;
  }
  // The resource section, offsets from its start: the type level (bitmaps),
  // the name level (one bitmap), its languages, their data entries, the block.
  const uint32_t names = 24, languages = names + 24, data_entries = languages + 16 + 8 * kLanguages;
  const uint32_t block = (data_entries + 16 * kLanguages + 15) & ~15u, section_size = block + kBlockSize;

  Writer w;
  w.text(0, "MZ");
  w.u32(0x3C, 0x40);
  const uint32_t pe = 0x40, optional = pe + 24, table = optional + 224;
  w.text(pe, "PE");
  w.u16(pe + 4, 0x14C);   // i386
  w.u16(pe + 6, 1);       // one section
  w.u16(pe + 20, 224);    // optional header size
  w.u16(pe + 22, 0x2102); // a 32-bit executable DLL
  w.u16(optional, 0x10B); // PE32
  w.u32(optional + 28, kImageBase);
  w.u32(optional + 32, 0x1000);  // section alignment
  w.u32(optional + 36, kFileAlignment);
  w.u32(optional + 56, kSectionRva + ((section_size + 0xFFF) & ~0xFFFu));  // image size
  w.u32(optional + 60, kHeaders);
  w.u32(optional + 92, 16);  // data directories
  w.u32(optional + 96 + 2 * 8, kSectionRva);
  w.u32(optional + 100 + 2 * 8, data_entries + 16 * kLanguages);
  w.text(table, ".rsrc");
  w.u32(table + 8, section_size);
  w.u32(table + 12, kSectionRva);
  w.u32(table + 16, section_size);
  w.u32(table + 20, kHeaders);
  w.u32(table + 36, 0x40000040);  // initialised, readable data

  const uint32_t rsrc = kHeaders;
  directory(w, rsrc, 1);
  w.u32(rsrc + 16, 2);  // bitmaps
  w.u32(rsrc + 20, 0x80000000u | names);
  directory(w, rsrc + names, 1);
  w.u32(rsrc + names + 16, 0x100);
  w.u32(rsrc + names + 20, 0x80000000u | languages);
  directory(w, rsrc + languages, kLanguages);
  for (uint32_t i = 0; i < kLanguages; ++i) {
    const uint32_t data = data_entries + 16 * i;
    w.u32(rsrc + languages + 16 + 8 * i, 0x0400 + i);
    w.u32(rsrc + languages + 20 + 8 * i, data);
    w.u32(rsrc + data, kSectionRva + block);  // every entry: the same block
    w.u32(rsrc + data + 4, kBlockSize);
  }
  w.grow(rsrc + section_size);

  FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(w.bytes.data(), 1, w.bytes.size(), out) != w.bytes.size() || std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
