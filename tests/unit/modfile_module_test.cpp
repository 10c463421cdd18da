// Module files read without running them: both builds of every module read
// back alike, inspect reports them, and damaged copies are refused with a
// message that names the file and the fault, never a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "modfile/dib.h"
#include "modfile/gauge_guide.h"
#include "modfile/inspect.h"
#include "modfile/module_file.h"
#include "modfile/version_info.h"
#include "scratch_folder.h"
#include "switchbank/switches.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the four ELF magic bytes. A file that cannot be opened, or is shorter than four bytes,
// leaves zeros in the buffer and so reads as not ELF.
bool is_elf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  return std::string(magic, 4) == "\x7f" "ELF";
}

// The 32-bit host's tests point GAUGES_DIR at the win32 files.
std::string native_dir() {
  // GAUGES_DIR and SOURCE_DIR are macros given at build time. The oil pressure module decides
  // which one holds the native build.
  const std::string configured = GAUGES_DIR;
  // If the configured folder holds PE files, the native build is looked for in the source tree
  // instead.
  return is_elf(configured + "/lubepress.gau") ? configured : std::string(SOURCE_DIR) + "/build/native/gauges";
}
const std::string kWin32Dir = std::string(SOURCE_DIR) + "/build/win32/gauges";

// Reads the whole file into memory. A file that is missing or unreadable yields an empty vector
// rather than an error.
Bytes bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// One build of the modules: a label for traces and messages, its folder, and the format string the
// reader is expected to report. Tests branch on the first letter of format, 'E' for ELF and 'P'
// for PE.
struct Build {
  const char* name;
  std::string dir;
  const char* format;
};
// The order matters: several tests take kBuilds[0] as the native build and kBuilds[1] as the win32
// one.
const Build kBuilds[] = {{"native", native_dir(), "ELF x86-64 shared object"}, {"win32", kWin32Dir, "PE32 i386 DLL"}};

// Both builds are made before the tests run: a missing file fails the test.
bool built(const Build& build, const std::string& module = "lubepress") {
  // Only the file's existence is checked here. A file that exists but is damaged fails later, in
  // the reader.
  const std::string path = build.dir + "/" + module + ".gau";
  if (std::filesystem::exists(path)) return true;
  // ADD_FAILURE is non-fatal, so a caller looping over builds or modules can skip this one and go
  // on to the rest.
  ADD_FAILURE() << path << " is missing: build the " << build.name << " preset first";
  return false;
}

// The bitmap facts compared across builds. The defaulted == lets two whole lists be compared in
// order with EXPECT_EQ.
struct Bitmap {
  uint32_t id;
  int width, height, bits;
  uint16_t language;
  bool operator==(const Bitmap&) const = default;
};

// Keeps the order in which the reader lists resources, so two lists are equal only if the bitmaps
// come in the same order.
std::vector<Bitmap> bitmaps_of(const modfile::ModuleFile& module) {
  std::vector<Bitmap> bitmaps;
  for (const modfile::Resource& r : module.resources) {
    if (!r.type.is(modfile::kBitmapResource)) continue;
    // The size comes from the bitmap data itself, and the id from the resource's numeric name.
    const modfile::BitmapSize size = modfile::read_bitmap_size(r.data);
    bitmaps.push_back({r.name.number(), size.width, size.height, size.bits_per_pixel, r.language});
  }
  return bitmaps;
}

modfile::VersionInfo version_of(const modfile::ModuleFile& module) {
  for (const modfile::Resource& r : module.resources) {
    // The first version resource found wins. Any later one is ignored.
    if (r.type.is(modfile::kVersionResource)) return modfile::parse_version_info(r.data);
  }
  ADD_FAILURE() << module.path << " has no version resource";
  // Returns an empty VersionInfo, so the caller's comparisons fail with readable values instead of
  // crashing.
  return {};
}

