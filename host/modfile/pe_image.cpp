/*
 * Parses an i386 PE32 DLL from its bytes and serves it as a ModuleImage. The constructor validates
 * the headers and section table once, keeping the data directories and sections. Later calls map
 * RVAs through those sections in two ways. rva_offset covers only the bytes the file supplies and
 * serves tables read straight from the file. section_at spans each section's whole size in memory
 * and serves holds and byte_at, which read zero past the raw data. The export, import, relocation
 * and resource readers each parse their directory when called and fail with FormatError. Loops
 * over counts read from the file are capped.
 */
#include "pe_image.h"

#include <algorithm>

namespace modfile {

namespace {
constexpr uint16_t kMachineI386 = 0x14C;
constexpr uint16_t kCharacteristicDll = 0x2000;
constexpr uint16_t kMagicPe32 = 0x10B;
// Caps on counts taken from the file, so a corrupt table cannot make a loop run or a vector grow
// without end.
constexpr uint32_t kMaxNames = 4096;
constexpr uint32_t kMaxImportedDlls = 256;
constexpr int kMaxResourceEntries = 4096;
constexpr size_t kMaxNameLength = 256;
constexpr uint32_t kHighBit = 0x80000000u;
// A relocation entry's kind is its top four bits; these are the only two kinds accepted.
constexpr unsigned kRelocationPadding = 0, kRelocationHighLow = 3;
}  // namespace

PeImage::PeImage(ByteReader file) : file_(std::move(file)) {
  if (file_.u16(0, "DOS header") != 0x5A4D) file_.fail("not a PE file (no MZ header)");
  const uint32_t pe = file_.u32(0x3C, "PE header offset");
  if (file_.u32(pe, "PE signature") != 0x00004550) file_.fail("no PE signature at offset " + hex(pe));
  const uint16_t machine = file_.u16(pe + 4, "machine");
  if (machine != kMachineI386) file_.fail("not built for i386 (machine " + hex(machine) + ")");
  const uint16_t section_count = file_.u16(pe + 6, "section count");
  const uint16_t optional_size = file_.u16(pe + 20, "optional header size");
  const uint16_t characteristics = file_.u16(pe + 22, "characteristics");
  // The optional header starts 24 bytes after the PE signature, past the four-byte signature and
  // the 20-byte file header whose fields are read above.
  const uint64_t optional = uint64_t(pe) + 24;
  const uint16_t magic = file_.u16(optional, "optional header magic");
  if (magic != kMagicPe32) file_.fail("not a PE32 file (optional header magic " + hex(magic) + ")");
  if (!(characteristics & kCharacteristicDll)) file_.fail("a PE executable, not a DLL");
  // The data directory count is read at offset 92 and the directories start at 96. A shorter
  // header would not reach them, and 96 is also what keeps optional_size - 96 below from wrapping.
  if (optional_size < 96) file_.fail("optional header of " + std::to_string(optional_size) + " bytes is too short");
  file_.need(optional, optional_size, "optional header");
  characteristics_ = characteristics;
  entry_point_ = file_.u32(optional + 16, "entry point");
  image_base_ = file_.u32(optional + 28, "image base");
  image_size_ = file_.u32(optional + 56, "image size");
  header_size_ = file_.u32(optional + 60, "header size");
  // The image size also bounds how many relocation targets are accepted.
  if (image_size_ == 0 || image_size_ > kMaxModuleSize) {
    file_.fail("image size " + std::to_string(image_size_) + " is not that of a module (at most " + std::to_string(kMaxModuleSize >> 20) + " MB)");
  }
  if (header_size_ > image_size_) file_.fail("headers of " + std::to_string(header_size_) + " bytes are larger than the image");
  // Takes the least of the declared count, 16, and what the optional header has room for. A
  // 224-byte header holds (224 - 96) / 8 = 16 directories. A 112-byte one holds 2, whatever the
  // count says.
  const uint32_t directory_count = std::min<uint32_t>({file_.u32(optional + 92, "data directory count"), 16u, (optional_size - 96u) / 8});
  for (uint32_t d = 0; d < directory_count; ++d) {
    directories_.emplace_back(file_.u32(optional + 96 + 8 * d, "data directory"), file_.u32(optional + 100 + 8 * d, "data directory"));
  }

  if (section_count > kMaxSections) file_.fail("too many sections (" + std::to_string(section_count) + ")");
  const uint64_t table = optional + optional_size;
  // Section headers are 40 bytes each; the whole table is checked before the loop reads any field.
  file_.need(table, 40ull * section_count, "section table");
  for (uint32_t s = 0; s < section_count; ++s) {
    const uint64_t at = table + 40ull * s;
    PeSection section;
    const auto name = file_.slice(at, 8, "section name");
    section.name.assign(name.begin(), std::find(name.begin(), name.end(), uint8_t(0)));
    section.virtual_size = file_.u32(at + 8);
    section.virtual_address = file_.u32(at + 12);
    section.raw_size = file_.u32(at + 16);
    section.raw_offset = file_.u32(at + 20);
    section.characteristics = file_.u32(at + 36);
    const std::string named = "section " + std::to_string(s + 1) + " (" + section.name + ")";
    // A section with no raw bytes is all zero fill and needs nothing from the file.
    if (section.raw_size) file_.need(section.raw_offset, section.raw_size, named + " data");
    // Each byte of the image has one source: the tables read from the file
    // are the ones a loader maps.
    const uint64_t begin = section.virtual_address, end = begin + section.memory_size();
    if (end > image_size_) file_.fail(named + " lies outside the image (" + hex(begin) + " to " + hex(end) + ", image " + hex(image_size_) + ")");
    if (begin < header_size_) file_.fail(named + " overlaps the headers");
    // Only the previous section is compared. Since each section must then start at or after the
    // previous one's end, sections are in ascending order and no two overlap.
    if (!sections_.empty()) {
      const PeSection& before = sections_.back();
      if (begin < uint64_t(before.virtual_address) + before.memory_size()) file_.fail(named + " overlaps section " + before.name);
    }
    sections_.push_back(std::move(section));
  }
}

std::pair<uint32_t, uint32_t> PeImage::directory(unsigned index) const {
  // A directory beyond the declared count reads as RVA 0, which each reader treats as absent.
  return index < directories_.size() ? directories_[index] : std::pair<uint32_t, uint32_t>{0, 0};
}

std::optional<uint64_t> PeImage::rva_offset(uint64_t rva, uint64_t length) const {
  for (const PeSection& s : sections_) {
    // Only the bytes that come from the file; the rest of the section is zero fill.
    const uint64_t mapped = s.file_bytes();
    // Written as subtractions so that no sum can overflow. In a section at 0x1000 with 0x200 bytes
    // from the file, RVA 0x11F0 with length 16 is refused, since only 0x10 bytes remain.
    if (rva >= s.virtual_address && rva - s.virtual_address <= mapped && length <= mapped - (rva - s.virtual_address)) {
      return s.raw_offset + (rva - s.virtual_address);
    }
  }
  return std::nullopt;
}

uint64_t PeImage::rva_offset(uint64_t rva, uint64_t length, const std::string& what) const {
  const std::optional<uint64_t> offset = rva_offset(rva, length);
  if (!offset) throw FormatError(what + " points outside the module (RVA " + hex(rva) + ")");
  return *offset;
}

// What the file does not hold of a section is zero fill.
const PeSection* PeImage::section_at(uint64_t rva, uint64_t length) const {
  for (const PeSection& s : sections_) {
    const uint64_t size = s.memory_size();
    if (rva >= s.virtual_address && rva - s.virtual_address <= size && length <= size - (rva - s.virtual_address)) return &s;
  }
  return nullptr;
}

const PeSection* PeImage::section_holding(uint64_t address, uint64_t length) const {
  // Addresses are absolute, with the image base added, so anything below the base is outside the
  // module.
  return address < image_base_ ? nullptr : section_at(address - image_base_, length);
}

bool PeImage::holds(uint64_t address, uint64_t length) const { return section_holding(address, length) != nullptr; }

uint8_t PeImage::byte_at(uint64_t address) const {
  const PeSection* s = section_holding(address, 1);
  if (!s) throw FormatError("address " + hex(address) + " lies outside the module");
  const uint64_t at = address - image_base_ - s->virtual_address;
  // Bytes past the section's raw data read as 0, as a loader's fill would.
  return at < s->raw_size ? file_.u8(s->raw_offset + at) : 0;
}

std::string PeImage::string_at(uint64_t rva, const std::string& what) const {
  // Only the first byte is mapped up front; c_string reads on for at most kMaxNameLength bytes.
  return file_.c_string(rva_offset(rva, 1, what), kMaxNameLength, what);
}

std::vector<PeExport> PeImage::exports() const {
  std::vector<PeExport> exports;
  const auto [rva, size] = directory(kExportDirectory);
  if (rva == 0) return exports;
  const uint64_t at = rva_offset(rva, 40, "export directory");
  // Export directory fields: the function count at 20, the name count at 24, then the RVAs of the
  // address, name and ordinal tables at 28, 32 and 36.
  const uint32_t function_count = file_.u32(at + 20), name_count = file_.u32(at + 24);
  const uint32_t functions = file_.u32(at + 28), names = file_.u32(at + 32), ordinals = file_.u32(at + 36);
  if (name_count > kMaxNames) file_.fail("export directory lists " + std::to_string(name_count) + " names");
  for (uint32_t i = 0; i < name_count; ++i) {
    PeExport entry;
    entry.name = string_at(file_.u32(rva_offset(names + 4ull * i, 4, "export name table")), "export name");
    // Name i pairs with ordinal i, and the ordinal indexes the address table directly. The entry's
    // rva is relative, and read_pe adds the base.
    const uint16_t ordinal = file_.u16(rva_offset(ordinals + 2ull * i, 2, "export ordinal table"));
    if (ordinal >= function_count) file_.fail("export " + entry.name + ": ordinal " + std::to_string(ordinal) + " lies beyond the address table");
    entry.rva = file_.u32(rva_offset(functions + 4ull * ordinal, 4, "export address table"));
    exports.push_back(std::move(entry));
  }
  return exports;
}

std::vector<Import> PeImage::imports() const {
  std::vector<Import> imports;
  const uint32_t rva = directory(kImportDirectory).first;
  if (rva == 0) return imports;
  for (uint32_t d = 0;; ++d) {
    if (d == kMaxImportedDlls) file_.fail("import directory has no closing entry");
    // The 20-byte descriptors end at one whose lookup, name and thunk fields are all zero.
    const uint64_t at = rva_offset(rva + 20ull * d, 20, "import directory");
    const uint32_t lookup = file_.u32(at), name = file_.u32(at + 12), thunks = file_.u32(at + 16);
    if (lookup == 0 && name == 0 && thunks == 0) break;
    Import import{string_at(name, "imported DLL name"), {}, thunks};
    // Files without a lookup table are read through their thunk table instead.
    const uint32_t table = lookup ? lookup : thunks;
    for (uint32_t i = 0;; ++i) {
      if (i == kMaxNames) file_.fail("imports from " + import.dll + " have no closing entry");
      const uint32_t entry = file_.u32(rva_offset(table + 4ull * i, 4, "import lookup table of " + import.dll));
      if (entry == 0) break;
      import.functions.push_back(entry & kHighBit ? "#" + std::to_string(entry & 0xFFFF)
                                                  : string_at(uint64_t(entry) + 2, "imported function name"));
    }
    imports.push_back(std::move(import));
  }
  return imports;
}

std::vector<uint32_t> PeImage::relocations() const {
  std::vector<uint32_t> targets;
  const auto [rva, size] = directory(kRelocationDirectory);
  if (rva == 0 || size == 0) return targets;
  const uint64_t table = rva_offset(rva, size, "relocation table");
  // Blocks of one page each: the page's RVA, the block's size, then 16-bit
  // entries of a kind (top four bits) and an offset into the page.
  for (uint64_t block = 0; block + 8 <= size;) {
    const uint32_t page = file_.u32(table + block), block_size = file_.u32(table + block + 4);
    if (block_size < 8 || block_size > size - block) {
      file_.fail("relocation block at RVA " + hex(rva + block) + " has a size of " + std::to_string(block_size) + " bytes");
    }
    for (uint64_t entry = 8; entry + 2 <= block_size; entry += 2) {
      const uint16_t value = file_.u16(table + block + entry);
      const unsigned kind = value >> 12;
      if (kind == kRelocationPadding) continue;
      // Page 0x2000 with entry 0x3010 gives kind 3 and target 0x2010, whose four bytes must lie
      // within a section.
      const uint64_t target = uint64_t(page) + (value & 0xFFF);
      if (kind != kRelocationHighLow) file_.fail("relocation of unknown kind " + std::to_string(kind) + " at RVA " + hex(target));
      if (!section_at(target, 4)) file_.fail("a relocation points outside the module's sections (RVA " + hex(target) + ")");
      // Apart, the words a loader adjusts are at most the image's words.
      if (targets.size() == image_size_ / 4) file_.fail("more relocations than the image has 32-bit words");
      targets.push_back(uint32_t(target));
    }
    block += block_size;
  }
  return targets;
}

std::vector<Resource> PeImage::resources() const {
  std::vector<Resource> resources;
  const uint64_t root = directory(kResourceDirectory).first;
  if (root == 0) return resources;
  // One entry counter spans all three levels. With the level check, this bounds both the work and
  // the recursion depth.
  int entries = 0;
  uint64_t total_bytes = 0;

  // An entry's name field: a number, or (high bit set) the offset of a counted UTF-16 string.
  auto name_of = [this, root](uint32_t field) {
    if (!(field & kHighBit)) return ResourceName::of(field);
    // Name offsets, like directory offsets, are relative to the resource root. The length counts
    // UTF-16 units, so the text spans twice as many bytes.
    const uint64_t at = rva_offset(root + (field & ~kHighBit), 2, "resource name");
    const uint16_t length = file_.u16(at);
    if (length > kMaxNameLength) file_.fail("resource name at offset " + hex(at) + " is " + std::to_string(length) + " characters long");
    const uint64_t text = rva_offset(root + (field & ~kHighBit) + 2, 2ull * length, "resource name");
    return ResourceName::of(utf8_from_utf16(file_.utf16_string(text, text + 2ull * length, length, "resource name")));
  };

  // Three levels: type, name, language; the third level's entries are data entries.
  auto walk = [&](auto& self, uint32_t directory, int level, const Resource& partial) -> void {
    const uint64_t at = rva_offset(root + directory, 16, "resource directory");
    // The named and numbered entry counts sit at 12 and 14 of the 16-byte directory header, with
    // the 8-byte entries following it.
    const uint32_t count = uint32_t(file_.u16(at + 12)) + file_.u16(at + 14);
    for (uint32_t i = 0; i < count; ++i) {
      if (++entries > kMaxResourceEntries) file_.fail("resource directory holds more than " + std::to_string(kMaxResourceEntries) + " entries");
      const uint64_t entry = rva_offset(root + directory + 16 + 8ull * i, 8, "resource directory entry");
      const uint32_t id = file_.u32(entry), target = file_.u32(entry + 4);
      Resource next = partial;
      if (level == 0) next.type = name_of(id);
      if (level == 1) next.name = name_of(id);
      if (level == 2) next.language = uint16_t(id);
      if (target & kHighBit) {
        if (level == 2) file_.fail("resource directory is deeper than type, name and language");
        self(self, target & ~kHighBit, level + 1, next);
      } else {
        if (level != 2) file_.fail("resource data entry above the language level");
        const uint64_t data_entry = rva_offset(root + target, 16, "resource data entry");
        // Unlike the directory offsets, a data entry's first word is an RVA of the whole image,
        // not an offset from the root.
        const uint32_t data_rva = file_.u32(data_entry), data_size = file_.u32(data_entry + 4);
        const auto bytes = file_.slice(rva_offset(data_rva, data_size, "resource data"), data_size, "resource data");
        // Each entry's data is copied out, so entries that share one block
        // would multiply it; apart, they cannot add up to more than the file.
        total_bytes += data_size;
        if (total_bytes > file_.size()) {
          file_.fail("resource data adds up to more than the whole file (" + std::to_string(file_.size()) +
                     " bytes): its entries share their data");
        }
        next.data.assign(bytes.begin(), bytes.end());
        resources.push_back(std::move(next));
      }
    }
  };
  walk(walk, 0, 0, Resource{});
  return resources;
}

}  // namespace modfile
