// The shipped module file: a PE32 i386 DLL, read without loading it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "byte_reader.h"
#include "module_image.h"
#include "resource.h"

namespace modfile {

struct PeSection {
  std::string name;
  uint32_t virtual_address = 0, virtual_size = 0, raw_offset = 0, raw_size = 0;
  uint32_t characteristics = 0;
  // What the section spans in memory: its virtual size, or its raw size when
  // that is given as zero; and how much of it comes from the file.
  uint32_t memory_size() const { return virtual_size ? virtual_size : raw_size; }
  uint32_t file_bytes() const { return virtual_size ? std::min(virtual_size, raw_size) : raw_size; }
  bool executable() const { return characteristics & 0x20000000u; }
  bool writable() const { return characteristics & 0x80000000u; }
};

struct PeExport {
  std::string name;
  uint32_t rva = 0;
};

struct Import {
  std::string dll;
  std::vector<std::string> functions;  // by name, or "#ordinal"
  uint32_t address_table = 0;          // RVA of the slots the loader fills, one per function
};

class PeImage final : public ModuleImage {
 public:
  // Checks the headers, that the section table and every section's data lie
  // in the file, and that the image is one a loader can map: at most
  // kMaxModuleSize bytes, its sections after the headers, inside the image,
  // in address order and apart. Throws FormatError.
  explicit PeImage(ByteReader file);

  uint32_t image_base() const { return image_base_; }
  uint32_t image_size() const { return image_size_; }
  uint32_t header_size() const { return header_size_; }
  uint32_t entry_point() const { return entry_point_; }  // an RVA; 0 when there is none
  bool relocations_stripped() const { return characteristics_ & 0x0001; }
  const std::vector<PeSection>& sections() const { return sections_; }
  // Relative address and size of a data directory; {0, 0} when it is absent,
  // including one past the count the optional header gives.
  std::pair<uint32_t, uint32_t> directory(unsigned index) const;
  static constexpr uint32_t kMaxSections = 96;
  static constexpr unsigned kExportDirectory = 0, kImportDirectory = 1, kResourceDirectory = 2, kRelocationDirectory = 5;

  // The file offset of `length` bytes at a relative virtual address.
  std::optional<uint64_t> rva_offset(uint64_t rva, uint64_t length) const;
  uint64_t rva_offset(uint64_t rva, uint64_t length, const std::string& what) const;
  // The section whose memory holds `length` bytes at an RVA, or null.
  const PeSection* section_at(uint64_t rva, uint64_t length = 1) const;

  // In the order of the export name table.
  std::vector<PeExport> exports() const;
  // In the order of the import directory.
  std::vector<Import> imports() const;
  // The RVAs of the 32-bit words that base relocations adjust, each inside a
  // section; relocations of any other kind are refused.
  std::vector<uint32_t> relocations() const;
  // Type, name and language, in directory order.
  std::vector<Resource> resources() const;

  // Addresses here are virtual addresses: image base plus RVA.
  bool holds(uint64_t address, uint64_t length) const override;
  uint8_t byte_at(uint64_t address) const override;
  uint64_t pointer_at(uint64_t address) const override { return u32_at(address); }

 private:
  std::string string_at(uint64_t rva, const std::string& what) const;
  const PeSection* section_holding(uint64_t address, uint64_t length) const;

  ByteReader file_;
  uint32_t image_base_ = 0, image_size_ = 0, header_size_ = 0, entry_point_ = 0;
  uint16_t characteristics_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> directories_;
  std::vector<PeSection> sections_;
};

}  // namespace modfile