TEST(ModuleFile, BothBuildsOfTheOilPressureModuleCarryItsGaugeAndResources) {
  for (const Build& build : kBuilds) {
    if (!built(build)) continue;
    SCOPED_TRACE(build.name);
    const modfile::ModuleFile module = modfile::read_module_file(build.dir + "/lubepress.gau");
    EXPECT_EQ(module.format, build.format);
    // A sanitizer build of a native module also exports its instrumentation's symbols.
    std::vector<std::string> exports = module.exports;
    // Only in the ELF build, every export except the two module entry points is removed before
    // comparing. The message still prints the unfiltered count.
    if (build.format[0] == 'E') std::erase_if(exports, [](const std::string& e) { return e != "ImportTable" && e != "Linkage"; });
    EXPECT_EQ(exports, (std::vector<std::string>{"ImportTable", "Linkage"})) << module.exports.size() << " exports";
    // The native file is expected to import nothing, and the PE file to import something.
    EXPECT_EQ(module.imports.empty(), build.format[0] == 'E');

    // ASSERT stops this test here, so gauges[0] below is never read from an empty list.
    ASSERT_EQ(module.gauges.size(), 1u);
    const modfile::GaugeSummary& gauge = module.gauges[0];
    EXPECT_EQ(gauge.name, "oil_pressure");
    EXPECT_EQ(gauge.width_mm, 80u);
    EXPECT_EQ(gauge.root_bitmap, 0x0100u);
    EXPECT_EQ(gauge.width_px, 302);
    EXPECT_EQ(gauge.height_px, 302);

    // The four bitmaps in reader order, each given as id, width, height, bits per pixel and
    // language. The root bitmap 0x0100 has the gauge's 302 x 302 size.
    EXPECT_EQ(bitmaps_of(module), (std::vector<Bitmap>{{0x0100, 302, 302, 8, 0x0409},
                                                        {0x0200, 185, 28, 8, 0x0409},
                                                        {0x0300, 185, 28, 8, 0x0409},
                                                        {0x0400, 302, 302, 8, 0x0409}}));
    // The manifest is looked up as the resource with id 2.
    const modfile::Resource* manifest = modfile::find_resource(module.resources, modfile::kManifestResource, 2);
    ASSERT_NE(manifest, nullptr);
    // The manifest bytes are treated as text and only need to contain an assembly element.
    EXPECT_NE(std::string(manifest->data.begin(), manifest->data.end()).find("<assembly"), std::string::npos);

    const modfile::VersionInfo version = version_of(module);
    EXPECT_EQ(version.file_version, "1.3.0.0");
    EXPECT_EQ(version.product_version, "1.3.0.0");
    EXPECT_EQ(version.value("FileDescription"), "Freeware Oil Pressure Gauge");
    EXPECT_EQ(version.value("CompanyName"), "ovk");
    ASSERT_EQ(version.translations.size(), 1u);
    EXPECT_EQ(version.translations[0].language, 0x0409);
  }
}

// Gauge counts and first gauges as each module declares them: the 32-bit and
// the x86-64 record layouts must lead to the same list.
TEST(ModuleFile, EveryModuleListsTheSameGaugesInBothBuilds) {
  struct Module {
    const char* name;
    size_t gauges;
    const char* first;
  } modules[] = {
      {"tankgauges", 15, "Right Main"}, {"lubepress", 1, "oil_pressure"}, {"lubetemp", 1, "oil_temperature"},
      {"headtemp", 1, "dual_cht"},      {"boostgauge", 4, "engine1"},     {"burnrate", 4, "engine1"},
      {"tachometer", 5, "engine1"},     {"ignitionkeys", 4, "engine1"},   {"crankpanel", 1, "starters"},
      {"tankvalve", 4, "engine1"},      {"switchbank", std::size(switchbank::kRows), switchbank::kRows[0].name},
  };
  for (const Module& m : modules) {
    SCOPED_TRACE(m.name);
    // Without a native file the whole module is skipped. Without a win32 file (below), only the
    // cross-build comparison is skipped.
    if (!built(kBuilds[0], m.name)) continue;
    const modfile::ModuleFile native = modfile::read_module_file(kBuilds[0].dir + "/" + m.name + ".gau");
    ASSERT_EQ(native.gauges.size(), m.gauges);
    EXPECT_EQ(native.gauges[0].name, m.first);
    // A width of zero is taken to mean that the reader did not find the gauge's root bitmap.
    for (const modfile::GaugeSummary& g : native.gauges) EXPECT_GT(g.width_px, 0) << g.name << ": root bitmap not found";
    if (!built(kBuilds[1], m.name)) continue;
    const modfile::ModuleFile win32 = modfile::read_module_file(kBuilds[1].dir + "/" + m.name + ".gau");
    // The counts must match before the loop below reads win32.gauges[i] by the native index.
    ASSERT_EQ(win32.gauges.size(), native.gauges.size());
    for (size_t i = 0; i < native.gauges.size(); ++i) {
      const modfile::GaugeSummary &a = native.gauges[i], &b = win32.gauges[i];
      // std::tie compares the six fields in one expectation and prints both tuples when they
      // differ.
      EXPECT_EQ(std::tie(a.name, a.width_mm, a.root_bitmap, a.width_px, a.height_px, a.element_kinds),
                std::tie(b.name, b.width_mm, b.root_bitmap, b.width_px, b.height_px, b.element_kinds))
          << "gauge " << i + 1;
    }
    EXPECT_EQ(bitmaps_of(native), bitmaps_of(win32));
    // Only the version strings are compared across builds, not the numeric versions or
    // translations.
    EXPECT_EQ(version_of(native).strings, version_of(win32).strings);
  }
}

