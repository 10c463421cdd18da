// Reads a module file of either build without running it: its format,
// exports, imports, resources and the gauges its Linkage record lists.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "byte_reader.h"
#include "elf_image.h"
#include "module_image.h"
#include "pe_image.h"
#include "record_layout.h"
#include "res_file.h"
#include "resource.h"

namespace modfile {

struct GaugeSummary {
  std::string name;
  uint32_t width_mm = 0;
  uint32_t root_bitmap = 0;
  int width_px = 0, height_px = 0;  // the root bitmap's size; 0 when the module lacks that bitmap
  std::vector<uint32_t> element_kinds;  // the element chain, root (depth 0) first
  struct Bitmaps {
    uint32_t first, count;  // an icon draws `count` bitmaps numbered on from its own; others one
    bool operator==(const Bitmaps&) const = default;
  };
  std::vector<Bitmaps> element_bitmaps;  // as element_kinds
  // A needle's calibration records: the reading it turns to each point for.
  struct CalibrationPoint {
    int32_t x, y;
    double reading;
    bool operator==(const CalibrationPoint&) const = default;
  };
  std::vector<std::vector<CalibrationPoint>> calibrations;  // as element_kinds; empty but for needles
};

struct ModuleFile {
  std::string path;
  std::string format;                // "PE32 i386 DLL" or "ELF x86-64 shared object"
  std::vector<std::string> exports;  // PE: export name table order; ELF: by name
  std::vector<Import> imports;       // PE only, in import directory order
  std::vector<Resource> resources;
  std::vector<GaugeSummary> gauges;  // in Linkage order
};

// Every error is a FormatError whose message starts with the path. The file
// is read once, without waiting: only a regular file of at most
// kMaxModuleSize bytes is read.
ModuleFile read_module_file(const std::string& path);
ModuleFile parse_module_file(std::span<const uint8_t> bytes, const std::string& path);

// The records of either build, as frame/record_layout.h describes them.
using gauge_layout::kLayout32;
using gauge_layout::kLayout64;
using gauge_layout::RecordLayout;

// Follows Linkage to every gauge header, its name and its root element.
// Throws FormatError naming the record that points outside the module.
std::vector<GaugeSummary> read_gauges(const ModuleImage& image, uint64_t linkage_address, const RecordLayout& layout);

// "0x0100": resource identifiers as the module descriptions write them.
std::string resource_id(uint32_t id);

}  // namespace modfile