// The win32 checks (tests/win32/expected/MODULE.txt) name every bitmap the
// shipped file must carry; the native file carries the same resources, so a
// bitmap added to a module (a switch's plate) shows here, with the line to write.
TEST(ModuleFile, ShippedFileExpectationsListTheBitmapsTheModuleCarries) {
  // Builds the text of a "bitmaps=" line. For example, id 0x100, 302 x 302 at 8 bits becomes
  // "0x0100:302x302:8".
  const auto listed = [](const std::vector<Bitmap>& bitmaps) {
    std::vector<std::string> items;
    for (const Bitmap& b : bitmaps) {
      char item[48];
      std::snprintf(item, sizeof item, "0x%04x:%dx%d:%d", b.id, b.width, b.height, b.bits);
      items.push_back(item);
    }
    // The items are sorted as text, so the line does not depend on reader order. The zero-padded
    // four-digit ids keep text order equal to numeric order.
    std::sort(items.begin(), items.end());
    std::string line;
    // Items are joined by single spaces, with no leading or trailing space.
    for (const std::string& item : items) line += (line.empty() ? "" : " ") + item;
    return line;
  };
  for (const char* module : {"tankgauges", "lubepress", "lubetemp", "headtemp", "boostgauge", "burnrate",
                             "tachometer", "ignitionkeys", "crankpanel", "tankvalve", "switchbank"}) {
    SCOPED_TRACE(module);
    if (!built(kBuilds[0], module)) continue;
    // The expectation files live in the source tree, but they are compared here against the native
    // build.
    const std::string expected_file = std::string(SOURCE_DIR) + "/tests/win32/expected/" + module + ".txt";
    std::ifstream in(expected_file);
    ASSERT_TRUE(in) << expected_file << " is missing";
    std::string line, expected;
    while (std::getline(in, line)) {
      // If several lines start with "bitmaps=", the last one wins. If none does, expected stays
      // empty and the comparison fails with the line to write.
      if (line.starts_with("bitmaps=")) expected = line.substr(8);
    }
    const std::string carried = listed(bitmaps_of(modfile::read_module_file(kBuilds[0].dir + "/" + module + ".gau")));
    // The failure message prints the exact line that the expectation file should hold.
    EXPECT_EQ(expected, carried) << expected_file << " should say:\nbitmaps=" << carried;
  }
}

// ---- damaged copies ---------------------------------------------------------------

uint32_t get32(const Bytes& b, uint64_t at) {
  // Reads a little-endian 32-bit value. vector::at throws std::out_of_range instead of reading
  // past the end.
  return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 | uint32_t(b.at(at + 3)) << 24;
}
void put(Bytes& b, uint64_t at, uint64_t value, int width) {
  // Writes the low width bytes of value, least significant first, bounds-checked like get32.
  for (int i = 0; i < width; ++i) b.at(at + i) = uint8_t(value >> (8 * i));
}

// Where a resource's bytes lie in the file that carries it.
uint64_t offset_of_resource(const Bytes& file, const modfile::ModuleFile& module, uint32_t type, uint32_t id) {
  // The resource is found by type and numeric id in the reader's own list.
  const modfile::Resource* r = modfile::find_resource(module.resources, type, id);
  if (!r) throw std::runtime_error("no such resource");
  // The offset is that of the first place in the file where the resource's exact bytes occur.
  const auto found = std::search(file.begin(), file.end(), std::boyer_moore_searcher(r->data.begin(), r->data.end()));
  if (found == file.end()) throw std::runtime_error("resource bytes not found");
  return uint64_t(found - file.begin());
}

// The records of the shipped build, located through the reader's own PE view.
struct PeRecords {
  uint64_t pe, optional, section_table, linkage, gauge_list, header;
  explicit PeRecords(const Bytes& file) {
    // Offsets are taken from the same reader that is under test, so they follow its view of the
    // headers.
    const modfile::PeImage image{modfile::ByteReader(file)};
    // The offset at 0x3C of the DOS header gives the PE signature. The optional header starts
    // after the 4-byte signature and the 20-byte file header.
    pe = get32(file, 0x3C);
    optional = pe + 24;
    // The low 16 bits at pe + 20 are the optional header's size. The section table follows the
    // optional header directly.
    section_table = optional + (get32(file, pe + 20) & 0xFFFF);
    // Turns an absolute 32-bit address inside the image into a file offset, requiring 4 readable
    // bytes there.
    auto offset = [&](uint64_t address) { return image.rva_offset(address - image.image_base(), 4).value(); };
    for (const modfile::PeExport& e : image.exports()) {
      // 28 bytes of the Linkage record are required. In the 32-bit layout its gauge list pointer
      // is the last 4 of them, at byte 24.
      if (e.name == "Linkage") linkage = image.rva_offset(e.rva, 28).value();
    }
    // The gauge list pointer is followed to the list, and the list's first entry to the first
    // gauge's header.
    gauge_list = offset(get32(file, linkage + 24));
    header = offset(get32(file, gauge_list));
  }
};

// The records of the native build: slots hold what their RELATIVE relocation writes.
struct ElfRecords {
  uint64_t section_headers, linkage, linkage_symbol;
  std::vector<modfile::ElfSection> sections;
  const Bytes& file;
  explicit ElfRecords(const Bytes& bytes) : file(bytes) {
    const modfile::ElfImage image{modfile::ByteReader(file)};
    // e_shoff is read as its low 32 bits.
    section_headers = get32(file, 40);
    sections = image.sections();
    const modfile::ElfSymbol* symbol = image.exported("Linkage");
    linkage = symbol->value;
    const modfile::ElfSection& dynsym = *image.section(".dynsym");
    // Walks the 24-byte Elf64_Sym entries. st_value lies at byte 8 and st_info at byte 4.
    for (uint64_t at = dynsym.offset; at < dynsym.offset + dynsym.size; at += 24) {
      // Picks a global symbol (binding 1 in the high nibble of st_info) whose value is the Linkage
      // address. If several match, the last one is kept.
      if (get32(file, at + 8) == linkage && file.at(at + 4) >> 4 == 1) linkage_symbol = at;
    }
  }
  uint64_t section_header(const std::string& name) const {
    for (size_t i = 0; i < sections.size(); ++i) {
      // Section headers are 64 bytes each. The i-th section from the reader is taken to be the
      // i-th header in the table.
      if (sections[i].name == name) return section_headers + 64 * i;
    }
    throw std::runtime_error("no section " + name);
  }
  // The file offset of the addend of the relocation that fills the slot.
  uint64_t addend_of(uint64_t slot) const {
    for (const modfile::ElfSection& s : sections) {
      if (s.name != ".rela.dyn") continue;
      // Walks the 24-byte Elf64_Rela entries: r_offset at 0, the type in the low 32 bits of r_info
      // at 8, and r_addend at 16.
      for (uint64_t at = s.offset; at < s.offset + s.size; at += 24) {
        // Type 8 is R_X86_64_RELATIVE, whose addend is the address stored in the slot at load
        // time. Comparing the low 32 bits of r_offset is enough to identify the slot.
        if (get32(file, at) == slot && get32(file, at + 8) == 8) return at + 16;
      }
    }
    throw std::runtime_error("slot has no relative relocation");
  }
  // The slot's target is its relocation's addend, so chains of pointers can be followed in the
  // file without loading it.
  uint64_t target_of(uint64_t slot) const { return get32(file, addend_of(slot)); }
};

struct Damage {
  const char* what;
  std::function<void(Bytes&)> damage;
  const char* message;  // a part of the error
};

// Never grows the buffer. A size at or past the end leaves it unchanged.
void truncate_to(Bytes& b, size_t size) { b.resize(std::min(size, b.size())); }

std::vector<Damage> damages_for_pe() {
  // Each damage is applied to a fresh copy of the good PE file and names a fragment of the
  // expected error. Damages that find their place through PeRecords or PeImage rely on the good
  // file parsing.
  return {
      {"empty", [](Bytes& b) { b.clear(); }, "not a module file (neither ELF nor PE)"},
      {"one byte", [](Bytes& b) { truncate_to(b, 1); }, "not a module file (neither ELF nor PE)"},
      {"cut in the DOS header", [](Bytes& b) { truncate_to(b, 0x3C); }, "PE header offset at offset 0x3c"},
      {"cut before the PE header", [](Bytes& b) { truncate_to(b, get32(b, 0x3C)); }, "PE signature at offset"},
      {"cut after the headers", [](Bytes& b) { truncate_to(b, 0x400); }, "data at offset"},
      {"cut in half", [](Bytes& b) { truncate_to(b, b.size() / 2); }, "lies beyond the end"},
      {"one byte short", [](Bytes& b) { truncate_to(b, b.size() - 1); }, "lies beyond the end"},
      {"bad DOS magic", [](Bytes& b) { b[0] = 'X'; }, "neither ELF nor PE"},
      {"bad PE signature", [](Bytes& b) { b[get32(b, 0x3C)] = 'X'; }, "no PE signature"},
      {"x86-64 machine", [](Bytes& b) { put(b, get32(b, 0x3C) + 4, 0x8664, 2); }, "not built for i386 (machine 0x8664)"},
      {"PE32+ magic", [](Bytes& b) { put(b, PeRecords(b).optional, 0x20B, 2); }, "not a PE32 file"},
      {"not a DLL", [](Bytes& b) { put(b, get32(b, 0x3C) + 22, 0x0102, 2); }, "not a DLL"},
      {"section table past the end",
       [](Bytes& b) {
         // The records are located before the header is changed, because the changes below would
         // stop PeRecords from parsing.
         const PeRecords r(b);
         // Claims 90 sections, then cuts the file after the first 40-byte entry, so the claimed
         // table runs past the end.
         put(b, r.pe + 6, 90, 2);
         truncate_to(b, r.section_table + 40);
       },
       "section table at offset"},
      {"section data far outside", [](Bytes& b) { put(b, PeRecords(b).section_table + 20, 0xFFFFFF00, 4); },
       "section 1 (.text) data at offset 0xffffff00"},
      {"image past the one module size bound", [](Bytes& b) { put(b, PeRecords(b).optional + 56, (64 << 20) + 4096, 4); },
       "image size 67112960 is not that of a module (at most 64 MB)"},
      {"section reaching past 4 GB", [](Bytes& b) { put(b, PeRecords(b).section_table + 8, 0x100000000 - get32(b, PeRecords(b).section_table + 12), 4); },
       "section 1 (.text) lies outside the image (0x1000 to 0x100000000"},
      {"section over the headers", [](Bytes& b) { put(b, PeRecords(b).optional + 60, get32(b, PeRecords(b).section_table + 12) + 1, 4); },
       "section 1 (.text) overlaps the headers"},
      {"second section on the first", [](Bytes& b) { put(b, PeRecords(b).section_table + 40 + 12, get32(b, PeRecords(b).section_table + 12), 4); },
       "section 2 (.data) overlaps section .text"},
      {"relocation of an unknown kind",
       [](Bytes& b) {
         // Directory 5 is the base relocation table.
         const modfile::PeImage image{modfile::ByteReader(b)};
         // A relocation block starts with an 8-byte header: the page RVA and the block size. Its
         // first 2-byte entry follows.
         const uint64_t first_entry = image.rva_offset(image.directory(5).first, 10).value() + 8;
         // Sets the entry's kind (its top four bits) to 10 and keeps its 12-bit page offset.
         put(b, first_entry, 0xA000 | (get32(b, first_entry) & 0xFFF), 2);
       },
       "relocation of unknown kind 10"},
      {"relocation block longer than its table",
       [](Bytes& b) {
         const modfile::PeImage image{modfile::ByteReader(b)};
         // The block size at byte 4 of the first block becomes 0xFFFFFFF0, which is the 4294967280
         // bytes the message names.
         put(b, image.rva_offset(image.directory(5).first, 8).value() + 4, 0xFFFFFFF0, 4);
       },
       "has a size of 4294967280 bytes"},
      {"export name table outside",
       [](Bytes& b) {
         const modfile::PeImage image{modfile::ByteReader(b)};
         // Byte 32 of the export directory holds the RVA of the name table.
         put(b, image.rva_offset(image.directory(0).first, 40).value() + 32, 0x7FFFFF00, 4);
       },
       "export name table points outside the module (RVA 0x7fffff00)"},
      {"resource directory outside", [](Bytes& b) { put(b, PeRecords(b).optional + 96 + 2 * 8, 0x7FFFFF00, 4); },
       "resource directory points outside the module (RVA 0x7fffff00)"},
      {"resource directory loops to its root",
       [](Bytes& b) {
         // Directory 2 is the resource directory.
         const modfile::PeImage image{modfile::ByteReader(b)};
         // A resource directory has a 16-byte header, and its 8-byte entries follow it.
         const uint64_t root = image.rva_offset(image.directory(2).first, 16).value();
         put(b, root + 16 + 4, 0x80000000u, 4);  // first type entry: subdirectory at offset 0
       },
       "deeper than type, name and language"},
      {"bitmap of absurd width",
       [](Bytes& b) { put(b, offset_of_resource(b, modfile::parse_module_file(b, "x"), 2, 0x100) + 4, 100000, 4); },
       "bitmap 0x0100: size 100000 x 302 is absurd"},
      {"gauge list outside", [](Bytes& b) { put(b, PeRecords(b).linkage + 24, 0x10, 4); },
       "Linkage: gauge list points outside the module (address 0x10)"},
      {"gauge header outside", [](Bytes& b) { put(b, PeRecords(b).gauge_list, 0x10, 4); },
       "gauge 1: header points outside the module (address 0x10)"},
      {"gauge name outside", [](Bytes& b) { put(b, PeRecords(b).header + 4, 0xFFFFFFF0, 4); },
       "gauge 1: name points outside the module (address 0xfffffff0)"},
      {"root element outside",
       [](Bytes& b) {
         // The header offset is taken from the unchanged file before the root element pointer is
         // replaced.
         const PeRecords r(b);
         const modfile::PeImage image{modfile::ByteReader(b)};
         // In the 32-bit layout the gauge header holds, at byte 8, the address of the list whose
         // first pointer the reader reports as the root element.
         const uint32_t list = get32(b, r.header + 8);
         put(b, image.rva_offset(list - image.image_base(), 4).value(), 0x20, 4);
       },
       "gauge 1 \"oil_pressure\": root element points outside the module (address 0x20)"},
  };
}

std::vector<Damage> damages_for_elf() {
  // The same scheme as the PE list, applied to a fresh copy of the good ELF file. Pointers in
  // records are changed through their relocation addends, because those are what the loader writes
  // into the slots.
  return {
      {"empty", [](Bytes& b) { b.clear(); }, "not a module file (neither ELF nor PE)"},
      {"three bytes", [](Bytes& b) { truncate_to(b, 3); }, "not a module file (neither ELF nor PE)"},
      {"cut in the ELF header", [](Bytes& b) { truncate_to(b, 63); }, "ELF header at offset 0x0 (64 bytes) lies beyond the end"},
      {"cut in the program headers", [](Bytes& b) { truncate_to(b, 0x100); }, "program header table at offset 0x40"},
      {"cut in half", [](Bytes& b) { truncate_to(b, b.size() / 2); }, "lies beyond the end"},
      {"one byte short", [](Bytes& b) { truncate_to(b, b.size() - 1); }, "lies beyond the end"},
      {"bad magic", [](Bytes& b) { b[1] = 'X'; }, "neither ELF nor PE"},
      {"32-bit class", [](Bytes& b) { b[4] = 1; }, "not a 64-bit little-endian ELF file"},
      {"i386 machine", [](Bytes& b) { put(b, 18, 3, 2); }, "not built for x86-64 (machine 3)"},
      {"an executable", [](Bytes& b) { put(b, 16, 2, 2); }, "not a shared object (ELF type 2)"},
      {"section table far outside", [](Bytes& b) { put(b, 40, 0x7FFFFFFFFFFFFFFF, 8); },
       "section header table at offset 0x7fffffffffffffff"},
      {"resource section far outside", [](Bytes& b) { put(b, ElfRecords(b).section_header(".gauge_resources") + 24, 0x7FFFFFFF00, 8); },
       "section .gauge_resources at offset 0x7fffffff00"},
      {"resource header longer than the section",
       [](Bytes& b) {
         // Byte 24 of a section header is sh_offset, where the resource section's bytes begin.
         const uint64_t resources = get32(b, ElfRecords(b).section_header(".gauge_resources") + 24);
         // The second 32-bit field of the first resource header is set to 0x7FFFFFFF, so the
         // reader reports a header reaching past the section.
         put(b, resources + 4, 0x7FFFFFFF, 4);
       },
       "section .gauge_resources: resource header at offset 0x0"},
      {"bitmap of absurd width",
       [](Bytes& b) { put(b, offset_of_resource(b, modfile::parse_module_file(b, "x"), 2, 0x100) + 4, 100000, 4); },
       "bitmap 0x0100: size 100000 x 302 is absurd"},
      {"Linkage symbol outside", [](Bytes& b) { put(b, ElfRecords(b).linkage_symbol + 8, 0x7FFF0000, 8); },
       "Linkage points outside the module (address 0x7fff0000)"},
      {"gauge list outside",
       [](Bytes& b) {
         // In the x86-64 layout the gauge list pointer lies 40 bytes into the Linkage record.
         const ElfRecords r(b);
         put(b, r.addend_of(r.linkage + 40), 0x7FFF0000, 8);
       },
       "Linkage: gauge list points outside the module (address 0x7fff0000)"},
      {"gauge header outside",
       [](Bytes& b) {
         const ElfRecords r(b);
         // Follows the chain Linkage, then the gauge list, then its first slot, and changes what
         // that first slot points to: the header.
         put(b, r.addend_of(r.target_of(r.linkage + 40)), 0x7FFF0000, 8);
       },
       "gauge 1: header points outside the module (address 0x7fff0000)"},
      {"gauge name outside",
       [](Bytes& b) {
         const ElfRecords r(b);
         // The first gauge header's name pointer is the slot 8 bytes into the header.
         put(b, r.addend_of(r.target_of(r.target_of(r.linkage + 40)) + 8), 0x7FFF0000, 8);
       },
       "gauge 1: name points outside the module (address 0x7fff0000)"},
      {"root element outside",
       [](Bytes& b) {
         const ElfRecords r(b);
         // The address of the first gauge's header, reached through the gauge list.
         const uint64_t header = r.target_of(r.target_of(r.linkage + 40));
         // The slot at header + 16 points to the element list. Its first slot, the root element,
         // gets the outside address.
         put(b, r.addend_of(r.target_of(header + 16)), 0x7FFF0000, 8);
       },
       "gauge 1 \"oil_pressure\": root element points outside the module (address 0x7fff0000)"},
  };
}

TEST(ModuleFile, DamagedCopiesAreRefusedWithTheFileAndTheFault) {
  for (const Build& build : kBuilds) {
    if (!built(build)) continue;
    // Only the oil pressure module is damaged. The good copy must parse first, so that the damages
    // can locate records through the reader.
    const Bytes good = bytes_of(build.dir + "/lubepress.gau");
    ASSERT_NO_THROW(modfile::parse_module_file(good, "good.gau"));
    // The damages are chosen by the format the build is expected to have.
    for (const Damage& d : build.format[0] == 'E' ? damages_for_elf() : damages_for_pe()) {
      SCOPED_TRACE(std::string(build.name) + ", " + d.what);
      // Each damage starts from an untouched copy, so damages never add up.
      Bytes damaged = good;
      d.damage(damaged);
      try {
        modfile::parse_module_file(damaged, "damaged.gau");
        // Reached only when no exception is thrown. An exception other than FormatError leaves
        // this test as an uncaught exception.
        ADD_FAILURE() << "read without complaint";
      } catch (const modfile::FormatError& e) {
        const std::string message = e.what();
        // rfind at position 0 is a prefix test: the message must begin with the given file name.
        EXPECT_EQ(message.rfind("damaged.gau: ", 0), 0u) << message;
        EXPECT_NE(message.find(d.message), std::string::npos) << message;
      }
    }
  }
}

// ---- inspect ----------------------------------------------------------------------

TEST(Inspect, ReportsGaugesBitmapsManifestAndVersion) {
  const std::string expected_after_imports =
      "gauges (1), default width, picture size, element depths:\n"
      "  oil_pressure  width  80   302 x 302 px   depths: 0 image, 1 needle, 2 needle, 3 image\n"
      "bitmaps (4), language 0x0409:\n"
      "  0x0100  302 x 302  8 bpp\n"
      "  0x0200  185 x 28   8 bpp\n"
      "  0x0300  185 x 28   8 bpp\n"
      "  0x0400  302 x 302  8 bpp\n"
      "manifest: id 2, 142 bytes\n"
      "version: 1.3.0.0 (product 1.3.0.0)\n"
      "  CompanyName       ovk\n"
      "  FileDescription   Freeware Oil Pressure Gauge\n"
      "  FileVersion       1.3\n"
      "  ProductVersion    1.3\n"
      "  Translation       0x0409, code page 1200\n";
  for (const Build& build : kBuilds) {
    if (!built(build)) continue;
    SCOPED_TRACE(build.name);
    const std::string path = build.dir + "/lubepress.gau";
    std::ostringstream out, err;
    // inspect returns 0 on success. Its error stream is printed if it does not.
    ASSERT_EQ(modfile::inspect(path, out, err), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    std::string report = out.str();
    // The report must begin with the path, the format and the exports line.
    const std::string head = path + ": " + build.format + "\nexports: ImportTable, Linkage";
    ASSERT_EQ(report.substr(0, head.size()), head);
    // Drops everything up to the end of the exports line, so that only the part common to both
    // builds is left for the final comparison.
    report.erase(0, report.find('\n', head.size()) + 1);
    if (build.format[0] == 'P') {  // how many functions depends on the toolchain's start-up code
      // Only the imported libraries are checked, not their function counts. Then the imports line
      // is dropped.
      EXPECT_EQ(report.rfind("imports: KERNEL32.dll (", 0), 0u) << report;
      EXPECT_NE(report.find("msvcrt.dll ("), std::string::npos) << report;
      report.erase(0, report.find('\n') + 1);
    }
    EXPECT_EQ(report, expected_after_imports);
  }
}

TEST(Inspect, SaysWhatIsWrongWithTheFileAndPrintsNoReport) {
  const test_support::ScratchFolder folder;
  const std::string half = (folder / "half.gau").string(), pipe = (folder / "pipe.gau").string();
  {
    // The damaged file holds the first half of the native module's bytes.
    const Bytes good = bytes_of(native_dir() + "/lubepress.gau");
    std::ofstream(half, std::ios::binary).write(reinterpret_cast<const char*>(good.data()), long(good.size() / 2));
  }
  // A named pipe with no writer. inspect must refuse it rather than block opening it.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    std::string path, fault;
  } cases[] = {
      {"/nonexistent/x.gau", "cannot open: No such file or directory"},
      {std::string(SOURCE_DIR) + "/README.md", "not a module file (neither ELF nor PE)"},
      {std::string(SOURCE_DIR) + "/host", "a folder, not a module file"},
      {half, "lies beyond the end"},
      {pipe, "cannot open: it is a named pipe, not a regular file"},  // and it does not wait for a writer
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(modfile::inspect(c.path, out, err), 1) << c.path;
    EXPECT_EQ(out.str(), "") << c.path;
    // Every failure message starts with the path that was given, followed by a colon.
    EXPECT_EQ(err.str().rfind(c.path + ": ", 0), 0u) << err.str();
    EXPECT_NE(err.str().find(c.fault), std::string::npos) << err.str();
  }
}

// A name in the file is the module author's text: a terminal escape in a gauge
// name is shown, not obeyed, in the report and in the guide.
TEST(Inspect, ShowsNonPrintingBytesOfNamesEscaped) {
  Bytes module = bytes_of(native_dir() + "/lubepress.gau");
  // The terminating zero is included, so the match is the whole name and not a prefix of a longer
  // string.
  const std::string name("oil_pressure\0", 13);
  const auto at = std::search(module.begin(), module.end(), name.begin(), name.end());
  ASSERT_NE(at, module.end());
  // Index 3 is the underscore of the name, so the name's length and every offset in the file stay
  // the same.
  at[3] = 0x1B;  // oil\x1Bpressure
  const test_support::ScratchFolder folder;
  const std::string path = (folder / "escape.gau").string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(module.data()), long(module.size()));

  std::ostringstream out, err, guide;
  ASSERT_EQ(modfile::inspect(path, out, err), 0) << err.str();
  // The report shows the byte as the four characters \x1B.
  EXPECT_NE(out.str().find("\n  oil\\x1Bpressure  "), std::string::npos) << out.str();
  ASSERT_EQ(modfile::write_guide({path}, guide, err), 0) << err.str();
  // In the guide, the gauge line names the module by the file's stem, "escape".
  EXPECT_NE(guide.str().find("=escape!oil\\x1Bpressure, 0, 0, 80"), std::string::npos) << guide.str();
  // Neither output may contain the raw escape byte anywhere.
  EXPECT_EQ(out.str().find('\x1B'), std::string::npos);
  EXPECT_EQ(guide.str().find('\x1B'), std::string::npos);
}

}  // namespace

// ---- the panel author's guide --------------------------------------------------------

// Every module and every gauge is described, not only listed: a gauge without
// a line of its own is one of a module's engineN dials.
TEST(Guide, DescribesEveryGaugeOfEveryModule) {
  // Every .gau file in the native folder is checked, so a new module without a description fails
  // here.
  for (const auto& entry : std::filesystem::directory_iterator(native_dir())) {
    if (entry.path().extension() != ".gau") continue;
    const std::string module = entry.path().stem().string();
    SCOPED_TRACE(module);
    // Each module needs a description of its own.
    EXPECT_FALSE(modfile::module_guide(module).empty());
    for (const modfile::GaugeSummary& g : modfile::read_module_file(entry.path().string()).gauges) {
      // A gauge is exempt only if it is named "engine" plus one character, as in engine1. Such a
      // gauge is described by its module instead.
      EXPECT_TRUE(!modfile::gauge_guide(module, g.name).empty() || (g.name.starts_with("engine") && g.name.size() == 7)) << g.name;
    }
  }
}

TEST(Guide, SaysWhichNeedleIsWhichEngineAndWhereToClickForTheLighting) {
  std::ostringstream out, err;
  // Two modules go into one guide, so that gauge lines are numbered across modules: the
  // tachometer's dial appears as gauge04.
  ASSERT_EQ(modfile::write_guide({native_dir() + "/lubepress.gau", native_dir() + "/tachometer.gau"}, out, err), 0) << err.str();
  const std::string guide = out.str();
  for (const char* said : {"needle R engine 2", "gauge00=lubepress!oil_pressure, 0, 0, 80\n",
                           "A left click anywhere on the dial switches the panel lighting", "default width 80 units",
                           "gauge04=tachometer!dual_1&2", "needle R (depth 3)"}) {
    EXPECT_NE(guide.find(said), std::string::npos) << said << " not in\n" << guide;
  }
  // A guide that states a size in " mm" fails, because sizes are given in window units.
  EXPECT_EQ(guide.find(" mm"), std::string::npos) << "sizes are in the window's units, not millimetres";
}
